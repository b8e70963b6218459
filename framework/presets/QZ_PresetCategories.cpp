// The preset tag vocabulary: categories, sub-categories, aliases and the selection.
#include "QZ_PresetCategories.h"

#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// Parses a table of preset categories into a two-level tree and keeps a selection mark on each
// node. Parts are separated by '|', a colon leads to comma-separated sub-categories, and '/'
// separates alternative names, the first being the main one. "Bass/Basses:Sub,Synth|Pad" gives
// Bass, also found as Basses, with two children, and Pad with none. Lookups go by index or by
// exact name; parseSelection and formatSelection turn the marks from and into text that uses the
// same colon and comma.
constexpr std::size_t kMaxPart = 4095;
constexpr std::size_t kMaxName = 1023;

// Counts the categories and sub-categories of all live objects together; the Tag constructor and
// destructor keep it in step.
std::atomic<int> liveTags{0};

// Cut to the limit, then blanks and tabs dropped at the ends and inner runs made one blank.
std::string trimmed(const std::string& text, std::size_t limit)
{
    // The cut comes before the trimming, so leading blanks use up part of the limit.
    std::string part = text.substr(0, limit);
    QZ_STD::trimWhitespace(part.data());
    // trimWhitespace shortens the text in place as a C string, so the string's own length has to
    // be brought into line afterwards.
    part.resize(std::strlen(part.c_str()));
    return part;
}
} // namespace

// One category or sub-category. A tag owns its children and the siblings after it, so deleting the
// head frees the tree. names may be empty when the text held nothing but blanks or slashes;
// name(0) is then null.
struct QZ_PresetCategories::Tag
{
    explicit Tag(const std::string& namesText)
    {
        ++liveTags;
        for (const std::string& raw : QZ_STD::stdString_split(namesText, '/', 0, false))
        {
            std::string name = trimmed(raw, kMaxName);
            if (name.empty())
                continue;
            // Blank alternatives were skipped above and do not count towards the limit. Further
            // names are dropped, while those already taken stay.
            if (names.size() == kMaxNames)
            {
                QZ_STD::trace("ALERT: Tag %s has more than %d alternatives!", names[0].c_str(), kMaxNames);
                break;
            }
            names.push_back(std::move(name));
        }
    }
    ~Tag()
    {
        delete child;
        // Siblings are deleted one by one, not recursively: a flat list may be long.
        while (next != nullptr)
        {
            Tag* following = next->next;
            // With its link cut, the sibling's destructor frees its own children and finds no
            // further siblings.
            next->next = nullptr;
            delete next;
            next = following;
        }
        if (--liveTags < 0)
            QZ_STD::trace("TagBaseTagRefcount %d", liveTags.load());
    }
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;

    bool hasName(const std::string& text) const
    {
        for (const std::string& name : names)
            if (name == text)
                return true;
        return false;
    }
    const char* name(int k) const
    {
        // The pointer belongs to the tag and is valid as long as the tag lives.
        return k >= 0 && k < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(k)].c_str() : nullptr;
    }

    Tag* next = nullptr;
    Tag* child = nullptr;
    unsigned char selected = 0;
    std::vector<std::string> names;
};

namespace
{
using Tag = QZ_PresetCategories::Tag;

// A negative index or one past the end gives null, which the callers turn into a null name, a zero
// or no action.
Tag* nth(Tag* first, int n)
{
    if (n < 0)
        return nullptr;
    Tag* tag = first;
    for (; tag != nullptr && n > 0; --n)
        tag = tag->next;
    return tag;
}

int count(const Tag* first)
{
    int n = 0;
    for (const Tag* tag = first; tag != nullptr; tag = tag->next)
        ++n;
    return n;
}

// Appends as much of the text as fits into out (capacity size, NUL included).
void appendBounded(char* out, int size, const char* text)
{
    const std::size_t used = std::strlen(out);
    if (static_cast<std::size_t>(size) <= used + 1)
        return;
    // With size 8 and "Bass" in out, room is 8 - 4 - 1 = 3, so appending ", Pad" leaves "Bass, P".
    const std::size_t room = static_cast<std::size_t>(size) - used - 1;
    const std::size_t length = std::min(room, std::strlen(text));
    std::memcpy(out + used, text, length);
    out[used + length] = '\0';
}
} // namespace

