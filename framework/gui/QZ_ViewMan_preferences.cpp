// The view manager's part in the product's preference store: the items it offers (the
// default skin, the view's own settings and the audio settings it mirrors to the audio
// manager), the reactions to their changes, and the typed getters that store a default
// when nothing is stored yet. GUI thread only.
#include "QZ_ViewMan.h"

#include "QZ_Graphic.h"
#include "QZ_IParameterProvider.h"
#include "QZ_PreferenceItem.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_Preferences.h"
#include "QZ_PreferencesView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_View_Interface.h"
#include "QZ_ViewControl.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kMaxSkinOptions = 10;

// Process-wide, like the static items: the option names of the "DefaultSkin" item. The item
// is changed in place, never freed, so no editor can hold a deleted one.
char skinOptions[kMaxSkinOptions][32] = {};
QZ_PreferenceItem defaultSkinItem{"AllViews", "DefaultSkin", "", 0, QZ_PreferenceItems::kViewPreference,
                                  skinOptions, 0};

// The nine static items in the order the view lists them.
QZ_PreferenceItem staticItems[] = {
    QZ_PreferenceItems::baseLatencyBuffer16, QZ_PreferenceItems::smoothMidiCtrls,
    QZ_PreferenceItems::graphicsGamma,       QZ_PreferenceItems::mouseWheelRaster,
    QZ_PreferenceItems::defaultUISize,       QZ_PreferenceItems::keyControl,
    QZ_PreferenceItems::textAntialiasing,    QZ_PreferenceItems::nksAutoMap,
    QZ_PreferenceItems::nksColourFit,
};

bool same(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool isAudioItem(const char* name)
{
    for (const QZ_PreferenceItem& item : staticItems)
        if (item.kind == QZ_PreferenceItems::kAudioPreference && same(item.name, name))
            return true;
    return false;
}
} // namespace

void QZ_ViewMan::getPreferenceItems(QZ_PreferenceItemList* list)
{
    int count = 0;
    for (QZ_ScriptEntry* entry = scriptEntries; entry && count < kMaxSkinOptions; entry = entry->next, ++count)
        QZ_STD::Strncpy(skinOptions[count], entry->themeName, sizeof skinOptions[count]);
    if (count > 0)
        QZ_STD::Strncpy(defaultSkinItem.defaultValue, skinOptions[0], sizeof defaultSkinItem.defaultValue);
    if (count >= 2)
    {
        defaultSkinItem.numOptions = count;
        if (list)
            list->push_back(&defaultSkinItem);
    }
    if (list)
        for (QZ_PreferenceItem& item : staticItems)
            list->push_back(&item);
}

bool QZ_ViewMan::isPreferenceRegistered(const char* name)
{
    return name && (same(name, "DefaultSkin") || same(name, "Graphics Gamma") || isAudioItem(name));
}

void QZ_ViewMan::preferenceChanged(const char* name, const char* value)
{
    if (!name || !value)
        return;
    if (same(name, "DefaultSkin"))
    {
        // Listed only with two skins or more; the options are the first ten entries' names.
        if (!getScriptEntry(1))
            return;
        int i = 0;
        for (QZ_ScriptEntry* entry = scriptEntries; entry && i < kMaxSkinOptions; entry = entry->next, ++i)
            if (std::strncmp(entry->themeName, value, sizeof entry->themeName) == 0)
            {
                if (viewInterface)
                    if (QZ_ParameterInfo* file = viewInterface->findParameter("PCore", "GFile"))
                        viewInterface->view_setParameter(file->ParamID, entry->themeName);
                setCurrentScript(i);
                return;
            }
        return;
    }
    if (same(name, "Graphics Gamma"))
    {
        if (graphicsHead)
            graphicsHead->reload();
        if (!QZ_Preferences::isLoading())
            redrawAll();
        return;
    }
    if (isAudioItem(name) && viewInterface)
    {
        const std::string text = std::string(name) + ":" + value;
        viewInterface->sendInterComMessage("AudioMan", "COM_SET_AUDIO_PREF", text.c_str());
    }
}

