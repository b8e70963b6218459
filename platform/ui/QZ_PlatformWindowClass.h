// Window classes, the system's input settings, and making the editor's child window.
//
// A window class is a process-wide name registered once before windows of it are made and
// unregistered when the last of them is gone; the registry only counts names (the classes
// carry nothing else here). The input settings stand in for what the desktop reports:
// double-click time, swapped mouse buttons and the dialog frame width that frame sizing adds.
// Tests set them; real hosts keep the defaults. GUI thread only.
#pragma once

#include "QZ_PlatformUiTypes.h"

#include <memory>
#include <string>

namespace QZ_Platform
{
class Window;

// False when the name is empty or already registered.
bool registerWindowClass(const std::string& name);
// False when the name is not registered, or while tests refuse unregistration.
bool unregisterWindowClass(const std::string& name);
bool isWindowClassRegistered(const std::string& name);
// Tests: makes every unregistration fail (the name stays registered).
void setWindowClassUnregistrationRefused(bool refused);

struct InputSettings
{
    unsigned doubleClickMilliseconds = 500;
    // The primary and secondary buttons trade places (a left-handed mouse).
    bool swappedButtons = false;
    // Width of a dialog frame in pixels (a frame adds it on both sides).
    int dialogFrame = 3;
};
const InputSettings& inputSettings();
void setInputSettings(const InputSettings& settings);

// A child window of the window with that handle: a headless window when the parent is one of
// ours that has no display (tests and tools), else an X11 window inside the host's window
// (the handle is then the X window id). Null when neither can be made.
std::unique_ptr<Window> createChildWindow(WindowHandle parent, int width, int height, const std::string& className);
} // namespace QZ_Platform