QZ_PresetCategories::QZ_PresetCategories(const char* table)
{
    // tail points at the link to fill next, so the first tag needs no special case and the table's
    // order becomes the index order.
    Tag** tail = &head;
    for (const std::string& rawPart : QZ_STD::stdString_split(table != nullptr ? table : "", '|', 0, true))
    {
        const std::string part = trimmed(rawPart, kMaxPart);
        if (part.empty())
            continue;
        const std::size_t colon = part.find(':');
        Tag* tag = new Tag(trimmed(part.substr(0, colon), kMaxPart));
        *tail = tag;
        tail = &tag->next;
        if (colon == std::string::npos)
            continue;
        // Text from a second colon on is ignored: "Bass:Sub:x" gives the one sub-category Sub.
        const std::size_t secondColon = part.find(':', colon + 1);
        const std::string subs =
            trimmed(part.substr(colon + 1, secondColon == std::string::npos ? std::string::npos : secondColon - colon - 1),
                    kMaxPart);
        Tag** childTail = &tag->child;
        for (const std::string& sub : QZ_STD::stdString_split(subs, ',', 0, true))
        {
            // Unlike an empty part above, a blank piece is not skipped here. If the split yields
            // one, it becomes a child without names that still takes an index.
            Tag* child = new Tag(trimmed(sub, kMaxPart));
            *childTail = child;
            childTail = &child->next;
        }
    }
}

QZ_PresetCategories::~QZ_PresetCategories()
{
    delete head;
}

int QZ_PresetCategories::getLiveTagCount()
{
    return liveTags.load();
}

Tag* QZ_PresetCategories::category(int n) const
{
    return nth(head, n);
}

Tag* QZ_PresetCategories::subCategory(int n, int m) const
{
    Tag* tag = category(n);
    return tag != nullptr ? nth(tag->child, m) : nullptr;
}

int QZ_PresetCategories::getNumCategories() const
{
    return count(head);
}

int QZ_PresetCategories::getNumSubCategories(int n) const
{
    const Tag* tag = category(n);
    return tag != nullptr ? count(tag->child) : 0;
}

int QZ_PresetCategories::getMaxNumSubCategories() const
{
    int most = 0;
    for (const Tag* tag = head; tag != nullptr; tag = tag->next)
        most = std::max(most, count(tag->child));
    return most;
}

const char* QZ_PresetCategories::getCategoryName(int n) const
{
    return getCategoryAlias(n, 0);
}

const char* QZ_PresetCategories::getSubCategoryName(int n, int m) const
{
    return getSubCategoryAlias(n, m, 0);
}

const char* QZ_PresetCategories::getCategoryAlias(int n, int k) const
{
    const Tag* tag = category(n);
    return tag != nullptr ? tag->name(k) : nullptr;
}

const char* QZ_PresetCategories::getSubCategoryAlias(int n, int m, int k) const
{
    const Tag* tag = subCategory(n, m);
    return tag != nullptr ? tag->name(k) : nullptr;
}

// An alias is replaced by the main name, so with "Bass/Basses" the text "Basses" comes back as
// "Bass". Without a match the text stays as it was.
bool QZ_PresetCategories::findCategory(std::string& name) const
{
    for (const Tag* tag = head; tag != nullptr; tag = tag->next)
        if (tag->hasName(name))
        {
            name = tag->names[0];
            return true;
        }
    return false;
}

