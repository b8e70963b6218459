// The size and look items that a pane's standard menu and the graphics switch both offer:
// skins, GUI sizes, text antialiasing and gamma, and what choosing them does.
#include "QZ_ViewMan.h"

#include "QZ_MenuItem.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_View_Interface.h"

#include <cstring>
#include <string>

namespace
{
// Items without a check mark carry this flag.
constexpr std::uint32_t kUnchecked = 0x20000;
const char* const kGammaMenuNames[] = {"brighter", "bright", "neutral", "dark", "darker"};

std::uint32_t mark(bool on)
{
    return on ? QZ_MenuFlags::kChecked : kUnchecked;
}
} // namespace

// Each item's value carries the list index in its high 16 bits and kSkinCommand in the low ones,
// so the third skin gets (2 << 16) | kSkinCommand. The index is the one chooseSkin takes, and the
// result is the number of skins added.
int QZ_ViewMan::addSkinMenuItems(int menu)
{
    const std::string current = getCurrentSetupName();
    const char* currentFile = getFileName(current.c_str());
    int i = 0;
    for (QZ_ScriptEntry* entry = getScriptEntry(0); entry; entry = entry->next, ++i)
    {
        // Entries with a theme number must match the current setup by whole path; the others match
        // by file name alone, so the folder they lie in does not matter.
        const bool isCurrent = entry->themeNumber != 0 ? current == entry->path
                                                       : std::strcmp(getFileName(entry->path), currentFile) == 0;
        addMenuItem(menu, (i << 16) | kSkinCommand, entry->themeName, 0, mark(isCurrent), nullptr);
    }
    return i;
}

void QZ_ViewMan::addScaleMenuItems(int menu)
{
    const float w = rootControl ? rootControl->getBounds().w : 0.0f;
    const float h = rootControl ? rootControl->getBounds().h : 0.0f;
    // Items count from 1 while the scale table counts from 0; chooseScaleItem refuses 0 and takes
    // the 1 off again.
    for (int k = 1; k <= kNumScales; ++k)
    {
        const float s = getScaleValue(k - 1);
        char text[64];
        QZ_STD::snprintf(text, sizeof text, "%s - %d x %d", getScaleName(k - 1), static_cast<int>(s * w),
                         static_cast<int>(s * h));
        // The text lives in a local buffer, so kOwnedText is needed to make addMenuItem copy it;
        // without the flag the table would keep a dangling pointer.
        addMenuItem(menu, (k << 16) | kScaleCommand, text, 0, mark(s == getScale()) | QZ_MenuFlags::kOwnedText,
                    nullptr);
    }
}

void QZ_ViewMan::addLookMenuItems(int menu)
{
    const char* antialiasing = getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    addMenuItem(menu, kAntialiasingCommand, "Text Antialiasing", 0,
                mark(antialiasing && std::strcmp(antialiasing, "YES") == 0), nullptr);
    const int gamma = addSubMenu(menu, "Gamma", 0);
    const int current = getGraphicsGamma();
    for (int i = 0; i < 5; ++i)
        addMenuItem(gamma, (i << 16) | kGammaCommand, kGammaMenuNames[i], 0, mark(i == current), nullptr);
}

void QZ_ViewMan::chooseSkin(int index, bool sendFile)
{
    // This value is a request to save, not a list index, so it must be caught before the index is
    // used.
    if (index == kMakeDefaultSkin)
    {
        saveSetup();
        return;
    }
    setCurrentScript(index);
    QZ_ScriptEntry* script = getScriptEntry(index);
    if (!sendFile || !script || !viewInterface)
        return;
    if (QZ_ParameterInfo* file = viewInterface->findParameter("PCore", "GFile"))
        viewInterface->view_setParameter(file->ParamID, script->themeName);
}

bool QZ_ViewMan::chooseScaleItem(int item, bool sendScale)
{
    if (item < 1 || item > kNumScales)
        return false;
    if (sendScale && viewInterface)
        if (QZ_ParameterInfo* stored = viewInterface->findParameter("PCore", "GScale"))
        {
            // The stored number is centred on item 4: item 4 is sent as 0, item 1 as -3, item 6 as
            // 2.
            const float v = static_cast<float>(item - 4);
            viewInterface->view_setParameter(stored->ParamID, &v);
        }
    setScale(getScaleValue(item - 1));
    return true;
}

void QZ_ViewMan::toggleTextAntialiasing()
{
    // Reads with the same default as addLookMenuItems, so the check mark and the toggle agree. A
    // null or any text other than "YES" counts as off and becomes "YES".
    const char* now = getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    const bool on = now && std::strcmp(now, "YES") == 0;
    setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, true);
    redrawAll();
}
