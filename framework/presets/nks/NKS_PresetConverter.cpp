// Turning a preset's metadata block into NKS sound information.
#include "NKS_PresetConverter.h"

#include "NKS_Vocabulary.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Reads the quoted values of a preset's "@meta" block, splits the lists among them and turns them,
// with the caller's preset info, into entries of an NKS_Data. convert drives the work:
// getMetaValue returns raw values, texts are then unescaped and joined, while lists go to the two
// parsers with their backslashes still in place. The parsed lists pass through the caller's
// mapping, and what comes back is deduplicated and filtered against the vocabulary tables. No
// state is kept between calls, and data is written only after the preset info has passed its
// check.
constexpr char kEscape = '\\';

// Meta values are written with "\\" and "'" escaped; NKS fields carry the plain text.
std::string unescaped(const std::string& value)
{
    std::string text = value;
    QZ_STD::unescape(text.data());
    // unescape works on the raw buffer and cannot change the string's own size, so the size is cut
    // back to the terminating NUL here.
    text.resize(std::strlen(text.c_str()));
    return text;
}

template <typename T>
void sortUnique(std::vector<T>& list)
{
    std::sort(list.begin(), list.end());
    // std::unique drops only equal neighbours, which is why the list has to be sorted first; the
    // preset's own order is lost.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool isValidInfo(const NKS_PresetInfo& info)
{
    // Only the first bank name has to be non-empty. A chain of "A", "", "C" passes, and convert
    // then stores just "A", because it stops at the first empty name.
    return !info.name.empty() && !info.vendor.empty() && (info.deviceType == "INST" || info.deviceType == "FX") &&
           !info.bankChain.empty() && info.bankChain.size() <= 3 && !info.bankChain[0].empty();
}
} // namespace

std::string NKS_PresetConverter::getMetaValue(const std::string& key, const char* text)
{
    if (text == nullptr || key.empty())
        return std::string();
    const std::string_view all(text);
    const std::size_t meta = all.find("@meta");
    if (meta == std::string_view::npos)
        return std::string();
    // The first match at or after "@meta" counts, so the same word earlier in the preset text is
    // not taken for the key.
    std::size_t pos = all.find(key, meta);
    if (pos == std::string_view::npos)
        return std::string();
    pos += key.size();
    // Blanks, line ends, control characters and bytes above 0x7F may stand before the quote.
    while (pos < all.size() && (static_cast<unsigned char>(all[pos]) < '!' || static_cast<unsigned char>(all[pos]) > 0x7F))
        ++pos;
    if (pos >= all.size() || all[pos] != '\'')
        return std::string();
    // In 'Jo\'s' the value begins at J. The backslash branch steps onto the inner quote and the
    // loop steps past it, so the last quote closes the value and the five characters Jo\'s are
    // returned, backslash included.
    const std::size_t begin = ++pos;
    // A backslash takes the character after it, so "\'" stays in the value and "\\'" closes it.
    for (; pos < all.size(); ++pos)
    {
        if (all[pos] == kEscape)
        {
            if (++pos >= all.size())
                break;
        }
        else if (all[pos] == '\'')
            return std::string(all.substr(begin, pos - begin));
    }
    // The text ended before a closing quote: an unfinished value counts as no value.
    return std::string();
}

void NKS_PresetConverter::normalizeLineEnds(std::string& text)
{
    // Neighbours are looked up in an untouched copy. With "\r\r" both become LF; tested in the
    // changed text, the second CR would follow a fresh LF and stay.
    const std::string original = text;
    for (std::size_t i = 0; i < original.size(); ++i)
    {
        if (original[i] != '\r')
            continue;
        const bool beforeLF = i + 1 < original.size() && original[i + 1] == '\n';
        const bool afterLF = i > 0 && original[i - 1] == '\n';
        if (!beforeLF && !afterLF)
            text[i] = '\n';
    }
}

std::vector<NKS_StringPair> NKS_PresetConverter::parseCategoryList(const std::string& text)
{
    std::vector<NKS_StringPair> pairs;
    for (const std::string& item :
         QZ_STD::stdVector_trimWhitespaces(QZ_STD::stdString_split(text, ',', kEscape, true), true, false))
    {
        const std::vector<std::string> parts =
            QZ_STD::stdVector_trimWhitespaces(QZ_STD::stdString_split(item, ':', kEscape, true), true, false);
        if (parts.empty())
            continue;
        // "Bass:Sub, Lead" gives ("Bass", "Sub") and ("Lead", ""). Parts after the second are
        // dropped, so "A:B:C" gives ("A", "B").
        pairs.emplace_back(parts[0], parts.size() > 1 ? parts[1] : std::string());
    }
    return pairs;
}