void QZ_ViewMan::registerViewPreferences()
{
    QZ_PreferencesView* view = getPreferencesView();
    if (!view)
    {
        QZ_STD::trace("no Inst rec to provide for prefs");
        return;
    }
    QZ_IPreferencesStorage* storage = this;
    QZ_PreferenceItemList items;
    getPreferenceItems(&items);
    for (QZ_PreferenceItem* item : items)
    {
        if (same(item->name, "DefaultSkin"))
        {
            if (!storage->getPreference("AllViews", "DefaultSkin", 0))
            {
                std::string path;
                std::string value;
                if (selectScriptForPreset(&path) != 0)
                    findScriptNameByFile(path.c_str(), &value);
                else if (path.find("default.txt") != std::string::npos)
                {
                    if (!readDefaultSetupName(&value) || value.empty())
                        value = std::string(processDescription.productName) + ".txt";
                }
                else
                    value = path;
                storage->setPreference("AllViews", "DefaultSkin", value.c_str(), 0, item->kind, 0);
            }
        }
        else if (!storage->getPreference(item->section, item->name, item->id))
        {
            if (item->kind == QZ_PreferenceItems::kAudioPreference)
                setPreference(item->section, item->name, item->defaultValue, item->id, item->kind, false);
            else
                storage->setPreference(item->section, item->name, item->defaultValue, item->id, item->kind, 0);
        }
        QZ_ViewPreferenceEntry* entry = view->getSetupPreferences(item->section, item->name, item->id);
        view->setPreferenceUIInf(entry, item);
        if (entry && (isPreferenceRegistered(item->name) || item->kind == QZ_PreferenceItems::kAudioPreference))
            view->registerListenerToPreference(entry, this);
        if (item->kind == QZ_PreferenceItems::kAudioPreference && viewInterface)
            viewInterface->sendInterComMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", item->name);
    }
}

void QZ_ViewMan::unregisterViewsPreferenceListeners()
{
    QZ_STD::trace("QZ_ViewMan::unregisterViewsPreferenceListeners");
    QZ_PreferenceItemList items;
    getPreferenceItems(&items);
    for (QZ_PreferenceItem* item : items)
        if (isPreferenceRegistered(item->name))
        {
            QZ_STD::trace("unregister %s from prefs", typeName());
            unregisterListenerToPreference(item->section, item->name, item->id, this);
        }
}

// --- typed getters ------------------------------------------------------------------------------------------

std::int32_t QZ_ViewMan::getIntPreference(const char* section, const char* key, int id, std::int32_t defaultValue,
                                          int kind)
{
    if (QZ_PreferenceEntry* entry = getPreference(section, key, id))
    {
        int value = 0;
        if (QZ_STD::SScanf(entry->value, "%d", &value) != 1)
            value = 0;
        return value;
    }
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "%d", defaultValue);
    static_cast<QZ_IPreferencesStorage*>(this)->setPreference(section, key, text, id, kind, 1);
    return defaultValue;
}

float QZ_ViewMan::getFloatPreference(const char* section, const char* key, int id, float defaultValue, int kind)
{
    if (QZ_PreferenceEntry* entry = getPreference(section, key, id))
    {
        float value = 0.0f;
        if (QZ_STD::SScanf(entry->value, "%f", &value) != 1)
            value = 0.0f;
        return value;
    }
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "%f", static_cast<double>(defaultValue));
    static_cast<QZ_IPreferencesStorage*>(this)->setPreference(section, key, text, id, kind, 1);
    return defaultValue;
}

const char* QZ_ViewMan::getStringPreference(const char* section, const char* key, int id, const char* defaultValue,
                                            int kind)
{
    if (QZ_PreferenceEntry* entry = getPreference(section, key, id))
        return entry->value;
    static_cast<QZ_IPreferencesStorage*>(this)->setPreference(section, key, defaultValue, id, kind, 1);
    return defaultValue;
}

void QZ_ViewMan::loadDefaults()
{
    QZ_Preferences::loadDefaults(processDescription, this);
}

void QZ_ViewMan::loadMidiAssignments()
{
    QZ_PreferencesView* view = getPreferencesView();
    if (!view)
    {
        QZ_STD::trace("no Inst rec to provide for prefs");
        return;
    }
    // The view interface offers the parameters by name to the file reader.
    auto* provider = dynamic_cast<QZ_IParameterProvider*>(viewInterface);
    if (!provider || !filesystem)
    {
        QZ_STD::trace("WARNING: no parameters to read MIDI assignments for");
        return;
    }
    char file[512];
    QZ_STD::snprintf(file, sizeof file, "/support/com.%s.%s.midiassign.txt", processDescription.vendor,
                     processDescription.productName);
    view->loadMidiAssignMap(filesystem.get(), file, provider);
}
