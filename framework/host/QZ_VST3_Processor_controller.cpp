// The VST 3 adapter as its own edit controller: the parameter list and identifiers, value
// conversions and texts, values set outside the block, MIDI mapping, units and programs.
// Host GUI thread.
#include "QZ_VST3_Processor.h"
#include "QZ_VST3_ViewInterface.h"

#include "MidiAssignMap.h"
#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VST3_utils.h"

#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The title is a printf format whose single %d takes the channel counted from 1. The controller is
// the number added to a channel's base when a parameter identifier is built.
struct MidiParameterKind
{
    const char* title;
    const char* shortTitle;
    int controller;
};

// Kind-major: 16 channels of each kind in this order.
constexpr MidiParameterKind kMidiParameterKinds[7] = {
    {"Breath (CH %d)", "BC", 2},         {"PitchBend (CH %d)", "PB", 129}, {"ModWheel (CH %d)", "MW", 1},
    {"AfterTouch (CH %d)", "AT", 128},   {"Expression (CH %d)", "XP", 11}, {"SustainPedal (CH %d)", "SP", 64},
    {"BankSelect (CH %d)", "BK", 0},
};
// getParameterInfo finds the kind by dividing an index by 16, so the table must cover the whole
// MIDI block: 7 kinds of 16 channels give 112 parameters.
static_assert(std::size(kMidiParameterKinds) * 16 == QZ_VST3_Processor::kMidiParameterCount);

// Tests the half-open identifier range only. A caller that needs the channel and controller still
// has to look at what splitMidiId returns.
bool isMidiId(ParamID id)
{
    return id >= kMidiParameterBase && id < kMidiParameterEnd;
}

