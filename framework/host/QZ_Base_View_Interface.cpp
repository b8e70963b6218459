// The view interface shared by the host formats: records, parameter writes and what the editor reads.
#include "QZ_Base_View_Interface.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineReadings.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_ViewMan.h"

#include <cstdio>
#include <cstring>

namespace
{
// view_setParameter tests this flag after a write and asks the view manager for a full redraw when
// a parameter carries it.
constexpr std::int32_t kFlagRereadAll = 0x2000;
} // namespace

QZ_Base_View_Interface::QZ_Base_View_Interface()
{
    // Four bytes, so the terminator is copied along with the three letters.
    std::memcpy(nativeSuffix, "fxp", 4);
    QZ_STD::trace("QZ_Base_View_Interface::QZ_Base_View_Interface()");
}

QZ_Base_View_Interface::~QZ_Base_View_Interface()
{
    QZ_STD::trace("QZ_Base_View_Interface::~QZ_Base_View_Interface()");
    if (parameterCopy)
        QZ_FREE(parameterCopy);
    parameterCopy = nullptr;
    numParameterCopies = 0;
}

QZ_ParameterInfo* QZ_Base_View_Interface::getParameterInfo(int index, bool published)
{
    if (!parameterCopy)
        return nullptr;
    if (published)
    {
        if (!publishedMap || index < 0 || index >= publishedCount)
            return nullptr;
        index = publishedMap[index];
    }
    // The range check serves both kinds of index. A published index that is a hole in the map has
    // become -1 by now and ends as null here.
    return index >= 0 && index < numParameterCopies ? &parameterCopy[index] : nullptr;
}

QZ_ModuleRecord* QZ_Base_View_Interface::getModuleInfo(int index)
{
    return modules && index >= 0 && index < numModules ? &modules[index] : nullptr;
}

// Expects parameterCopy to be freed already, as attachViewMan does: the allocation below
// overwrites the pointer. The selector it returns points into the new array and is valid only
// until those records are freed.
QZ_ParameterInfo* QZ_Base_View_Interface::copyEngineRecords(QZ_AudioMan& audioMan)
{
    QZ_ParameterInfo* selector = nullptr;
    allocateModuleTable(audioMan.getNumModules());
    for (int i = 0; i < numModules; ++i)
    {
        if (const QZ_ModuleRecord* record = audioMan.getModuleInfo(i))
            modules[i] = *record;
        // Set in the view's copy, not in the audio manager's record, and also for a module that
        // has no record there.
        modules[i].flags |= kModuleInUse;
    }

    const int n = audioMan.getNumParameters(false);
    if (n > 0)
    {
        const std::size_t bytes = sizeof(QZ_ParameterInfo) * static_cast<std::size_t>(n);
        parameterCopy = static_cast<QZ_ParameterInfo*>(QZ_ALLOC(bytes));
        // A parameter the audio manager has no record for keeps these zeros, so it has no flags
        // and is never counted as published.
        std::memset(static_cast<void*>(parameterCopy), 0, bytes);
        numParameterCopies = n;
    }
    for (int i = 0; i < numParameterCopies; ++i)
    {
        if (const QZ_ParameterInfo* info = audioMan.getParameterInfo(i, false))
            parameterCopy[i] = *info;
        QZ_ParameterInfo& copy = parameterCopy[i];
        if (copy.hasFlag(kPF_automatable))
            ++publishedCount;
        // With several integer parameters flagged as modulation source, the last one wins.
        if (copy.baseType() == k_integer && copy.hasFlag(kPF_modSource))
            selector = &copy;
    }
    return selector;
}

