// The view manager's registries: colours, graphics, paths, script entries, control types.
#include "QZ_ViewMan.h"

#include "QZ_Colour.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_GuiObject.h"
#include "QZ_PreferencesView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstring>

namespace
{
constexpr char kPathNames[9][32] = {"no path", "Shapes", "Controls", "Panes", "Animations",
                                    "Icons",   "Stickers", "Other", ""};

void copyCut(char* target, const char* source, std::size_t capacity)
{
    std::memset(target, 0, capacity);
    if (source)
        std::strncpy(target, source, capacity - 1);
}
} // namespace

QZ_PreferencesView* QZ_ViewMan::getPreferencesView()
{
    QZ_ViewInstanceRecord* record = getInstanceRecord();
    return record ? record->preferencesView : nullptr;
}

const char* QZ_ViewMan::getInstanceTitle()
{
    getInstanceRecord();
    return QZ_PreferencesView::getAuthorText();
}

void QZ_ViewMan::setAuthor(const char* text)
{
    getInstanceRecord();
    QZ_PreferencesView::setAuthorText(text);
}

// --- preferences -----------------------------------------------------------------------------------

// The view manager's own writes tell nobody; writes through the storage (the preference file,
// preference menus) tell the entry's listeners.
void QZ_ViewMan::setPreference(const char* section, const char* key, const char* value, int id, int kind, bool store)
{
    if (QZ_PreferencesView* view = getPreferencesView())
        view->setPreference(section, key, value, id, kind, &processDescription, store, false);
    else
        QZ_STD::trace("no Inst rec to provide for prefs");
}

void QZ_ViewMan::setPreference(const char* section, const char* key, const char* value, int id, int kind, int flag)
{
    if (QZ_PreferencesView* view = getPreferencesView())
        view->setPreference(section, key, value, id, kind, &processDescription, flag != 0, true);
    else
        QZ_STD::trace("no Inst rec to provide for prefs");
}

QZ_PreferenceEntry* QZ_ViewMan::getPreference(const char* section, const char* key, int id)
{
    QZ_PreferencesView* view = getPreferencesView();
    if (!view)
    {
        QZ_STD::trace("no Inst rec to provide for prefs");
        return nullptr;
    }
    return view->getSetupPreferences(section, key, id);
}


void QZ_ViewMan::setPreferenceGUIInfo(const char* section, const char* key, int id, const QZ_PreferenceItem* item)
{
    QZ_PreferencesView* view = getPreferencesView();
    if (!view)
        return;
    QZ_ViewPreferenceEntry* entry = view->getSetupPreferences(section, key, id);
    if (!entry)
    {
        QZ_STD::trace("QZ_ViewMan::setPreferenceGUIInfo -> no such prederence found: %s %s %d", section ? section : "",
                      key ? key : "", id);
        return;
    }
    view->setPreferenceUIInf(entry, item);
}

void QZ_ViewMan::registerListenerToPreference(const char* section, const char* key, int id,
                                              QZ_View_IPreferenceListener* listener)
{
    if (QZ_PreferencesView* view = getPreferencesView())
        view->registerListenerToPreference(view->getSetupPreferences(section, key, id), listener);
}

void QZ_ViewMan::unregisterListenerToPreference(const char* section, const char* key, int id,
                                                QZ_View_IPreferenceListener* listener)
{
    if (QZ_PreferencesView* view = getPreferencesView())
        view->unregisterListenerToPreference(view->getSetupPreferences(section, key, id), listener);
}

// --- script entries and paths ------------------------------------------------------------------------

void QZ_ViewMan::addScriptEntry(const char* path, const char* themeName, int number, int editorSetup)
{
    if (!path)
        return;
    QZ_ScriptEntry** tail = &scriptEntries;
    for (; *tail; tail = &(*tail)->next)
        if (std::strncmp((*tail)->path, path, sizeof(*tail)->path - 1) == 0)
            return;
    auto* entry = new QZ_ScriptEntry{};
    copyCut(entry->path, path, sizeof entry->path);
    copyCut(entry->themeName, themeName, sizeof entry->themeName);
    entry->themeNumber = number;
    entry->editorSetup = editorSetup;
    *tail = entry;
}

QZ_ScriptEntry* QZ_ViewMan::getScriptEntry(int index)
{
    if (index < 0)
        return nullptr;
    QZ_ScriptEntry* entry = scriptEntries;
    for (int i = 0; entry && i < index; ++i)
        entry = entry->next;
    return entry;
}