// Compares a fixed-size field, which may have no terminator, with a terminated string. The cast to
// unsigned char is needed because tolower is undefined for negative char values.
bool equalsIgnoreCase(const char* text, int size, const char* other)
{
    int i = 0;
    for (; i < size && text[i] && other[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    // Both texts must end at the same place: "Bypass2" against "Bypass" stops at i = 6, where the
    // field still holds '2', and does not match.
    return (i == size || text[i] == 0) && other[i] == 0;
}

// The size is that of the source field; the destination must have room for 128 characters, as a
// String128 has.
void copyTitle(TChar* out, const char* text, int size)
{
    QZ_Platform::ansiToWideField(text, size, out, 128);
}

// An engine value as the host reads it. A module whose state ran away (a meter that is no
// number or infinite) shows the range's lower end: a host has no use for such a value.
float linearNormalized(const QZ_ParameterInfo& r, float plain)
{
    // A range whose ends are equal would divide by zero, so it reads as 0. Otherwise the mapping
    // is linear: -15 in a range of -60 to 0 gives 45 / 60 = 0.75.
    const float normalized = r.maxValue == r.minValue ? 0.0f : (plain - r.minValue) / (r.maxValue - r.minValue);
    return std::isfinite(normalized) ? normalized : 0.0f;
}

// The inverse of linearNormalized: 0.75 in a range of -60 to 0 gives -60 + 0.75 * 60 = -15. An
// empty range gives its single value, whatever the input.
float linearPlain(const QZ_ParameterInfo& r, float normalized)
{
    return r.maxValue == r.minValue ? r.minValue : r.minValue + normalized * (r.maxValue - r.minValue);
}

// Program and MIDI values in 0..127 as a normalised value.
double midiNormalized(double value)
{
    // Clamped to 0..1, so 64 gives about 0.504, 200 gives 1 and -3 gives 0. A NaN passes both
    // comparisons unchanged, so callers have to refuse it first.
    const double normalized = value / 127.0;
    return normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
}

// A decimal integer, as the host typed it.
bool parseInteger(const TChar* text, long long& value)
{
    char narrow[128];
    string16ToAnsi(text, narrow, sizeof(narrow));
    // sscanf skips leading blanks and stops at the first character that is no digit, so "64 abc"
    // reads as 64. Text without a leading number leaves the value untouched and returns false.
    return std::sscanf(narrow, "%lld", &value) == 1;
}
} // namespace

// The engine's published parameters come first, then the extra ones in the order getParameterInfo
// expects: the MIDI block, then the program parameter. Without an engine the list is empty.
int32 QZ_VST3_Processor::getParameterCount()
{
    return QZ_STD::guarded("QZ_VST3_Processor::getParameterCount", 0, [&]() -> int32 {
        return audioMan ? audioMan->getNumParameters(true) + kExtraParameterCount : 0;
    });
}

// The index falls into one of three ranges: below the published count it is an engine parameter,
// the next kMidiParameterCount entries are MIDI controllers, and the one after them is the program
// parameter.
tresult QZ_VST3_Processor::getParameterInfo(int32 index, ParameterInfo& info)
{
    // Declared outside the guarded body, so it outlives that body and ends only once the result is
    // known, on the early returns too.
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::getParameterInfo", kInternalError, [&]() -> tresult {
        if (!audioMan || index < 0)
            return kInvalidArgument;
        const int32 published = audioMan->getNumParameters(true);
        if (index >= published + kExtraParameterCount)
            return kInvalidArgument;
        // Cleared once for all three kinds of parameter; no branch below sets a unit label.
        info.units[0] = 0;
        if (index == published + kMidiParameterCount)
        {
            info.id = kProgramParameterId;
            copyToString16(info.title, 128, "Program");
            copyToString16(info.shortTitle, 128, "PRG");
            // In VST 3 the step count is the number of values less one, so 127 stands for the 128
            // programs that getProgramListInfo announces.
            info.stepCount = 127;
            info.defaultNormalizedValue = 0.0;
            info.unitId = kRootUnitId;
            info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange;
            return kResultOk;
        }
        if (index >= published)
        {
            // Offset 18 in the MIDI block gives k = 1 and c = 2, which is pitch bend on the third
            // channel, titled "PitchBend (CH 3)".
            const int k = (index - published) / 16;
            const int c = (index - published) % 16;
            const MidiParameterKind& kind = kMidiParameterKinds[k];
            char title[64];
            QZ_STD::snprintf(title, sizeof(title), kind.title, c + 1);
            // The list runs kind by kind, but identifiers run channel by channel. This formula
            // must stay the same as the one in getMidiControllerAssignment, or the host would be
            // pointed at a parameter it has not been told about.
            info.id = kMidiParameterBase + static_cast<ParamID>(c * kMidiControllersPerChannel + kind.controller);
            copyToString16(info.title, 128, title);
            copyToString16(info.shortTitle, 128, kind.shortTitle);
            info.stepCount = 127;
            // One default serves all 16 channels of a kind; takeDeclaredDefaults reads it from
            // channel 0.
            info.defaultNormalizedValue = midiDefaults[midiSlot(kind.controller)];
            info.unitId = kRootUnitId;
            // Performance controllers, not sound settings: hidden from automation and from
            // the state, reached through IMidiMapping only.
            info.flags = ParameterInfo::kIsHidden;
            return kResultOk;
        }
        const QZ_ParameterInfo* record = audioMan->getParameterInfo(index, true);
        if (!record)
            return kInvalidArgument;
        const ZavoParameter parameter(*record);
        // The host's identifier is the published index, not the engine's own ParamID. Calls that
        // come back with an identifier go through findZavoParameterRecord to reach the record and
        // its ParamID.
        info.id = static_cast<ParamID>(record->publishedIndex);
        copyTitle(info.title, record->name, sizeof(record->name));
        copyTitle(info.shortTitle, record->shortName, sizeof(record->shortName));
        // Only the automation flag is taken over from the wrapper; its other flags are dropped,
        // and the bypass flag is decided below.
        info.flags = parameter.getInfo().flags & ParameterInfo::kCanAutomate;
        // The default is the value captured by takeDeclaredDefaults. An index beyond that snapshot
        // falls back to the wrapper's own default.
        info.defaultNormalizedValue = static_cast<std::size_t>(index) < publishedDefaults.size()
                                          ? publishedDefaults[static_cast<std::size_t>(index)]
                                          : parameter.getInfo().defaultNormalizedValue;
        // Unit 0 is the root, so module 0 belongs to unit 1. getUnitInfo relies on the same shift.
        info.unitId = record->moduleIndex + 1;
        info.stepCount = 0;
        // A bypass parameter is recognised by its long or short name alone, in any letter case.
        // One step makes it a two-state switch for the host.
        if (equalsIgnoreCase(record->name, sizeof(record->name), "Bypass") ||
            equalsIgnoreCase(record->shortName, sizeof(record->shortName), "Bypass"))
        {
            info.flags |= ParameterInfo::kIsBypass;
            info.stepCount = 1;
        }
        return kResultOk;
    });
}