// Can run more than once: old records and tables are dropped before new ones are read. The
// published map and the source names are built from the new copies, so both steps have to stay
// after copyEngineRecords.
void QZ_Base_View_Interface::attachViewMan(QZ_ViewMan* newViewMan)
{
    QZ_AudioMan* audioMan = getAudioMan();
    if (parameterCopy)
        QZ_FREE(parameterCopy);
    parameterCopy = nullptr;
    numParameterCopies = 0;
    freeTables();

    QZ_ParameterInfo* selector = nullptr;
    // The selector leaves through the captured reference because readEngineRecords takes a
    // function without a result. Without an audio manager nothing is copied and the parameter
    // count stays 0.
    if (audioMan)
        readEngineRecords([&] { selector = copyEngineRecords(*audioMan); });

    QZ_View_Interface::attachViewMan(newViewMan);

    // Complex parameters count as published but have no entry: their published indices stay
    // holes (-1) and answer nothing.
    if (publishedCount != 0)
    {
        allocatePublishedMap(publishedCount);
        for (int i = 0; i < numParameterCopies; ++i)
        {
            const QZ_ParameterInfo& copy = parameterCopy[i];
            if (copy.baseType() == k_complex || !copy.hasFlag(kPF_automatable))
                continue;
            // An index outside the map is dropped instead of written past its end, and if two
            // parameters claim the same one, the later wins. Example: parameter 4 with
            // publishedIndex 2 sets publishedMap[2] = 4, so getParameterInfo(2, true) answers
            // record 4.
            if (copy.publishedIndex >= 0 && copy.publishedIndex < publishedCount)
                publishedMap[copy.publishedIndex] = i;
        }
    }
    if (selector)
        buildModSourceNames(selector);
    // Marks are made by parameter index, so the queue must be as long as the new record array.
    changes.resize(numParameterCopies);
    attachFinished();
}

void QZ_Base_View_Interface::attachFinished()
{
    if (viewMan)
        viewMan->presetNameChanged();
}

void QZ_Base_View_Interface::view_setParameter(int index, const void* value)
{
    QZ_AudioMan* audioMan = getAudioMan();
    QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (audioMan && info && value)
    {
        // The base type decides how value is read: as the start of a block for a complex
        // parameter, as a single float for the others. A caller that passes the wrong kind of
        // pointer is not noticed here.
        if (info->baseType() == k_complex)
            audioMan->setComplexParameter(index, value, complexDataLength(*info, value));
        else
            setEngineValue(index, *static_cast<const float*>(value));
    }
    // Stands outside the check above, so it also runs when the engine was given nothing: no audio
    // manager, an unknown index or a null value.
    extern_setParameter(index, value, false);
    if (info && (info->flags & kFlagRereadAll) != 0 && viewMan)
        viewMan->requestFullRedraw();
}

void QZ_Base_View_Interface::setEngineValue(int index, float plain)
{
    if (QZ_AudioMan* audioMan = getAudioMan())
        audioMan->setParameterValue(index, plain, false);
}

int QZ_Base_View_Interface::complexDataLength(const QZ_ParameterInfo& info, const void* value)
{
    // Texts go up to their terminator; other blocks are maxValue bytes long.
    const int length = static_cast<int>(info.maxValue);
    if (info.type != k_complexText)
        return length;
    // maxValue caps the search, with a negative one taken as 0, and the added byte is the
    // terminator. Example: "Bass" in a parameter with maxValue 128 gives 4 + 1 = 5 bytes.
    return static_cast<int>(strnlen(static_cast<const char*>(value), static_cast<std::size_t>(length > 0 ? length : 0))) +
           1;
}

