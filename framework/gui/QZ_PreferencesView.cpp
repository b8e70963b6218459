// The editor preferences shared by a product's editors: values, listeners, MIDI map.
#include "QZ_PreferencesView.h"

#include "MidiAssignMap.h"
#include "QZ_FilePath.h"
#include "QZ_PreferenceItem.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_View_IPreferenceListener.h"

#include <algorithm>
#include <cstring>

namespace
{
// Keeps one preference store per product name in a fixed registry and finds, changes, writes and
// announces the entries of each store. A store has two linked lists: the entry's type decides at
// creation whether it goes to the list written to the preference file or to the DEFAULT list, and
// lookups search both. Changes come in through setPreference, which updates the entry, then stores
// the file, then tells the listeners. The registry, the live count and the author text are shared
// by the whole process and have no lock.
QZ_PreferencesView* registry[QZ_PreferencesView::kMaxProducts] = {};
int liveCount = 0;
char authorText[128] = {};

// Zero-fills the target and copies at most capacity - 1 characters, so the result is always
// terminated; a null source gives an empty text. The source must not lie inside the target, which
// is cleared first.
void copyText(char* target, const char* source, std::size_t capacity)
{
    std::memset(target, 0, capacity);
    if (source)
        std::strncpy(target, source, capacity - 1);
}

bool sameText(const char* a, const char* b, std::size_t n)
{
    // A null b compares like an empty text; a has to be a real string.
    return std::strncmp(a, b ? b : "", n) == 0;
}

// A value that does not fit is kept as far as it fits, and said so.
void copyValue(QZ_ViewPreferenceEntry& entry, const char* value)
{
    copyText(entry.value, value, sizeof entry.value);
    // A length equal to the buffer size already counts as cut, because the last byte is kept for
    // the terminator.
    if (value && std::strlen(value) >= sizeof entry.value)
        QZ_STD::trace("QZ_PreferencesView::setPreference: value of %s:%s cut to %d characters", entry.section,
                      entry.key, static_cast<int>(sizeof entry.value) - 1);
}

void freeList(QZ_ViewPreferenceEntry* entry)
{
    while (entry)
    {
        // The link has to be read before the delete, as it lives inside the entry.
        QZ_ViewPreferenceEntry* next = entry->nextEntry();
        delete entry;
        entry = next;
    }
}
} // namespace

QZ_PreferencesView* QZ_PreferencesView::get(const char* productName)
{
    // The whole registry is searched before a free slot is taken: destroy leaves holes, so a
    // product's store may sit behind an empty slot.
    for (QZ_PreferencesView* view : registry)
        if (view && sameText(view->name, productName, sizeof view->name))
        {
            QZ_STD::trace("found existing QZ_PreferencesView");
            return view;
        }
    for (QZ_PreferencesView*& slot : registry)
        if (!slot)
        {
            // The slot is a reference into the registry, so this assignment is what registers the
            // store.
            slot = new QZ_PreferencesView(productName);
            ++liveCount;
            QZ_STD::trace("new instance of QZ_PreferencesView created for %s # %d, %d", slot->name, liveCount,
                          static_cast<int>(reinterpret_cast<std::uintptr_t>(slot)));
            // The author text belongs to the process, not to the store: making a store for a
            // second product also clears the text set for the first. Set it after this call.
            authorText[0] = 0;
            return slot;
        }
    QZ_STD::trace("ERROR more than %d %s QZ_PreferencesView instances!", kMaxProducts, productName ? productName : "");
    return nullptr;
}

const char* QZ_PreferencesView::getAuthorText()
{
    return authorText;
}

void QZ_PreferencesView::setAuthorText(const char* text)
{
    copyText(authorText, text, sizeof authorText);
}

int QZ_PreferencesView::getLiveCount()
{
    return liveCount;
}

QZ_PreferencesView::QZ_PreferencesView(const char* productName)
{
    copyText(name, productName, sizeof name);
}