// Program and MIDI values show as whole numbers. An integer parameter with named values shows the
// name, and everything else, including an integer value without a matching name, gets the
// wrapper's numeric text.
tresult QZ_VST3_Processor::getParamStringByValue(ParamID id, ParamValue normalized, String128 string)
{
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::getParamStringByValue", kInternalError, [&]() -> tresult {
        if (!string || !checkNormalized(normalized))
            return kInvalidArgument;
        if (id == kProgramParameterId || isMidiId(id))
        {
            char text[16];
            QZ_STD::snprintf(text, sizeof(text), "%d", toMidiValue(normalized));
            copyToString16(string, 128, text);
            return kResultOk;
        }
        const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id);
        if (!record)
            return kInvalidArgument;
        if (record->baseType() == k_integer)
        {
            const char (*names)[32] = nullptr;
            const int count = audioMan->getNumValueStrings(record->ParamID, &names, false);
            if (count > 0 && names)
            {
                // Names are counted from the range's lower end, not from zero. With a range of 1
                // to 4 and a normalised 0.5, plain is 2.5 and the offset 1.5, so the entry used is
                // names[1].
                const float plain = record->minValue + static_cast<float>(normalized) * (record->maxValue - record->minValue);
                // Checked as a float: a wide range would not fit an int.
                const float offset = plain - record->minValue;
                // An offset at or past the number of names, or one that is NaN, fails this test
                // and falls through to the numeric text.
                if (offset >= 0.0f && offset < static_cast<float>(count))
                {
                    const int i = static_cast<int>(offset);
                    // A name may fill its whole entry without a terminator.
                    char name[32];
                    std::memcpy(name, names[i], 31);
                    name[31] = 0;
                    copyToString16(string, 128, name);
                    return kResultOk;
                }
            }
        }
        ZavoParameter(*record).toString(normalized, string);
        return kResultOk;
    });
}

// The output is written only on success. Program and MIDI texts are read as integers and clamped,
// so "200" gives 1.0; other texts are parsed as numbers and mapped into the parameter's own range.
tresult QZ_VST3_Processor::getParamValueByString(ParamID id, TChar* string, ParamValue& normalized)
{
    return QZ_STD::guarded("QZ_VST3_Processor::getParamValueByString", kInternalError, [&]() -> tresult {
        if (!string)
            return kInvalidArgument;
        if (id == kProgramParameterId || isMidiId(id))
        {
            long long value = 0;
            if (!parseInteger(string, value))
                return kInvalidArgument;
            normalized = midiNormalized(static_cast<double>(value));
            return kResultOk;
        }
        const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id);
        if (!record)
            return kInvalidArgument;
        // Typed text: a NaN is refused, any other number lands in the parameter's range.
        double plain = 0.0;
        if (!ZavoParameter::parseNumber(string, plain))
            return kResultFalse;
        if (std::isnan(plain))
            return kInvalidArgument;
        normalized = ZavoParameter(*record).toNormalized(plain);
        return kResultOk;
    });
}