float* QZ_Base_View_Interface::getParameterValuePointer(int index)
{
    QZ_AudioMan* audioMan = getAudioMan();
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    // Three sources are tried in order: the adapter's published copy, the engine's own block for a
    // complex parameter, and last the scratch float. The readings are asked only when both the
    // audio manager and the record exist.
    if (const QZ_EngineReadings* readings = audioMan && info ? engineReadings() : nullptr)
        if (const void* copy = readings->shown(index))
            return static_cast<float*>(const_cast<void*>(copy));
    // The block comes back as a float pointer just to fit the signature; the caller has to cast it
    // to the block's real type, as readStoredPresetFile does for text.
    if (info && info->baseType() == k_complex)
        return audioMan ? static_cast<float*>(audioMan->getComplexParameterModuleData(index)) : nullptr;
    // A meter the readings leave out (the InterCom's count) is read where it crosses itself.
    if (!audioMan || index < 0)
        valueScratch = 0.0f;
    else if (info && info->baseType() == k_meter)
        valueScratch = audioMan->getParameterValue(index, false);
    else
        valueScratch = shownValue(index);
    return &valueScratch;
}

float QZ_Base_View_Interface::shownValue(int index)
{
    QZ_AudioMan* audioMan = getAudioMan();
    return audioMan ? audioMan->getParameterValue(index, false) : 0.0f;
}

void QZ_Base_View_Interface::getParameterValueString(int index, const float* value, char* out)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info || info->baseType() != k_integer)
    {
        QZ_View_Interface::getParameterValueString(index, value, out);
        return;
    }
    // Each write below is limited to 32 bytes including the terminator, so out must have room for
    // that many.
    if (!out)
        return;
    if (!value)
        value = getParameterValuePointer(index);
    if (!value)
    {
        QZ_STD::snprintf(out, 32, "%s", "void");
        return;
    }
    // The cast cuts the fraction off: 2.9 is shown as 2.
    const int v = static_cast<int>(*value);
    const int m = static_cast<int>(info->minValue);
    const char(*names)[32] = nullptr;
    QZ_AudioMan* audioMan = getAudioMan();
    const int count = audioMan ? audioMan->getNumValueStrings(index, &names, false) : 0;
    // Only names that exist: a value outside the name table is written as its number.
    const long long position = static_cast<long long>(v) - m;
    // Names count from minValue, not from zero. Example: with minValue -2, the value 0 is at
    // position 2 and takes the third name. The subtraction is done in long long because the
    // difference of two ints may not fit an int.
    if (names && position >= 0 && position < count)
        QZ_STD::snprintf(out, 32, "%s", names[position]);
    else
        QZ_STD::snprintf(out, 32, "%d", v);
}

void QZ_Base_View_Interface::getPluginInfo(void* destination)
{
    QZ_AudioMan* audioMan = getAudioMan();
    // The destination must hold a whole QZ_ProcessDescription. It is left untouched when there is
    // no audio manager or no description, and the caller is not told.
    if (audioMan && destination)
        readEngineRecords([&] {
            if (const QZ_ProcessDescription* description = audioMan->getProcessDescription())
                std::memcpy(destination, description, sizeof(QZ_ProcessDescription));
        });
}

void QZ_Base_View_Interface::nativePresetChanged(const char* name)
{
    QZ_STD::trace("QZ_Base_View_Interface::nativePresetChanged( %s )", name ? name : "(null)");
    if (!viewMan)
        return;
    viewMan->requestFullRedraw();
    viewMan->presetNameChanged();
}

void QZ_Base_View_Interface::presentPresetChanged()
{
    QZ_STD::trace("QZ_Base_View_Interface::presentPresetChanged()");
    // The flag works once and protects only the preset name: the base call and the redraw at the
    // end still follow.
    if (ignorePresetNotification)
    {
        ignorePresetNotification = false;
        QZ_STD::trace("ignorePresetNotification true");
    }
    else
    {
        // Copied: the name is overwritten below.
        char name[128] = {};
        if (const char* current = getCurrentPresetName(nullptr))
            QZ_STD::snprintf(name, sizeof name, "%s", current);
        setCurrentPresetName(std::strcmp(name, "...") == 0 ? "initialize" : name, nativeSuffix, nullptr);

        char text[256] = {};
        // When the preset file kept in the state has the same name, its extension replaces the
        // native suffix set just before. Example: current name "Warm Pad" and stored "Warm
        // Pad.fxb" end as "Warm Pad" with "fxb".
        if (const char* extension = readStoredPresetFile(text, true); extension && std::strcmp(name, text) == 0)
            setCurrentPresetName(name, extension, nullptr);
    }
    QZ_View_Interface::presentPresetChanged();
    if (viewMan)
    {
        viewMan->requestFullRedraw();
        viewMan->presetNameChanged();
    }
}