void QZ_ViewMan::setCurrentScript(int index)
{
    pendingScript = index;
    if (rootControl)
        rootControl->unregisterPreferences(true);
}

void QZ_ViewMan::setPath(int index, const char* text)
{
    if (index < 0 || index >= kNumPathSlots)
        return;
    delete[] paths[index];
    paths[index] = nullptr;
    if (!text)
        return;
    const std::size_t length = std::strlen(text);
    paths[index] = new char[length + 1];
    std::memcpy(paths[index], text, length + 1);
}

const char* QZ_ViewMan::getPath(int index) const
{
    return index >= 0 && index < kNumPathSlots ? paths[index] : nullptr;
}

std::FILE* QZ_ViewMan::openSetupFile(int pathIndex, bool write)
{
    const char* path = getPath(pathIndex);
    if (!path)
    {
        QZ_STD::trace("path is NULL");
        return nullptr;
    }
    QZ_STD::trace("path is %s", path);
    return std::fopen(path, write ? "wb+" : "rb");
}

int QZ_ViewMan::findPath(const char* name) const
{
    const int index = name ? QZ_STD::findNameIndex(kPathNames, name) : -1;
    return index > 0 ? index : 0;
}

const char* QZ_ViewMan::getPathName(int index) const
{
    return index >= 0 && index < 8 ? kPathNames[index] : kPathNames[0];
}

// --- graphics and colours ----------------------------------------------------------------------------

void QZ_ViewMan::addGraphic(QZ_Graphic* graphic)
{
    if (!graphic)
        return;
    graphic->setHost(objectHost);
    if (!graphicsHead)
        graphicsHead = graphic;
    else
        graphicsTail->addSibling(graphic);
    graphicsTail = graphic;
}

QZ_Graphic* QZ_ViewMan::findGraphic(const char* name, int theme)
{
    return graphicsHead ? graphicsHead->findGraphic(name, theme) : nullptr;
}

QZ_Graphic* QZ_ViewMan::getGraphic(const char* name)
{
    if (QZ_Graphic* found = findGraphic(name, currentTheme))
        return found;
    return findGraphic(name, 0);
}

void QZ_ViewMan::addColour(QZ_Colour* colour)
{
    if (!colour)
        return;
    colour->setHost(objectHost);
    if (!coloursHead)
        coloursHead = colour;
    else
        coloursHead->addSibling(colour);
}

QZ_Colour* QZ_ViewMan::getColour(const char* name)
{
    if (!name)
        return coloursHead;
    return coloursHead ? dynamic_cast<QZ_Colour*>(coloursHead->findObject(name)) : nullptr;
}

// --- converters, controls, highlight ------------------------------------------------------------------

void QZ_ViewMan::registerValueToString(QZ_ValueToStringObject* object)
{
    if (registrar)
        registrar->registerValueToStringObject(object);
}

QZ_ValueToStringObject* QZ_ViewMan::getValueToString(const char* name)
{
    return registrar ? registrar->getValueToStringObject(name) : nullptr;
}

ControlTypeInfo* QZ_ViewMan::getControlTypeInfos()
{
    return registrar ? registrar->getTypeInfos() : nullptr;
}

std::int32_t QZ_ViewMan::getControlObjectSize(QZ_ControlFactory factory)
{
    for (ControlTypeInfo* info = getControlTypeInfos(); info; info = info->next)
        if (info->factory == factory)
            return info->objectSize;
    return 0;
}

void QZ_ViewMan::registerControl(QZ_ViewControl* control, bool unlinked)
{
    if (!control)
        return;
    control->setHost(objectHost);
    if (!unlinked)
    {
        if (!rootControl)
            rootControl = control;
        else
            rootControl->addSibling(control);
    }
    if (control->isKeyHandler())
        keyHandler = control;
    if (control->getFlags() & QZ_GuiKind::kTimer)
        updateTimerChain();
    if (control->getFlags() & QZ_GuiKind::kInfoDisplay)
        updateDisplayChain();
}

void QZ_ViewMan::setHighlightName(const char* name)
{
    if (!name)
        name = "";
    if (std::strncmp(name, highlightName, sizeof highlightName - 1) == 0)
    {
        if (rootControl)
            rootControl->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 1, highlightName);
        return;
    }
    if (highlightName[0] && rootControl)
        rootControl->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 0, highlightName);
    copyCut(highlightName, name, sizeof highlightName);
    if (rootControl)
        rootControl->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kHighlightName, 1, highlightName);
}