// Program values stay fractional, so 0.5 gives 63.5, while MIDI values are rounded to the nearest
// step, so 0.5 gives 64. An unknown identifier or a refused value gives 0.
ParamValue QZ_VST3_Processor::normalizedParamToPlain(ParamID id, ParamValue normalized)
{
    return QZ_STD::guarded("QZ_VST3_Processor::normalizedParamToPlain", 0.0, [&]() -> ParamValue {
        if (!checkNormalized(normalized))
            return 0.0;
        if (id == kProgramParameterId)
            return normalized * 127.0 < 127.0 ? normalized * 127.0 : 127.0;
        if (isMidiId(id))
            return std::floor(normalized * 127.0 + 0.5);
        if (const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id))
            return linearPlain(*record, static_cast<float>(normalized));
        return 0.0;
    });
}

ParamValue QZ_VST3_Processor::plainParamToNormalized(ParamID id, ParamValue plain)
{
    return QZ_STD::guarded("QZ_VST3_Processor::plainParamToNormalized", 0.0, [&]() -> ParamValue {
        // Checked before any conversion, because the clamp in midiNormalized would let a NaN
        // through to the host.
        if (std::isnan(plain))
            return 0.0;
        if (id == kProgramParameterId || isMidiId(id))
            return midiNormalized(plain);
        if (const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id))
            return ZavoParameter(*record).toNormalized(plain);
        return 0.0;
    });
}

// Modulation wheel (1) and pitch bend (129) may be backed by an engine parameter. The engine's
// value is then returned for every channel alike; without such a parameter, the value stored for
// this channel is used.
ParamValue QZ_VST3_Processor::getMidiParameter(int channel, int controller)
{
    const int index = controller == 1 ? modWheelIndex : controller == 129 ? pitchBendIndex : -1;
    const QZ_ParameterInfo* record = (index >= 0 && audioMan) ? audioMan->getParameterInfo(index, false) : nullptr;
    if (!record)
        return midiValues[midiSlot(controller)][channel].load(std::memory_order_relaxed);
    return linearNormalized(*record, engineValue(index));
}

// Needs an existing engine, since audioMan is used without a check. The mod wheel and pitch bend
// indices must be settled beforehand too, because getMidiParameter reads through them.
void QZ_VST3_Processor::takeDeclaredDefaults()
{
    // Hosts restore declared defaults: they must be the values this instance starts with.
    for (auto& kind : midiValues)
        for (auto& value : kind)
            value.store(0.0);
    for (auto& value : midiValues[midiSlot(kPitchBend)])
        value.store(0.5); // the bend's centre
    // Comes after the stored values are reset, because getMidiParameter returns those for any kind
    // that no engine parameter backs.
    for (const MidiParameterKind& kind : kMidiParameterKinds)
        midiDefaults[midiSlot(kind.controller)] = getMidiParameter(0, kind.controller);
    const int published = audioMan->getNumParameters(true);
    // Filled with zeros first, so a published index without a record still has an entry and later
    // entries keep their positions.
    publishedDefaults.assign(static_cast<std::size_t>(std::max(0, published)), 0.0);
    for (int i = 0; i < published; ++i)
        if (const QZ_ParameterInfo* record = audioMan->getParameterInfo(i, true))
            publishedDefaults[static_cast<std::size_t>(i)] =
                linearNormalized(*record, audioMan->getParameterValue(record->ParamID, false));
}

ParamValue QZ_VST3_Processor::getParamNormalized(ParamID id)
{
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::getParamNormalized", 0.0, [&]() -> ParamValue {
        // The program number is kept as an integer, and dividing by 127 turns it into the host's
        // value: program 64 reads as about 0.504.
        if (id == kProgramParameterId)
            return currentProgram.load(std::memory_order_relaxed) / 127.0;
        int channel = 0;
        int controller = 0;
        if (isMidiId(id))
            return splitMidiId(id, channel, controller) ? getMidiParameter(channel, controller) : 0.0;
        if (const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id))
            return linearNormalized(*record, engineValue(record->ParamID));
        return 0.0;
    });
}

// Entry i belongs to published index i, and an index without a record keeps 0. The vector takes
// the current parameter count, which lets hostValuesDiffer notice when that count changes.
void QZ_VST3_Processor::readHostValues(std::vector<float>& values)
{
    const int published = audioMan ? audioMan->getNumParameters(true) : 0;
    values.assign(static_cast<std::size_t>(std::max(0, published)), 0.0f);
    for (int i = 0; i < published; ++i)
        if (const QZ_ParameterInfo* record = audioMan->getParameterInfo(i, true))
            values[static_cast<std::size_t>(i)] = linearNormalized(*record, engineValue(record->ParamID));
}

