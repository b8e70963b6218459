// The message box of the file notices (MessageBoxA), without a desktop box of its own: a
// notice waits here for an open editor, which shows it in its own message box on its next
// tick. With no editor open a notice is dropped; its raiser has traced it already, so nothing
// reaches the host's terminal and no thread ever waits for a user.
//
// showNotice may come from any thread but the audio thread (it takes a short lock); the
// editors register on the GUI thread and take notices there.
#pragma once

#include <string>

namespace QZ_Platform
{
// Keeps a copy of the notice for the next editor tick, or drops it when no editor is open.
void showNotice(const char* title, const char* text);
// As showNotice, but with no editor open the notice waits for the next editor to open: a file
// written as the editor closes or the plug-in goes says so there. A notice of the same title
// and text that waits already is not added again.
void keepNotice(const char* title, const char* text);

// An editor that shows notices opened (add) or closed (remove); when the last one closes,
// notices still waiting are dropped, but for kept ones.
void addNoticeShower();
void removeNoticeShower();

// The oldest waiting notice; false when none waits.
bool takeNotice(std::string& title, std::string& text);
} // namespace QZ_Platform
