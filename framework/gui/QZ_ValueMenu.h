// The named values of a control whose integer parameter has names (a selector): typing on
// the keyboard picks the entry whose name best matches the text typed so far. A value menu
// reads a table of entries ended by an entry with an empty name; a negative key marks a
// separator. The control classes with named values provide one; the control base only asks.
// GUI thread only.
#pragma once

#include <cstdint>

struct QZ_ValueMenuEntry
{
    std::int32_t key;
    char name[32];
};

class QZ_ValueMenu
{
public:
    static constexpr int kNameSize = 32;

    QZ_ValueMenu() = default;
    // The table is not copied and must outlive the menu.
    QZ_ValueMenu(const char* name, const QZ_ValueMenuEntry* entries);
    virtual ~QZ_ValueMenu() = default;

    // The process keeps no registry of value menus: always null ("no value menu").
    static QZ_ValueMenu* findByName(const char* name);

    // The entry whose name the typed text abbreviates best (the earliest match position of
    // its last character, below 64; the earlier entry on a tie); null when none matches.
    virtual const QZ_ValueMenuEntry* findBestMatch(const char* typed);
    // The first non-separator entry after the entry with that key; null when the key is
    // unknown or nothing follows.
    const QZ_ValueMenuEntry* nextEntry(std::int32_t key) const;
    // The last non-separator entry before the entry with that key; null when the key is
    // unknown or nothing precedes it.
    const QZ_ValueMenuEntry* previousEntry(std::int32_t key) const;
    // The name of the first entry with that key, or "n/a".
    const char* getEntryName(std::int32_t key) const;

    const char* getName() const { return name; }

private:
    char name[kNameSize] = {};
    const QZ_ValueMenuEntry* entries = nullptr;
};