QZ_PreferencesView::~QZ_PreferencesView()
{
    // The matching increment is in get, not in the constructor.
    --liveCount;
    QZ_STD::trace("QZ_PreferencesView::~QZ_PreferencesView(), instanceCount after destruction: %d", liveCount);
    delete midiAssignMap;
    // Frees the entries with their listener vectors; the listeners themselves are not owned and
    // stay alive.
    freeList(preferences);
    freeList(defaults);
}

void QZ_PreferencesView::destroy()
{
    // Only a registered store is deleted. It leaves its host and its slot first, so that get
    // cannot hand out a dying store, and the loop must return at once because the members are gone
    // after the delete.
    for (QZ_PreferencesView*& slot : registry)
        if (slot == this)
        {
            QZ_STD::trace("QZ_PreferencesView::destroy instance destroyed");
            if (host)
                host->remove(this);
            slot = nullptr;
            delete this;
            return;
        }
}

void QZ_PreferencesView::setPreference(const char* section, const char* key, const char* value, int id, int type,
                                       const QZ_ProcessDescription* description, bool store, bool notify)
{
    // Without a description there is no storing, since the file name is built from its vendor and
    // product name.
    const bool mayStore = store && description && !QZ_Preferences::isLoading();
    // For an existing entry only the value changes. Its type and its list stay as they were, even
    // when the call passes another type.
    if (QZ_ViewPreferenceEntry* entry = getSetupPreferences(section, key, id))
    {
        copyValue(*entry, value);
        // Stored before the listeners run, so the file already holds the new value when they are
        // called.
        if (mayStore)
            storePreferences(*description, authorText);
        if (notify)
        {
            // A listener may unregister itself while told: work on a copy.
            const std::vector<QZ_View_IPreferenceListener*> listeners = entry->listeners;
            // Listeners receive the caller's text, not the stored copy that may have been cut. One
            // that is unregistered by an earlier listener in this round is still called, so it
            // must still exist.
            for (QZ_View_IPreferenceListener* listener : listeners)
                listener->preferenceChanged(key, value);
        }
        return;
    }
    auto* entry = new QZ_ViewPreferenceEntry();
    copyText(entry->section, section, sizeof entry->section);
    copyText(entry->key, key, sizeof entry->key);
    copyValue(*entry, value);
    entry->id = id;
    entry->type = type;
    // Types 0, 1 and 3 go to the list that is counted, indexed and written to the preference file;
    // type 2, for instance, lands among the defaults.
    QZ_ViewPreferenceEntry*& list = (type == 0 || type == 1 || type == 3) ? preferences : defaults;
    // New entries go in front: after adding A and then B to the same list, B is at index 0 and A
    // at index 1.
    entry->next = list;
    list = entry;
    if (mayStore)
        storePreferences(*description, authorText);
}

QZ_ViewPreferenceEntry* QZ_PreferencesView::getSetupPreferences(const char* section, const char* key, int id)
{
    // This is only a message; the defaults are still searched.
    if (!preferences)
        QZ_STD::trace("QZ_PreferencesView::getSetupPreferences: NO PREFS LOADED");
    // Preferences come first, so they win over a default with the same section, key and id.
    for (QZ_ViewPreferenceEntry* list : {preferences, defaults})
        for (QZ_ViewPreferenceEntry* entry = list; entry; entry = entry->nextEntry())
            if (entry->id == id && sameText(entry->section, section, sizeof entry->section) &&
                sameText(entry->key, key, sizeof entry->key))
                return entry;
    return nullptr;
}

const char* QZ_PreferencesView::getPreferenceValue(const char* section, const char* key, int id)
{
    QZ_ViewPreferenceEntry* entry = getSetupPreferences(section, key, id);
    // Null means there is no such entry, while an empty text is a real value. The pointer leads
    // into the entry, so its text changes with the next setPreference and it dies with the store.
    return entry ? entry->value : nullptr;
}

std::int32_t QZ_PreferencesView::getNumPreferences() const
{
    std::int32_t count = 0;
    for (QZ_ViewPreferenceEntry* entry = preferences; entry; entry = entry->nextEntry())
        ++count;
    return count;
}

