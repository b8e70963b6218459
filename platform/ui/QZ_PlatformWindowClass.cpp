// Window classes, input settings and making the editor's child window.
#include "QZ_PlatformWindowClass.h"

#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformX11Window.h"

#include <set>

namespace QZ_Platform
{
namespace
{
// Holds the process-wide set of window class names and the input settings, and picks the backend
// for a child window. Registering and unregistering edit the same set, and a flag can block
// removal. createChildWindow consults neither the set nor the settings: the parent handle alone
// decides which kind of window is made.
std::set<std::string>& registeredClasses()
{
    // Built on the first call, so a registration during another file's static initialization still
    // finds a constructed set.
    static std::set<std::string> classes;
    return classes;
}
bool unregistrationRefused = false;
InputSettings settings;
} // namespace

bool registerWindowClass(const std::string& name)
{
    if (name.empty())
        return false;
    return registeredClasses().insert(name).second;
}

bool unregisterWindowClass(const std::string& name)
{
    if (unregistrationRefused)
        return false;
    return registeredClasses().erase(name) == 1;
}

bool isWindowClassRegistered(const std::string& name)
{
    return registeredClasses().count(name) == 1;
}

void setWindowClassUnregistrationRefused(bool refused)
{
    unregistrationRefused = refused;
}

const InputSettings& inputSettings()
{
    // Refers to the one live object, so a kept reference shows later setInputSettings values.
    return settings;
}

void setInputSettings(const InputSettings& newSettings)
{
    settings = newSettings;
}

std::unique_ptr<Window> createChildWindow(WindowHandle parent, int width, int height, const std::string& className)
{
    std::unique_ptr<Window> child;
    Window* ours = Window::fromHandle(parent);
    // Only a nonzero handle that fromHandle does not know is taken as an X window id. Zero, or a
    // window of ours of another kind, leaves child null.
    if (auto* headless = dynamic_cast<HeadlessWindow*>(ours))
        child = std::make_unique<HeadlessWindow>(headless, width, height, className);
    else if (auto* x11 = dynamic_cast<X11Window*>(ours))
        child = X11Window::create(x11->nativeWindow(), width, height);
    else if (!ours && parent != 0)
        child = X11Window::create(static_cast<unsigned long>(parent), width, height);
    // X11Window::create is not given the class name, so it is set here.
    if (child)
        child->setClassName(className);
    return child;
}
} // namespace QZ_Platform
