// The value menu: finding and stepping through a parameter's named values.
#include "QZ_ValueMenu.h"

#include "QZ_STD.h"
#include "QZ_STD_text.h"

// Keeps a pointer to the caller's table, which the lookups scan from the start up to the entry
// with an empty name; the entries they return point into that table. A null menu name becomes an
// empty one.
QZ_ValueMenu::QZ_ValueMenu(const char* menuName, const QZ_ValueMenuEntry* table) : entries(table)
{
    QZ_STD::snprintf(name, kNameSize, "%s", menuName ? menuName : "");
}

QZ_ValueMenu* QZ_ValueMenu::findByName(const char* /*name*/)
{
    return nullptr;
}

const QZ_ValueMenuEntry* QZ_ValueMenu::findBestMatch(const char* typed)
{
    if (!entries || !typed)
        return nullptr;
    const QZ_ValueMenuEntry* best = nullptr;
    int bestScore = 64;
    for (const QZ_ValueMenuEntry* e = entries; e->name[0] != '\0'; ++e)
    {
        const int score = QZ_STD::matchAbbreviation(e->name, typed);
        // Starting at 64 makes this test the upper limit as well, and the strict comparison keeps
        // the earlier entry on a tie.
        if (score > 0 && score < bestScore)
        {
            best = e;
            bestScore = score;
        }
    }
    return best;
}

const QZ_ValueMenuEntry* QZ_ValueMenu::nextEntry(std::int32_t key) const
{
    if (!entries)
        return nullptr;
    const QZ_ValueMenuEntry* e = entries;
    while (e->name[0] != '\0' && e->key != key)
        ++e;
    // The scan stopped on the end entry, so the key is unknown; stepping on would read past the
    // table.
    if (e->name[0] == '\0')
        return nullptr;
    for (++e; e->name[0] != '\0'; ++e)
        if (e->key >= 0)
            return e;
    return nullptr;
}

const QZ_ValueMenuEntry* QZ_ValueMenu::previousEntry(std::int32_t key) const
{
    if (!entries)
        return nullptr;
    const QZ_ValueMenuEntry* lastBefore = nullptr;
    for (const QZ_ValueMenuEntry* e = entries; e->name[0] != '\0'; ++e)
    {
        if (e->key == key)
            return lastBefore;
        // Noted only after the key test, so an entry is not its own predecessor. With keys 1, -1,
        // 2, asking for 2 gives the entry of 1.
        if (e->key >= 0)
            lastBefore = e;
    }
    return nullptr;
}

const char* QZ_ValueMenu::getEntryName(std::int32_t key) const
{
    if (entries)
        for (const QZ_ValueMenuEntry* e = entries; e->name[0] != '\0'; ++e)
            if (e->key == key)
                return e->name;
    return "n/a";
}