QZ_ViewPreferenceEntry* QZ_PreferencesView::getPreference(int index) const
{
    QZ_ViewPreferenceEntry* entry = preferences;
    // Walks from the head on each call. An index past the end runs into the null link, and a
    // negative one is turned into null below.
    for (int i = 0; entry && i < index; ++i)
        entry = entry->nextEntry();
    return index >= 0 ? entry : nullptr;
}

void QZ_PreferencesView::setPreferenceUIInf(QZ_ViewPreferenceEntry* entry, const QZ_PreferenceItem* item)
{
    if (!entry)
    {
        if (item)
            QZ_STD::trace("QZ_PreferencesView::setPreferenceUIInf: can't set description because preference is null: %s",
                          item->name);
        else
            QZ_STD::trace("QZ_PreferencesView::setPreferenceUIInf: can't set description because preference is null");
        return;
    }
    if (!item)
        return;
    // Only the pointer is kept, so the item's option table must outlive the entry.
    entry->options = item->options;
    entry->numOptions = item->numOptions;
    entry->uiKind = 2;
}

void QZ_PreferencesView::registerListenerToPreference(QZ_ViewPreferenceEntry* entry,
                                                      QZ_View_IPreferenceListener* listener)
{
    if (!entry || !listener)
    {
        QZ_STD::trace("QZ_PreferencesView::registerListenerToPreference: why are you passing NULLs?");
        return;
    }
    // A listener is held once per entry, so registering it twice still gives one call per change.
    if (std::find(entry->listeners.begin(), entry->listeners.end(), listener) == entry->listeners.end())
        entry->listeners.push_back(listener);
}

void QZ_PreferencesView::unregisterListenerToPreference(QZ_ViewPreferenceEntry* entry,
                                                        QZ_View_IPreferenceListener* listener)
{
    if (!entry || !listener)
    {
        QZ_STD::trace("QZ_PreferencesView::unregisterListenerToPreference: why are you passing NULLs?");
        return;
    }
    auto& listeners = entry->listeners;
    // Does nothing when the listener is not registered.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void QZ_PreferencesView::storePreferences(const QZ_ProcessDescription& description, const char* author)
{
    char fileName[512];
    // Vendor "V" and product "P" give "com.V.P.Preferences.txt".
    QZ_STD::snprintf(fileName, sizeof fileName, "com.%s.%s.Preferences.txt", description.vendor,
                     description.productName);
    // Only the preferences list goes out here; the defaults are written by writeDefaults.
    QZ_Preferences::storePreferences(fileName, preferences, description, author ? author : "");
}

void QZ_PreferencesView::writeDefaults(std::FILE* file)
{
    // With no defaults not even the heading is written. The file stays open and remains the
    // caller's.
    if (!defaults || !file)
        return;
    std::fputs("\n\n/********************************************************", file);
    std::fputs("\n*                                                       *", file);
    std::fputs("\n*\t\t\t\t\t   Default/Pref Properties           *", file);
    std::fputs("\n*                                                       *", file);
    std::fputs("\n********************************************************/", file);
    int count = 0;
    for (QZ_ViewPreferenceEntry* entry = defaults; entry; entry = entry->nextEntry(), ++count)
        std::fprintf(file, "\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", entry->section, entry->key,
                     entry->id, entry->value);
    QZ_STD::trace("%d preferences written", count);
}

MidiAssignMap* QZ_PreferencesView::getMidiAssignMap()
{
    // Made on first use and kept until the destructor deletes it.
    if (!midiAssignMap)
        midiAssignMap = new MidiAssignMap();
    return midiAssignMap;
}

bool QZ_PreferencesView::loadMidiAssignMap(QZ_Filesystem* filesystem, const char* filePath,
                                           QZ_IParameterProvider* provider)
{
    // The map is made before reading starts, so it exists afterwards even if the file could not be
    // read.
    return MidiAssignMap::readFile(filesystem, path(filePath ? filePath : ""), getMidiAssignMap(), provider);
}
