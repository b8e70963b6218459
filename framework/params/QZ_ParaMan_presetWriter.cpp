// The preset text writer: the current state as preset text (optional meta comment, header
// lines, the modulation-source reference table, then one "#cm=" section per module with a
// "name=value" line per saved parameter), handed to a report procedure fragment by fragment.
// Two runs over an unchanged state give the same text, so callers measure first and write
// second. Host or GUI thread; allocates nothing.
#include "QZ_ParaMan.h"

#include "QZ_AudioMan.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParaMan_records.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// An integer parameter with this flag is saved as its quoted value name instead of a number, as
// long as the current value has a name.
constexpr std::uint32_t kWriteByName = 0x4000;
// Parameters with this flag are left out of the text while doNotSaveInstance is 1.
constexpr std::uint32_t kInstanceSetting = 0x8000;
constexpr int kExtendedFormat = 2;
// A formatted line has to fit in here together with its terminator. Long values go through
// metaValue, which splits them.
constexpr int kFragment = 256;

// The key line already holds the opening quote of the value; writeMetaBlock adds the closing one
// after the text.
struct MetaKey
{
    int buffer;
    const char* keyLine;
};
// Author, Description, Usage, Categories, Features, Character: the order of the text buffers.
constexpr MetaKey kMetaKeys[6] = {
    {0, "Author:\n'"},     {1, "Description:\n'"}, {2, "Usage:\n'"},
    {3, "Categories:\n'"}, {4, "Features:\n'"},    {5, "Character:\n'"},
};

// Binds the manager, the report procedure and its user pointer for one run. Formatted fragments
// live on the stack, so a report procedure has to use or copy the text before it returns.
class Reporter
{
public:
    Reporter(QZ_ParaMan* manager, QZ_ParaManReportProc report, void* user) : manager(manager), report(report), user(user) {}

    void text(const char* fragment) { report(manager, fragment, user); }
    void format(const char* format, ...)
    {
        char fragment[kFragment];
        va_list args;
        va_start(args, format);
        QZ_STD::vsnprintf(fragment, sizeof fragment, format, args);
        va_end(args);
        report(manager, fragment, user);
    }

    // A meta value between its quotes: backslashes and quotes are escaped so the loader's
    // unescape gives them back, and "*/" is broken up so the value cannot close the comment.
    void metaValue(const char* value, int length)
    {
        char fragment[kFragment];
        int n = 0;
        for (int i = 0; i < length; ++i)
        {
            // One pass adds at most two characters, so flushing above 252 leaves n at 254 at most,
            // and the terminator still fits in the 256 bytes.
            if (n > kFragment - 4)
            {
                fragment[n] = '\0';
                report(manager, fragment, user);
                n = 0;
            }
            const char c = value[i];
            if (c == '\\' || c == '\'')
                fragment[n++] = '\\';
            fragment[n++] = c;
            if (c == '*' && i + 1 < length && value[i + 1] == '/')
                fragment[n++] = ' ';
        }
        if (n > 0)
        {
            fragment[n] = '\0';
            report(manager, fragment, user);
        }
    }

private:
    QZ_ParaMan* manager;
    QZ_ParaManReportProc report;
    void* user;
};

// A value name between single quotes, with quotes and backslashes escaped as in the meta
// values, so a name holding an apostrophe reads back whole.
void quoteValueName(char* out, std::size_t size, const char* name)
{
    std::size_t n = 0;
    out[n++] = '\'';
    // The bound keeps room for an escaped pair, the closing quote and the terminator. If the name
    // does not fit, it is cut between characters, so an escape is not separated from the character
    // it protects.
    for (const char* c = name; *c != '\0' && n + 3 < size; ++c)
    {
        if (*c == '\\' || *c == '\'')
            out[n++] = '\\';
        out[n++] = *c;
    }
    out[n++] = '\'';
    out[n] = '\0';
}

// A name field that may fill its whole array, as a terminated text.
template <std::size_t N>
void copyName(char (&out)[N + 1], const char* field)
{
    std::size_t n = 0;
    // The count is tested before the character, so a field that fills its array is not read past
    // its end.
    while (n < N && field[n] != '\0')
        ++n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// A null record gives an empty name, so callers can pass the result of a module lookup straight on
// to the formatter.
const char* shortNameOf(const QZ_ModuleRecord* record)
{
    return record ? record->shortName : "";
}
} // namespace