// Compares an earlier snapshot from readHostValues with the values as they are now.
bool QZ_VST3_Processor::hostValuesDiffer(const std::vector<float>& before)
{
    std::vector<float> now;
    readHostValues(now);
    return hostValuesDiffer(before, now);
}

bool QZ_VST3_Processor::hostValuesDiffer(const std::vector<float>& before, const std::vector<float>& now)
{
    // A value the host wrote back as it read it may come back a rounding step away.
    constexpr float kUnseen = 1e-5f;
    // A changed parameter count is a difference in itself, and it must be ruled out before the
    // loop uses one index for both vectors.
    if (now.size() != before.size())
        return true;
    // The test is a negated "within tolerance", so a NaN on either side counts as a difference. A
    // step from 0.5 to 0.500001 goes unseen; one from 0.5 to 0.5001 does not.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!(std::fabs(now[i] - before[i]) <= kUnseen))
            return true;
    return false;
}

tresult QZ_VST3_Processor::setParamNormalized(ParamID id, ParamValue value)
{
    QZ_ThreadCheck::assertUiThread();
    const HostCallEnd hostCall(*this);
    return QZ_STD::guarded("QZ_VST3_Processor::setParamNormalized", kInternalError, [&]() -> tresult {
        if (!audioMan)
            return kNotInitialized;
        if (!checkNormalized(value))
            return kInvalidArgument;
        // The bypass identifier is refused here although applyNormalized can handle it. So is any
        // identifier without a hand-off slot, since queueForBlock would have no place for it.
        if (id == kBypassParameterId || handOffSlot(id) < 0)
        {
            QZ_STD::trace("VST3 got bad parameter %d", static_cast<int>(id));
            return kInvalidArgument;
        }
        if (!active.load(std::memory_order_acquire))
        {
            // Nothing renders: the value reaches the engine at once.
            {
                // Older queued changes are applied first under the same lock; left in the queue,
                // they could later overwrite the value being set now.
                boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
                const QZ_ThreadCheck::AudioScope audioThread; // the engine is locked: this thread renders for it
                applyQueuedChanges();
                applyNormalized(id, value);
            }
            // Called after the inner scope has ended, so the engine's process lock taken above is
            // already released.
            audioMan->startWantedWorkers();
            return kResultOk;
        }
        // The audio thread applies it before its next block; until then it reads back as set.
        // Flagged before shown: a block's publication that sees the value sees its flag too.
        queueForBlock(id, value);
        showValue(id, value);
        return kResultOk;
    });
}

// Carries one value to its target: program, bypass, MIDI controller or engine parameter.
// setParamNormalized calls it with the engine's process lock held. An identifier that matches none
// of these is ignored.
void QZ_VST3_Processor::applyNormalized(ParamID id, ParamValue value)
{
    int channel = 0;
    int controller = 0;
    if (id == kProgramParameterId)
    {
        // As a block's own program change asks (a deferred one arrives here).
        if (setProgram(value))
            requestRestart(kParamValuesChanged | kParamTitlesChanged);
    }
    else if (id == kBypassParameterId)
        audioMan->setBypass(value > 0.5);
    else if (splitMidiId(id, channel, controller))
    {
        // The last argument is 0 because the value does not come with a position inside a block.
        // Only a true result makes the host read the parameter titles again.
        if (setMidiParameter(channel, controller, value, 0))
            requestRestart(kParamTitlesChanged);
    }
    else if (const QZ_ParameterInfo* record = findZavoParameterRecord(audioMan, id))
    {
        // The record turns the host's identifier into the engine's ParamID, and the value is
        // scaled to the range first: 0.25 in a range of 20 to 120 is set as 45.
        audioMan->setParameterValue(record->ParamID, linearPlain(*record, static_cast<float>(value)), false);
        // A value the host set is not reported back to it; one the engine set still is.
        if (paraMan)
            paraMan->acknowledgeChange(record->ParamID);
        flagViewChange(record->ParamID);
        shownValues.taken(record->ParamID);
    }
}