const char* QZ_Base_View_Interface::readStoredPresetFile(char (&text)[256], bool initialise)
{
    const float* stored = valuePointerOf("PCore", "PFile");
    if (!stored)
        return nullptr;
    // The parameter is a text block behind a float pointer. It is copied because the split below
    // writes into it.
    QZ_STD::snprintf(text, sizeof text, "%s", reinterpret_cast<const char*>(stored));
    if (initialise && std::strcmp(text, "...") == 0)
        QZ_STD::snprintf(text, sizeof text, "%s", "initialize");
    QZ_STD::trace("presentPresetChanged saved in state is %s", text);
    const char* extension = "";
    // Runs from the end and cuts at each dot, so the first dot decides. Example: "My.Pad.fxp" is
    // cut to "My.Pad", then to "My", and the answer is "Pad". Index 0 is not looked at, so a
    // leading dot stays. The answer may point into text and is then valid only as long as that
    // buffer.
    if (std::strlen(text) > 4)
        for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 1; --i)
            if (text[i] == '.')
            {
                text[i] = 0;
                extension = text + i + 1;
            }
    return extension;
}

char* QZ_Base_View_Interface::getStateInfo(const char* module, int* size)
{
    QZ_AudioMan* audioMan = getAudioMan();
    const int selectorIndex = selectStateModule(module);
    // Must stay between select and release, while the requested module is the selected one. The
    // release also runs when no copy could be made.
    char* copy = copyOfState(audioMan, size);
    releaseStateModule(selectorIndex);
    return copy;
}

char* QZ_Base_View_Interface::copyOfState(QZ_AudioMan* audioMan, int* size)
{
    int stateSize = 0;
    const char* state = audioMan ? audioMan->getStateInfo(&stateSize, false, nullptr) : nullptr;
    // On this path size is not written, so callers have to test the pointer, not the size.
    if (!state || stateSize <= 0)
        return nullptr;
    char* copy = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(stateSize)));
    std::memcpy(copy, state, static_cast<std::size_t>(stateSize));
    if (size)
        *size = stateSize;
    return copy;
}

void QZ_Base_View_Interface::externSetPresetName(const char* name)
{
    setCurrentPresetName(name, ".fxp", nullptr);
    if (viewMan)
        viewMan->presetNameChanged();
    QZ_STD::trace("externSetPresetName");
}

// --- changes from other threads ---------------------------------------------------------------------

void QZ_Base_View_Interface::markParameterChanged(int index)
{
    changes.markParameter(index);
}

void QZ_Base_View_Interface::markPresetChanged()
{
    changes.markPresetChanged();
}

int QZ_Base_View_Interface::applyMarkedChanges()
{
    // The value is read when the mark is drained, not when it was set, so the view gets the
    // current one. It goes through extern_setParameter and not view_setParameter, which would
    // write it back to the engine.
    const int refreshed = changes.drainParameters([this](int index) {
        extern_setParameter(index, getParameterValuePointer(index), false);
    });
    // The preset comes after the single parameters and is not part of the returned count.
    if (changes.takePresetChanged())
        presentPresetChanged();
    return refreshed;
}

void QZ_Base_View_Interface::processInterComMessages()
{
    // After the marks the adapter drained: the copy taken holds at least what they announce.
    if (QZ_EngineReadings* readings = getAudioMan() ? engineReadings() : nullptr)
        readings->take();
    applyMarkedChanges();
    QZ_View_Interface::processInterComMessages();
}