// Measures a run: the user pointer is an int that the caller sets to zero first. Terminators are
// not counted, so a buffer for the text needs one byte more than the sum.
void QZ_ParaMan::countText(QZ_ParaMan*, const char* fragment, void* user)
{
    *static_cast<int*>(user) += static_cast<int>(std::strlen(fragment));
}

// Collects a run in a buffer that must already hold a terminated text, empty at the start. No size
// is passed in, so the buffer has to be sized from a countText run plus one byte.
void QZ_ParaMan::appendText(QZ_ParaMan*, const char* fragment, void* user)
{
    char* text = static_cast<char*>(user);
    std::strcpy(text + std::strlen(text), fragment);
}

// Writes nothing when all text buffers are empty. It also fills the two provenance fields, even in
// a measuring run; the text written here does not depend on them, so its length stays the same in
// the second run.
void QZ_ParaMan::writeMetaBlock(QZ_ParaManReportProc report, void* user)
{
    int lengths[kNumTextBuffers] = {};
    bool any = false;
    for (int i = 0; i < kNumTextBuffers; ++i)
    {
        // A text may fill its buffer without a terminator, so the buffer size bounds the search. A
        // null buffer counts as empty.
        lengths[i] = textBuffers[i] ? static_cast<int>(strnlen(textBuffers[i], static_cast<std::size_t>(textBufferSizes[i]))) : 0;
        any = any || lengths[i] > 0;
    }
    if (!any)
        return;
    Reporter out(this, report, user);
    out.text("/*@meta\n\n");
    for (const MetaKey& key : kMetaKeys)
    {
        const int length = lengths[key.buffer];
        if (length == 0)
            continue;
        const char* value = textBuffers[key.buffer];
        if (key.buffer == 0)
        {
            // Provenance: the first author of the sound and its name under that author.
            if (midiAParam[0] == '\0')
            {
                // An author text longer than 254 characters is cut here to leave room for the
                // terminator.
                const int n = length < 254 ? length : 254;
                std::memcpy(midiAParam, value, static_cast<std::size_t>(n));
                midiAParam[n] = '\0';
            }
            // Comparing the lengths first keeps memcmp inside the stored author's text.
            const bool sameAuthor = std::strlen(midiAParam) == static_cast<std::size_t>(length) &&
                                    std::memcmp(midiAParam, value, static_cast<std::size_t>(length)) == 0;
            // When the first author has just been stored above, the names match and the patch name
            // stays empty. It is filled when a different author saves, and later saves keep it.
            if (!sameAuthor && midiPParam[0] == '\0')
                QZ_STD::snprintf(midiPParam, 127, "%s", patchFile);
        }
        out.text(key.keyLine);
        out.metaValue(value, length);
        out.text("'\n\n");
    }
    out.text("*/\n\n");
}