tresult QZ_VST3_Processor::setComponentHandler(IComponentHandler* handler)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::setComponentHandler", kInternalError, [&]() -> tresult {
        // The handler is called only while this reference holds it: COM lets the host drop its own.
        if (handler != componentHandler)
        {
            // The new handler is referenced before the old one is released, and a null handler
            // simply clears the member. Setting the same handler again leaves the reference count
            // alone.
            if (handler)
                handler->addRef();
            releaseComponentHandler();
            componentHandler = handler;
        }
        joinHostRunLoop();
        return kResultOk;
    });
}

IPlugView* QZ_VST3_Processor::createView(FIDString name)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::createView", nullptr, [&]() -> IPlugView* {
        // Both spellings of the editor's name are accepted; any other view type gets null, which
        // tells the host there is no such view.
        if (!name || (std::strcmp(name, "editor") != 0 && std::strcmp(name, "Editor") != 0))
            return nullptr;
        // One editor per instance: the same view in a second window would take the first's
        // editor away. Another comes once the host has released this one.
        if (view)
        {
            QZ_STD::trace("VST3 createView: the instance's view is still in use, no other");
            return nullptr;
        }
        // The member holds the same pointer the host receives, and no reference is added for it
        // here. It has to be cleared when the view goes away, or createView would go on refusing.
        view = new QZ_VST3_ViewInterface(this);
        return view;
    });
}

// --- MIDI mapping -----------------------------------------------------------------------------

tresult QZ_VST3_Processor::getMidiControllerAssignment(int32, int16 channel, CtrlNumber controller, ParamID& id)
{
    return QZ_STD::guarded("QZ_VST3_Processor::getMidiControllerAssignment", kInternalError, [&]() -> tresult {
        if (channel < 0 || channel > 15 || controller < 0)
            return kResultFalse;
        // These are the seven controllers of kMidiParameterKinds; a kind added there needs a case
        // here. As they return at once, an assignment in the preferences cannot redirect them.
        switch (controller)
        {
        case kCtrlBankSelectMSB:
        case kCtrlModWheel:
        case kCtrlBreath:
        case kCtrlExpression:
        case kCtrlSustainOnOff:
        case kAfterTouch:
        case kPitchBend:
            id = kMidiParameterBase + static_cast<ParamID>(channel * kMidiControllersPerChannel + controller);
            return kResultTrue;
        default:
            break;
        }
        QZ_InstanceRec* instance = audioMan ? audioMan->getInstanceRecord() : nullptr;
        MidiAssignMap* map = (instance && instance->preferences) ? instance->preferences->getMidiAssignMap() : nullptr;
        if (!map)
            return kResultFalse;
        int parameter = -1;
        {
            // The found entry belongs to the map, so its parameter index is copied out while the
            // map's mutex is held. The engine lookup below runs after the mutex is released.
            boost::mutex::scoped_lock lock(map->getMutex());
            // The host counts channels from 0, the map from 1.
            if (const QZ_MidiAssign* assign = map->findAssign(channel + 1, controller))
                parameter = assign->paramIndex;
        }
        // The assignment stores an engine index, whereas the host knows only published ones. A
        // parameter with a negative published index is therefore reported as not assigned.
        const QZ_ParameterInfo* record = parameter >= 0 ? audioMan->getParameterInfo(parameter, false) : nullptr;
        if (!record || record->publishedIndex < 0)
            return kResultFalse;
        id = static_cast<ParamID>(record->publishedIndex);
        return kResultTrue;
    });
}

// --- units and programs -------------------------------------------------------------------------

int32 QZ_VST3_Processor::getUnitCount()
{
    return QZ_STD::guarded("QZ_VST3_Processor::getUnitCount", 1, [&]() -> int32 {
        return audioMan ? audioMan->getNumModules() + 1 : 1;
    });
}