std::vector<std::string> NKS_PresetConverter::parseNameList(const std::string& text)
{
    return QZ_STD::stdVector_trimWhitespaces(QZ_STD::stdString_split(text, ',', kEscape, true), true, true);
}

bool NKS_PresetConverter::isNKSType(std::string type, std::string subtype)
{
    const auto sameType = [&](const NKS_TypeRow& row) { return type == row.type; };
    if (std::none_of(std::begin(kNksTypeRows), std::end(kNksTypeRows), sameType))
        return false;
    // Type and subtype must match in the same row. An empty subtype therefore passes only if the
    // table has a row of that type with an empty subtype.
    return std::any_of(std::begin(kNksTypeRows), std::end(kNksTypeRows),
                       [&](const NKS_TypeRow& row) { return type == row.type && subtype == row.subtype; });
}

bool NKS_PresetConverter::isNKSMode(std::string mode)
{
    if (mode.empty())
        return false;
    return std::any_of(std::begin(kNksModes), std::end(kNksModes), [&](const char* name) { return mode == name; });
}

bool NKS_PresetConverter::convert(NKS_Data* data, NKS_PresetInfo info, NKS_Mapping* mapping, const char* text,
                                  int length)
{
    if (data == nullptr)
    {
        QZ_STD::trace("NKS_PresetConverter error, NKS_DATA pointer is NULL)");
        return false;
    }
    const std::string author = unescaped(getMetaValue("Author:", text));
    std::string comment = unescaped(getMetaValue("Description:", text));
    if (!comment.empty())
        comment += "\n\n";
    // Description and usage share the one comment field: "Warm pad" and "Hold chords" become "Warm
    // pad", a blank line, "Hold chords". Without a description no blank line is put in front.
    comment += unescaped(getMetaValue("Usage:", text));
    normalizeLineEnds(comment);

    std::vector<NKS_StringPair> categories;
    // The list values are not unescaped here, since the splitters need the backslashes to tell a
    // protected comma or colon from a separator.
    const std::string categoryText = getMetaValue("Categories:", text);
    if (categoryText.empty())
        QZ_STD::trace("ALERT! NKS Preset Without Categories");
    else
        categories = parseCategoryList(categoryText);
    const std::vector<std::string> features = parseNameList(getMetaValue("Features:", text));
    const std::vector<std::string> characters = parseNameList(getMetaValue("Character:", text));

    std::vector<NKS_StringPair> types;
    std::vector<std::string> modes;
    // Without a mapping both lists stay empty, and the preset gets the fallback type and no modes.
    if (mapping != nullptr)
    {
        for (const NKS_StringPair& category : categories)
            for (NKS_StringPair& type : mapping->mapCategory(category, features, characters))
                types.push_back(std::move(type));
        // Several categories may map to the same type; it is stored once.
        sortUnique(types);
        std::erase_if(types, [](const NKS_StringPair& type) { return !isNKSType(type.first, type.second); });
        for (const std::string& feature : features)
            for (std::string& mode : mapping->mapFeature(feature, categories, characters))
                modes.push_back(std::move(mode));
        sortUnique(modes);
        std::erase_if(modes, [](const std::string& mode) { return !isNKSMode(mode); });
    }
    // This comes after the filter, so it also covers the case where the mapping gave only types
    // outside the vocabulary. The fallback itself is not looked up in the table.
    if (types.empty())
        types.emplace_back("Synth Misc", "");

    // Checked before the first call on data, so a false return leaves data as the caller passed
    // it.
    if (!isValidInfo(info))
        return false;

    data->setSoundInfoString(&SoundInfoChunkProperty::NAME, info.name);
    data->setSoundInfoString(&SoundInfoChunkProperty::VENDOR, info.vendor);
    data->setSoundInfoString(&SoundInfoChunkProperty::DEVICE_TYPE, info.deviceType);
    for (const std::string& bank : info.bankChain)
    {
        if (bank.empty())
            break;
        data->addBankChainEntry(bank);
    }
    if (!author.empty())
        data->setSoundInfoString(&SoundInfoChunkProperty::AUTHOR, author);
    if (!comment.empty())
        data->setSoundInfoString(&SoundInfoChunkProperty::COMMENT, comment);
    for (const NKS_StringPair& type : types)
    {
        if (type.second.empty())
            data->addType(type.first);
        else
            data->addTypeWithSubtype(type.first, type.second);
    }
    for (const std::string& mode : modes)
        data->addMode(mode);
    // A null text or a negative length gives a chunk length of 0.
    data->setPluginChunkData(text, text != nullptr ? std::max(length, 0) : 0);
    return true;
}