// Walks the parameter table once and opens a section whenever the module index changes, so the
// parameters of a module have to be neighbours in the table. With selMod at 0 the whole state is
// written, otherwise that module and what is nested in it.
void QZ_ParaMan::createSetting(QZ_ParaManReportProc report, void* user)
{
    if (!report)
    {
        QZ_STD::trace("QZ_ParaMan::createSetting: inParamReportProc is NULL!");
        return;
    }
    Reporter out(this, report, user);
    writeMetaBlock(report, user);

    const QZ_ProcessDescription* description = manager->getProcessDescription();
    const QZ_ProcessState* state = processState ? processState : manager->getProcessState();
    out.format("#QZ=%s\n", description->productName);
    out.format("#Vers=%X\n", state ? state->pluginVersion : 0);
    out.text(std::endian::native == std::endian::big ? "#Endian=big\n" : "#Endian=little\n");

    if (patchFormat == kExtendedFormat)
        out.text("\n/*\n\n\tModulator Reference Table\n\n*/\n\n");
    // A missing table is written as a count of zero, so the count line is there in either case.
    const int firstCount = modSources ? numModSources : 0;
    out.format("#nm=%d\n", firstCount);
    for (int i = 0; i < firstCount; ++i)
    {
        char name[sizeof modSources[i].name + 1];
        copyName<sizeof modSources[i].name>(name, modSources[i].name);
        out.format("#ms=%s\n", name);
    }
    const int secondCount = secondModSources ? numSecondSources : 0;
    out.format("#nv=%d\n", secondCount);
    for (int i = 0; i < secondCount; ++i)
    {
        char name[sizeof secondModSources[i].name + 1];
        copyName<sizeof secondModSources[i].name>(name, secondModSources[i].name);
        out.format("#mv=%s\n", name);
    }

    if (selMod != 0)
        QZ_STD::trace("ParaMan selectedModule: %d", static_cast<int>(selMod));

    // The member still holds the last module of the previous run. Without this reset, the second
    // run of a single-module preset would leave out its "#cm=" line and differ from the measured
    // length.
    currentModule = -1;
    bool sectionDropped = false;
    int dataIndex = 0;
    const int count = params_Info ? numParams : 0;
    for (int i = 0; i < count; ++i)
    {
        const QZ_ParameterInfo& info = params_Info[i];
        if (selMod != 0 && info.moduleIndex != selMod)
        {
            // Only modules nested in a selected container travel with it.
            QZ_AudioObject* module = manager->getModule(info.moduleIndex);
            if (!module)
            {
                QZ_STD::trace("ALERT: Module with ID %d is NULL", info.moduleIndex);
                continue;
            }
            bool nested = false;
            // Climbs to the root of the tree. Nodes that are not audio objects are passed over,
            // and the selected module counts as an ancestor only if its message mask has the
            // container bit.
            for (QZ_Tree* up = module->getParent(); up && !nested; up = up->getParent())
            {
                auto* ancestor = dynamic_cast<QZ_AudioObject*>(up);
                nested = ancestor && ancestor->getModuleIndex() == selMod && (ancestor->getMessageMask() & kContainer);
            }
            if (!nested)
            {
                QZ_STD::trace("%s not part of save", module->typeName());
                continue;
            }
        }
        const int kind = info.baseType();
        // Skipping comes before the section change below, so a module with nothing to save gets no
        // heading.
        if (kind == k_meter || info.hasFlag(kPF_hidden | kPF_notSaved))
            continue;
        if (info.hasFlag(kInstanceSetting) && doNotSaveInstance == 1)
            continue;

        if (info.moduleIndex != currentModule)
        {
            currentModule = info.moduleIndex;
            sectionDropped = false;
            // A compressed whole-state preset drops modules that are not in use. The decision is
            // made once per section and holds for the rest of the module's parameters; a module
            // that can't be found is kept.
            if (selMod == 0 && patchCompression == 1)
                if (QZ_AudioObject* module = manager->getModule(currentModule))
                    sectionDropped = !module->isModulationUsed(currentModule);
            if (!sectionDropped)
            {
                const QZ_ModuleRecord* record = manager->getModuleInfo(currentModule);
                if (patchFormat == kExtendedFormat)
                    out.format("\n/*\n\n\t%s\n\n*/\n\n", record ? record->longName : "");
                char shortName[sizeof record->shortName + 1];
                copyName<sizeof record->shortName>(shortName, shortNameOf(record));
                // A module preset of OSC1 is filed as OSC so it loads into any oscillator.
                if (selMod != 0)
                    for (int cut = 0; cut < 2; ++cut)
                    {
                        const std::size_t n = std::strlen(shortName);
                        // At most two trailing characters below 'A' are removed: OSC12 becomes
                        // OSC, but OSC123 becomes OSC1. The unsigned cast keeps bytes above 127
                        // from counting as small.
                        if (n == 0 || static_cast<unsigned char>(shortName[n - 1]) >= 'A')
                            break;
                        shortName[n - 1] = '\0';
                    }
                out.format("#cm=%s\n", shortName);
            }
        }
        // Leaving before writeParameter also keeps the data numbering and the record marks free of
        // dropped modules.
        if (sectionDropped)
            continue;
        writeParameter(report, user, i, &dataIndex);
    }
}