tresult QZ_VST3_Processor::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    return QZ_STD::guarded("QZ_VST3_Processor::getUnitInfo", kInternalError, [&]() -> tresult {
        if (unitIndex == 0)
        {
            info.id = kRootUnitId;
            info.parentUnitId = kNoParentUnitId;
            // Ties the root unit to program list 0, the only list getProgramListInfo describes.
            // Module units have no list.
            info.programListId = 0;
            copyToString16(info.name, 128, "Root");
            return kResultOk;
        }
        const QZ_ModuleRecord* module = (audioMan && unitIndex > 0) ? audioMan->getModuleInfo(unitIndex - 1) : nullptr;
        if (!module)
            return kInvalidArgument;
        // The unit's identifier equals its index, so unit n stands for module n - 1, matching the
        // unitId that getParameterInfo hands out.
        info.id = unitIndex;
        info.parentUnitId = kRootUnitId;
        info.programListId = kNoProgramListId;
        copyTitle(info.name, module->longName, sizeof(module->longName));
        return kResultOk;
    });
}

int32 QZ_VST3_Processor::getProgramListCount()
{
    return 1;
}

tresult QZ_VST3_Processor::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (listIndex != 0)
        return kInvalidArgument;
    info.id = 0;
    info.programCount = 128;
    copyToString16(info.name, 128, "program");
    return kResultOk;
}

// Looks for the program's name in the current bank and falls back to a numbered one, so index 5
// without an entry reads "Program 5".
tresult QZ_VST3_Processor::getProgramName(ProgramListID, int32 programIndex, String128 name)
{
    return QZ_STD::guarded("QZ_VST3_Processor::getProgramName", kInternalError, [&]() -> tresult {
        if (!name)
            return kInvalidArgument;
        QZ_InstanceRec* instance = audioMan ? audioMan->getInstanceRecord() : nullptr;
        if (instance)
        {
            // Program lists are replaced only while no program change runs.
            auto& running = QZ_MidiPrograms::programChangesRunning();
            // Raised before the list is loaded: the other way round, the list could be replaced
            // between the load and the search. Each way out of this block must lower the counter
            // again.
            running.fetch_add(1);
            const QZ_MidiProgramList* list = instance->midiPrograms.load();
            const char* found = nullptr;
            // The audio thread may select another bank meanwhile: one bank for the whole search.
            const int bank = audioMan->getCurrentMidiBank();
            if (list)
                for (const QZ_MidiProgram& program : *list)
                    if (program.bank == bank && program.program == programIndex)
                    {
                        found = program.name;
                        break;
                    }
            if (found)
            {
                char text[64];
                // The name lies inside the list, so it is copied to the stack before the counter
                // drops; after that the list may be replaced.
                QZ_STD::Strncpy(text, found, sizeof(text));
                running.fetch_sub(1);
                copyToString16(name, 128, text);
                return kResultOk;
            }
            running.fetch_sub(1);
        }
        char text[32];
        QZ_STD::snprintf(text, sizeof(text), "Program %d", programIndex);
        copyToString16(name, 128, text);
        return kResultOk;
    });
}

tresult QZ_VST3_Processor::getProgramInfo(ProgramListID, int32, FIDString, String128)
{
    return kNotImplemented;
}

tresult QZ_VST3_Processor::hasProgramPitchNames(ProgramListID, int32)
{
    return kNotImplemented;
}

tresult QZ_VST3_Processor::getProgramPitchName(ProgramListID, int32, int16, String128)
{
    return kNotImplemented;
}

UnitID QZ_VST3_Processor::getSelectedUnit()
{
    return kRootUnitId;
}

// Accepts only the root, in keeping with getSelectedUnit, which always reports the root.
tresult QZ_VST3_Processor::selectUnit(UnitID unitId)
{
    return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

// Every bus is assigned to the root unit, whatever its type, direction, index or channel.
tresult QZ_VST3_Processor::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId)
{
    unitId = kRootUnitId;
    return kResultOk;
}

tresult QZ_VST3_Processor::setUnitProgramData(int32, int32, IBStream*)
{
    return kNotImplemented;
}