// A category that matches but lacks the sub-category does not end the search, as a later one may
// carry the same name. Both texts are changed together or not at all.
bool QZ_PresetCategories::findSubCategory(std::string& categoryName, std::string& subCategoryName) const
{
    for (const Tag* tag = head; tag != nullptr; tag = tag->next)
    {
        if (!tag->hasName(categoryName))
            continue;
        for (const Tag* sub = tag->child; sub != nullptr; sub = sub->next)
            if (sub->hasName(subCategoryName))
            {
                categoryName = tag->names[0];
                subCategoryName = sub->names[0];
                return true;
            }
    }
    return false;
}

// A negative m asks for the category itself. An index outside the tree reads as not selected.
int QZ_PresetCategories::isSelected(int n, int m) const
{
    const Tag* tag = m < 0 ? category(n) : subCategory(n, m);
    return tag != nullptr ? tag->selected : 0;
}

// Marks just the addressed tag: selecting a sub-category here leaves its category's mark alone,
// whereas parseSelection sets both.
void QZ_PresetCategories::setSelected(int value, int n, int m)
{
    if (Tag* tag = m < 0 ? category(n) : subCategory(n, m))
        tag->selected = static_cast<unsigned char>(value);
}

void QZ_PresetCategories::clearSelection()
{
    for (Tag* tag = head; tag != nullptr; tag = tag->next)
    {
        tag->selected = 0;
        for (Tag* sub = tag->child; sub != nullptr; sub = sub->next)
            sub->selected = 0;
    }
}

// Without clearFirst the named tags are added to the present selection. Null text selects nothing,
// but still clears when asked to.
void QZ_PresetCategories::parseSelection(const char* text, bool clearFirst)
{
    if (clearFirst)
        clearSelection();
    for (const std::string& rawItem : QZ_STD::stdString_split(text != nullptr ? text : "", ',', 0, true))
    {
        const std::string item = trimmed(rawItem, kMaxPart);
        if (item.empty())
            continue;
        const std::size_t colon = item.find(':');
        const std::string categoryName = trimmed(item.substr(0, colon), kMaxPart);
        // The first category with the name is taken, and its children alone are searched for the
        // sub-category below.
        Tag* tag = head;
        while (tag != nullptr && !tag->hasName(categoryName))
            tag = tag->next;
        if (tag == nullptr)
        {
            QZ_STD::traceString("unknown category: %s", categoryName.c_str());
            continue;
        }
        // The category is marked before the sub-category is looked up, so "Bass:Nothing" still
        // selects Bass when it has no such child.
        tag->selected = 1;
        if (colon == std::string::npos)
            continue;
        const std::size_t secondColon = item.find(':', colon + 1);
        const std::string subName = trimmed(
            item.substr(colon + 1, secondColon == std::string::npos ? std::string::npos : secondColon - colon - 1),
            kMaxPart);
        for (Tag* sub = tag->child; sub != nullptr; sub = sub->next)
            if (sub->hasName(subName))
            {
                sub->selected = 1;
                break;
            }
    }
}

// Writes main names, so a selection parsed from an alias comes out under the first name. Text that
// does not fit is cut at size - 1 characters, and out always ends in a zero byte.
void QZ_PresetCategories::formatSelection(char* out, int size) const
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = '\0';
    bool written = false;
    auto append = [&](const std::string& item) {
        if (written)
            appendBounded(out, size, ", ");
        appendBounded(out, size, item.c_str());
        written = true;
    };
    for (const Tag* tag = head; tag != nullptr; tag = tag->next)
    {
        const char* name = tag->name(0) != nullptr ? tag->name(0) : "";
        bool subWritten = false;
        for (const Tag* sub = tag->child; sub != nullptr; sub = sub->next)
            if (sub->selected != 0)
            {
                append(std::string(name) + ":" + (sub->name(0) != nullptr ? sub->name(0) : ""));
                subWritten = true;
            }
        // The category stands alone just when none of its sub-categories was written. After
        // parsing "Bass:Sub" both tags are marked, yet the text is "Bass:Sub" and not "Bass:Sub,
        // Bass".
        if (!subWritten && tag->selected != 0)
            append(name);
    }
}