// Writes one value line in the form its type needs, then a lock line if the parameter is locked.
// Complex parameters also change dataTotal and dataRecordMarks, and createSetting does not reset
// either of them.
void QZ_ParaMan::writeParameter(QZ_ParaManReportProc report, void* user, int index, int* dataIndex)
{
    Reporter out(this, report, user);
    QZ_ParameterInfo& info = params_Info[index];
    const bool extended = patchFormat == kExtendedFormat;
    // This is the end value of a running ramp or a change still waiting for the audio thread, so a
    // preset saved during a ramp holds the value that was set.
    const float value = getParameterValue(index, false);
    switch (info.baseType())
    {
    case k_integer:
    {
        const int number = QZ_roundedValue(value);
        const char (*names)[32] = nullptr;
        const int count = getValueStrings(index, &names);
        // Names are counted from the minimum: with a minimum of -3, the value -1 uses name 2.
        // Values outside the list are written as plain numbers.
        const int nameIndex = number - QZ_truncatedValue(info.minValue);
        char name[33] = {};
        const bool named = names && nameIndex >= 0 && nameIndex < count;
        if (named)
            copyName<32>(name, names[nameIndex]);
        // The worst case is 32 escaped characters, two quotes and a terminator, 67 bytes in a
        // buffer of 68.
        char valueText[2 * sizeof name + 2];
        if (named && info.hasFlag(kWriteByName))
            quoteValueName(valueText, sizeof valueText, name);
        else
            QZ_STD::snprintf(valueText, sizeof valueText, "%d", number);
        if (!extended)
            out.format("%s=%s\n", info.shortName, valueText);
        else if (named)
            out.format("%s=%s\t\t\t\t// %s=%s\n", info.shortName, valueText, info.name, name);
        else
            out.format("%s=%s\t\t\t\t// %s\n", info.shortName, valueText, info.name);
        break;
    }
    case k_float:
    case k_meta:
        if (extended)
            out.format("%s=%.2f\t\t\t// %s\n", info.shortName, static_cast<double>(value), info.name);
        else
            out.format("%s=%.2f\n", info.shortName, static_cast<double>(value));
        break;
    // The text carries only a running number for the binary data. For this type maxValue is the
    // size in bytes, which is added to the total together with one chunk header.
    case k_complex:
        if (extended)
            out.format("%s=%d\t\t\t\t// binary data for %s\n", info.shortName, *dataIndex, info.name);
        else
            out.format("%s=%d\n", info.shortName, *dataIndex);
        ++*dataIndex;
        dataTotal += std::max(0, QZ_truncatedValue(info.maxValue)) + kBinaryChunkHeader;
        // Sized by the state's export before it writes; a preset written alone sizes them here.
        if (dataRecordMarks.size() < static_cast<std::size_t>(numParams))
            dataRecordMarks.resize(static_cast<std::size_t>(numParams), 0);
        dataRecordMarks[static_cast<std::size_t>(index)] = 1;
        break;
    case k_reference:
    {
        const int target = QZ_truncatedValue(value);
        // The sign is tested before truncation, as a value such as -0.5 could otherwise turn into
        // parameter 0. Targets are written by module and short name, not by table index.
        if (value < 0.0f || target >= numParams)
        {
            if (extended)
                out.format("%s=none:assigned\t// %s\n", info.shortName, info.name);
            else
                out.format("%s=none:assigned\n", info.shortName);
            break;
        }
        const QZ_ParameterInfo& targetInfo = params_Info[target];
        const char* module = shortNameOf(manager->getModuleInfo(targetInfo.moduleIndex));
        if (extended)
            out.format("%s=%s:%s\t// %s\n", info.shortName, module, targetInfo.shortName, info.name);
        else
            out.format("%s=%s:%s\n", info.shortName, module, targetInfo.shortName);
        break;
    }
    // Other types write no line and no lock entry.
    default:
        return;
    }
    if (info.hasFlag(kPF_locked))
        out.format("#lock=%s:%s\n", shortNameOf(manager->getModuleInfo(info.moduleIndex)), info.shortName);
}
