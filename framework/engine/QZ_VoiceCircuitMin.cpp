// The voice circuit: its voice sections and parameters, voice modes, events and voice memory.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "note_scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Records = QZ_VoiceCircuitRecords;

namespace
{
constexpr int kRenderExtraFloats = 544; // 32 modulation buffers of 16 floats and 32 table entries

// Rounds up to the next multiple of 16: 1 gives 16, 16 stays 16, 17 gives 32. The data sizes below
// and voiceRecords() rely on the same rounding.
std::size_t align16(std::size_t bytes)
{
    return (bytes + 15) & ~std::size_t{15};
}

// Local indexes of the voice section.
enum SectionIndex
{
    // These indexes count from the start of the voice section, not from port 0. They have to match
    // the order of the fields array in getParameterValuePointer: kPriority = 23 is the entry that
    // points at notePriority.
    kVoices = 0,
    kVoicing = 1,
    kMode = 2,
    kPortaMode = 3,
    kFineTune = 14,
    kPriority = 23,
    kMultiCore = 24,
    kContinuousEnv = 25,
    kArpSync = 29,
    kArpOrder = 30,
    kArpLoop = 31,
    // From here on the section repeats one group of kStepTemplates rows per arpeggiator step. The
    // step arithmetic subtracts this value after testing against Records::kDefaultRows, so the two
    // have to agree.
    kFirstStep = 36,
};

struct ModOutput
{
    const char* name;
    std::int32_t flags;
};
// The position in the table is the output number that getModOutputInfo is asked for, so entries
// must not be reordered. Entry 7 is reported as "Constant" when the reduced section was chosen.
constexpr ModOutput kModOutputs[9] = {
    {"Gate", 0x410000}, {"Velocity", 0x30000},  {"Pressure", 0x40000}, {"KeyFollow", 0x20001}, {"KeyFollow2", 0x1},
    {"Alternate", 0x1}, {"Random", 0xa0000},    {"StackVoice", 0x1},   {"ArpModulator", 0xa0001},
};

struct ModeName
{
    const char* name;
    int mode;
};
// Maps custom mode names to VoiceMode values. The comparison is case-sensitive and stops at the
// first match, which is why both "Poly" and "poly" are listed; a name missing here selects no new
// mode.
constexpr ModeName kModeNames[] = {{"Poly", 0},        {"poly", 0}, {"mono", 1},   {"legato", 2},
                                   {"arpeggiator", 3}, {"duo", 4},  {"unison", 5}, {"poly2", 6}};
} // namespace

QZ_VoiceCircuitMin::QZ_VoiceCircuitMin(QZ_AudioMan* inManager, const char* inName, int inVoiceSlots,
                                       int inReserveBlocks, int channels, int extraChannels)
    : QZ_CircuitObject(inManager, inName, channels, extraChannels)
{
    // The removal has to come before the count is taken: keptCircuitParameters becomes the first
    // port of the voice section, and sectionIndex subtracts it from each port it is given.
    removeOwnParameters();
    keptCircuitParameters = numParameters;
    sectionParameterCount = Records::kDefaultSection;
    update(0x60004, keptCircuitParameters + sectionParameterCount, channels, 9, 9);
    // The worker arrays have room for 16 slots.
    voiceSlots = std::clamp(inVoiceSlots, 1, kMaxVoiceSlots);
    setVoiceCountOfCircuit(voiceSlots);
    reserveBlocks = std::max(1, inReserveBlocks);
    scheduler = std::make_unique<note_scheduler>();
    // Each circuit builds its own copies because setVoiceModeNames changes the Mode maximum in
    // them; a shared table would carry one circuit's names over to another.
    Records::buildFull(fullRecords);
    Records::buildDefault(defaultRecords);
    Records::buildStep(0, 1, stepScratch);

    // Work channels, buffers and table, then the job's own crossfade rows (one per channel a
    // child may have); 1024 floats for the product.
    renderStride = ((channels + extraChannels) * 64 + kRenderExtraFloats + channels * 64 + 255) & ~255;
    // The areas come with the workers (startWantedWorkers): only they and their shares use them.
    // Each voice after the first of a pair or group the audio thread renders side by side has
    // its own, written whole here, off the audio thread.
    const std::size_t lockstepBytes = kLockstepAreas * static_cast<std::size_t>(renderStride) * 4 + 256;
    // The stride is a multiple of 256 floats: 2 channels and no extra ones need 128 + 544 + 128 =
    // 800, rounded to 1024. Three areas then take 12288 bytes, plus 256 to spare for aligning the
    // start.
    lockstepAllocation = QZ_ALLOC(lockstepBytes);
    std::memset(lockstepAllocation, 0, lockstepBytes);
    // Moves the start up to a 256-byte boundary, by 255 bytes at most, which the spare 256 cover.
    // The unmoved pointer is kept because that is the one to hand to QZ_FREE.
    lockstepBuffer =
        reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(lockstepAllocation) + 255) & ~std::uintptr_t{255});
    lockstep = std::make_unique<Lockstep[]>(kLockstepAreas);
    ownCall = std::make_unique<VoiceCall>();
}

void QZ_VoiceCircuitMin::allocateRenderAreas()
{
    // A repeated call keeps the existing areas, so pointers handed out by getRenderArea stay
    // valid.
    if (renderAllocation)
        return;
    // Four areas a slot: a worker's two, the one the audio thread renders its share into, and
    // the one of the second voices of the worker's pairs. Written whole here, off the audio
    // thread, so no page of them first faults on it.
    const std::size_t bytes = 4 * static_cast<std::size_t>(voiceSlots) * static_cast<std::size_t>(renderStride) * 4 + 256;
    // In the size, the first 4 counts areas per slot and the last 4 is the bytes of a float. With
    // 16 slots and a stride of 1024 floats that makes 262144 bytes, plus 256 for alignment.
    renderAllocation = QZ_ALLOC(bytes);
    std::memset(renderAllocation, 0, bytes);
    renderBuffer = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(renderAllocation) + 255) & ~std::uintptr_t{255});
}

QZ_VoiceCircuitMin::~QZ_VoiceCircuitMin()
{
    // The workers have to be stopped before anything is freed, since their jobs render into the
    // areas released below.
    stopWorkers();
    if (renderAllocation)
        QZ_FREE(renderAllocation);
    if (lockstepAllocation)
        QZ_FREE(lockstepAllocation);
}

// Switches to the long section. The children's switch ports lie directly behind the section, so
// numSwitches goes into the new total and firstSwitchPort() moves with sectionParameterCount.
void QZ_VoiceCircuitMin::useFullVoiceSection()
{
    // The flag reaches beyond the records: with it, arpeggiator mode runs through processMono
    // instead of processArp, and handleVoiceEvent no longer ignores that mode.
    fullSection = true;
    sectionParameterCount = Records::kFullRows;
    update(0x20004, keptCircuitParameters + sectionParameterCount + numSwitches, numChannels, 8, 8);
}

void QZ_VoiceCircuitMin::useReducedVoiceSection(bool apply)
{
    reducedSection = true;
    // With apply false the parameters stay as they are; only the flag is set, which renames
    // modulation output 7.
    if (!apply)
        return;
    sectionParameterCount = Records::kReducedSection;
    update(0x20004, keptCircuitParameters + sectionParameterCount + numSwitches, numChannels, 5, 5);
}

void QZ_VoiceCircuitMin::useMinimalVoiceSection()
{
    // Has as many rows as the reduced section, but this flag swaps in another Mode record and
    // another list of mode names.
    minimalSection = true;
    sectionParameterCount = Records::kReducedSection;
    update(0x20004, keptCircuitParameters + sectionParameterCount + numSwitches, numChannels, 4, 4);
}

void QZ_VoiceCircuitMin::setVoiceModeNames(const char (*names)[32], int count)
{
    // Only the pointer is kept, so the caller's array must outlive the circuit or the next call
    // here. A count of 0 or less returns to the built-in names.
    voiceModeNames = count > 0 ? names : nullptr;
    voiceModeNameCount = voiceModeNames ? count : 0;
    // The Mode records offer exactly the custom names.
    fullRecords[kMode].maxValue = voiceModeNames ? static_cast<float>(count - 1) : 3.0f;
    // The maximum is the last valid index, not the count: three custom names give 2, and the
    // built-in default list gives 4 for modes 0 to 4.
    defaultRecords[kMode].maxValue = voiceModeNames ? static_cast<float>(count - 1) : 4.0f;
}

// The table is neither copied nor passed on at once: the voices' globals receive it at the next
// prepare() that runs to its end, so it must stay alive from here on.
void QZ_VoiceCircuitMin::setGlideSpreadTable(float* table, int count)
{
    glideSpreadTable = table;
    glideSpreadCount = count;
}

void QZ_VoiceCircuitMin::addChild(QZ_Tree* node)
{
    auto* child = dynamic_cast<QZ_AudioObject*>(node);
    // A child with more channels than the circuit is traced and not attached. A node that is no
    // audio object skips the test and goes to the base class.
    if (child && child->getNumChannels() > numChannels)
    {
        QZ_STD::trace("CIRCUIT ERROR: AudioObject %s needs more Channels than available!", child->typeName());
        return;
    }
    QZ_CircuitObject::addChild(node);
}

// This sum and voiceRecords() describe the same layout: circuit header, voice block rounded up to
// 16, 16 bytes per reserve block, then one record per slot. A change to one needs the same change
// in the other, or the records overlap other data.
int QZ_VoiceCircuitMin::getVoiceDataSize()
{
    return static_cast<int>(sizeof(QZ_CircuitVoiceHeader) + align16(sizeof(QZ_VoiceCircuitVoiceBlock)) +
                            16 * static_cast<std::size_t>(reserveBlocks) +
                            static_cast<std::size_t>(voiceSlots) * sizeof(QZ_VoiceRecord));
}

int QZ_VoiceCircuitMin::getGlobalDataSize()
{
    return QZ_CircuitObject::getGlobalDataSize() + static_cast<int>(align16(sizeof(QZ_VoiceCircuitGlobals)));
}

int QZ_VoiceCircuitMin::sectionIndex(int port) const
{
    // With 4 kept circuit parameters, port 4 is index 0 and port 3 gives -1. Callers pass -1 ports
    // on to the base class, which covers the switch ports behind the section too.
    const int i = port - keptCircuitParameters;
    return (i >= 0 && i < sectionParameterCount) ? i : -1;
}

QZ_ParameterInfo* QZ_VoiceCircuitMin::getParameterInfo(int port)
{
    const int i = sectionIndex(port);
    if (i < 0)
        return QZ_CircuitObject::getParameterInfo(port);
    // The replacement records are tested first, so they win over both the full and the default
    // tables. Their const is cast away only to fit the return type: a caller must not write
    // through the pointer.
    if (i == kVoices && explicitVoiceCounts)
        return const_cast<QZ_ParameterInfo*>(&Records::alternateVoices());
    if (minimalSection && i == kMode)
        return const_cast<QZ_ParameterInfo*>(&Records::alternateMode());
    if (alternateContinuousEnv && i == kContinuousEnv)
        return const_cast<QZ_ParameterInfo*>(&Records::alternateContinuousEnv());
    if (fullSection)
        return &fullRecords[i];
    if (i < Records::kDefaultRows)
        return &defaultRecords[i];
    // With six templates a step, i = 43 gives 7: template 1 (transpose) of step number 2, as the
    // numbers passed to buildStep count from 1.
    const int step = i - kFirstStep;
    Records::buildStep(step % Records::kStepTemplates, step / Records::kStepTemplates + 1, stepScratch);
    return &stepScratch;
}

int QZ_VoiceCircuitMin::getValueStrings(int port, const char (**names)[32])
{
    const int i = sectionIndex(port);
    if (i < 0)
        return QZ_CircuitObject::getValueStrings(port, names);
    Records::ValueNames list{nullptr, 0};
    switch (i)
    {
    case kVoices: list = explicitVoiceCounts ? Records::explicitVoiceCounts() : Records::voiceCounts(); break;
    case kMode:
        // Custom names come before any section's own list, in line with setVoiceModeNames, which
        // sets the Mode range to their count.
        if (voiceModeNames)
            list = {voiceModeNames, voiceModeNameCount};
        else if (minimalSection)
            list = Records::modesMinimal();
        else if (fullSection)
            list = Records::modesFull();
        else
            list = Records::modesDefault();
        break;
    case kPortaMode: list = Records::glideModes(); break;
    case kPriority: list = Records::priorities(); break;
    case kArpSync: list = Records::arpSync(); break;
    case kArpOrder: list = Records::arpOrder(); break;
    case kArpLoop: list = Records::arpLoop(); break;
    default:
        if (i >= kFirstStep)
        {
            // Only two of a step's rows have text values. Template numbers 1 and 4 follow the
            // order of stepFields in getParameterValuePointer, transpose and stepControl.
            const int k = (i - kFirstStep) % Records::kStepTemplates;
            if (k == 1)
                list = Records::arpTranspose();
            else if (k == 4)
                list = Records::arpStepControl();
        }
        break;
    }
    // A port without texts returns 0 and leaves *names untouched, so the caller has to look at the
    // count before using the pointer.
    if (!list.names)
        return 0;
    *names = list.names;
    return list.count;
}

void* QZ_VoiceCircuitMin::getParameterValuePointer(int port)
{
    const int i = sectionIndex(port);
    if (i < 0)
        return QZ_CircuitObject::getParameterValuePointer(port);
    QZ_VoiceCircuitGlobals* g = globals();
    if (!g)
        return nullptr;
    // Entry n is the storage of section index n, so the order is fixed by the records and not by
    // the struct. Inserting a parameter means changing the records, this list and SectionIndex
    // together.
    void* fields[Records::kDefaultRows] = {
        &g->voices,        &g->voiceStack,    &g->mode,          &g->glideMode,    &g->glide,
        &g->glide2,        &g->portaRange,    &g->pitchBendUp,   &g->pitchBendDown, &g->drift,
        &g->tuningMode,    g->tuningName,     g->tuningTable,    &g->transpose,    &g->fineTuneCents,
        &g->voiceOffset[0], &g->voiceOffset[1], &g->voiceOffset[2], &g->voiceOffset[3], &g->voiceOffset[4],
        &g->voiceOffset[5], &g->voiceOffset[6], &g->voiceOffset[7], &g->notePriority, &g->multiCore,
        &g->continuousEnv, &g->remoteNote,    &g->remoteVel,     g->keyPressed,    &g->arpGlobals[0],
        &g->arpGlobals[1], &g->arpGlobals[2], &g->arpGlobals[3], &g->arpGlobals[4], &g->arpGlobals[5],
        &g->arpRunning,
    };
    if (i < Records::kDefaultRows)
        return fields[i];
    const int step = (i - kFirstStep) / Records::kStepTemplates;
    // Index 43 lands on arpSteps[1], counted from 0 here. The step rows must not outnumber the 16
    // entries of arpSteps.
    QZ_ArpStep& s = g->arpSteps[step];
    void* stepFields[Records::kStepTemplates] = {&s.gate, &s.transpose, &s.voices, &s.duration, &s.stepControl, &s.stepMod};
    return stepFields[(i - kFirstStep) % Records::kStepTemplates];
}

void QZ_VoiceCircuitMin::parameterChanged(const int* port, float* value, float* rate)
{
    const int i = sectionIndex(*port);
    if (i < 0)
    {
        QZ_CircuitObject::parameterChanged(port, value, rate);
        return;
    }
    // These five are the values recomputeVoiceMode compares. It reads them from the globals and
    // not from the value argument, so the new value has to be stored there before this call.
    if (i == kVoices || i == kVoicing || i == kMode || i == kPriority || i == kContinuousEnv)
        recomputeVoiceMode();
    else if (i == kMultiCore && value && *value >= 0.5f)
        wantWorkers();
}

void QZ_VoiceCircuitMin::recomputeVoiceMode()
{
    QZ_VoiceCircuitGlobals* g = globals();
    if (!g)
        return;
    // Sending an unchanged value again must end here: a pending mode change resets the scheduler
    // and closes the gates, which would cut notes that are playing.
    if (g->voices == lastVoices && g->voiceStack == lastStack && g->mode == lastMode &&
        g->notePriority == lastPriority && g->continuousEnv == lastContinuousEnv)
        return;
    lastVoices = g->voices;
    lastStack = g->voiceStack;
    lastMode = g->mode;
    lastPriority = g->notePriority;
    lastContinuousEnv = g->continuousEnv;

    if (voiceModeNames)
    {
        // With custom names the Mode value is only an index into them: names "poly" and "unison"
        // with mode 1 give effectiveMode 5. An index out of range or an unknown name keeps the
        // previous effectiveMode.
        if (g->mode >= 0 && g->mode < voiceModeNameCount)
            for (const ModeName& m : kModeNames)
                if (std::strncmp(voiceModeNames[g->mode], m.name, 32) == 0)
                {
                    g->effectiveMode = m.mode;
                    break;
                }
    }
    else
        g->effectiveMode = g->mode;
    if (g->voiceStack < 1)
        g->voiceStack = 1;
    // The scheduler and the voices belong to the audio thread: they follow at its next call.
    voiceModePending.store(true, std::memory_order_release);
}

namespace
{
struct SchedulerVoices
{
    int count; // 0: unchanged
    bool mono;
};
} // namespace

void QZ_VoiceCircuitMin::applyPendingVoiceMode()
{
    // A plain load first: the exchange locks the bus on every call.
    if (!voiceModePending.load(std::memory_order_relaxed) ||
        !voiceModePending.exchange(false, std::memory_order_acq_rel))
        return;
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    QZ_VoiceRecord* voices = voiceRecords();
    if (!g || !block || !voices)
        return;

    const int mode = g->effectiveMode;
    const int stack = std::max(1, g->voiceStack);
    SchedulerVoices target{0, false};
    if (mode == kPoly || mode == kPoly2)
    {
        // Voices 0, 1 and 2 stand for a quarter, half and all of the slots: 4, 8 or 16 of 16. The
        // result is then kept between 2 and voiceSlots.
        int h = explicitVoiceCounts ? Records::kExplicitVoiceCounts[std::clamp(g->voices, 0, 7)]
                                    : voiceSlots >> (2 - std::clamp(g->voices, 0, 2));
        h = std::max(h, 2);
        const int n = std::min(h, voiceSlots) / stack;
        // Stacked voices share the slots: 8 voices with a stack of 3 leave 2 notes, while a stack
        // of 8 leaves 1 and switches the scheduler to mono.
        target = n > 1 ? SchedulerVoices{n, false} : SchedulerVoices{1, true};
    }
    else if (mode == kMono || mode == kLegato)
        target = g->notePriority == 0 ? SchedulerVoices{1, true} : SchedulerVoices{voiceSlots, false};
    else if (mode == kArpeggiator || mode == kDuo)
    {
        if (fullSection || mode == kDuo)
            target = {voiceSlots, true};
        else
        {
            target = {16, false};
            block->arp.phase = 0.0f;
            block->arp.heldCount = 0;
            block->arp.notePosition = 0;
            block->arp.stepIndex = 0;
            block->arp.stepVoices = 0;
        }
    }
    // Unison sets no target, so the count stays 0 and the scheduler keeps the voices it had.
    if (target.count > 0)
        scheduler->setVoiceCount(target.count, target.mono);
    scheduler->reset();

    for (int v = 0; v < voiceSlots; ++v)
    {
        QZ_VoiceRecord& voice = voices[v];
        voice.gate = 0;
        if (voice.state == QZ_VoiceState::kSounding)
        {
            voice.state = QZ_VoiceState::kStopping;
            voice.fadeStep = 1.0f / 127.0f;
            voice.fadeCountdown = 31;
            if (state && state->firstVoiceEventReceiver)
                state->firstVoiceEventReceiver->dispatchVoiceEvent(v, kVoiceStop, 0.0f, 0.0f, state);
        }
    }
    // Besides starting the voices over, this marks the remote pair as a baseline, so the next
    // pollRemoteNote releases a held remote note and does not play the current pair again.
    prepare();
}

bool QZ_VoiceCircuitMin::isMonoMode()
{
    QZ_VoiceCircuitGlobals* g = globals();
    // Relies on the enum order: mono, legato, arpeggiator and duo are 1 to 4 without a gap.
    // Without memory this is false and isPolyMode true.
    return g && g->effectiveMode >= kMono && g->effectiveMode <= kDuo;
}

bool QZ_VoiceCircuitMin::isPolyMode()
{
    QZ_VoiceCircuitGlobals* g = globals();
    return !g || g->effectiveMode == kPoly || g->effectiveMode == kUnison || g->effectiveMode == kPoly2;
}

QZ_ProcessFunction QZ_VoiceCircuitMin::getProcessFunction(QZ_ProcessState* /*state*/)
{
    QZ_VoiceCircuitGlobals* g = globals();
    if (!g)
        return &QZ_VoiceCircuitMin::processPoly;
    const int mode = g->effectiveMode;
    if (mode == kMono || mode == kLegato)
        return g->notePriority == 0 ? &QZ_VoiceCircuitMin::processPoly : &QZ_VoiceCircuitMin::processMono;
    if (mode == kArpeggiator || mode == kDuo)
        return (fullSection || mode == kDuo) ? &QZ_VoiceCircuitMin::processMono : &QZ_VoiceCircuitMin::processArp;
    // The scheduler's voice count as the pending mode change will set it.
    int schedulerVoices = scheduler->voiceCount;
    if (mode == kPoly || mode == kPoly2)
    {
        // Repeats the voice arithmetic of applyPendingVoiceMode, because the scheduler may still
        // hold the old count when the function is chosen. The two have to change together, or the
        // process function will not fit the scheduler.
        int h = explicitVoiceCounts ? Records::kExplicitVoiceCounts[std::clamp(g->voices, 0, 7)]
                                    : voiceSlots >> (2 - std::clamp(g->voices, 0, 2));
        schedulerVoices = std::max(1, std::min(std::max(h, 2), voiceSlots) / std::max(1, g->voiceStack));
    }
    if (schedulerVoices > 1 || g->notePriority == 0)
        return &QZ_VoiceCircuitMin::processPoly;
    return &QZ_VoiceCircuitMin::processMono;
}

void QZ_VoiceCircuitMin::prepare()
{
    // Voices and scheduler start over: the remote pair now in place is no new click.
    remoteBaselinePending.store(true, std::memory_order_release);
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    QZ_VoiceRecord* voices = voiceRecords();
    if (!g || !block || !voices)
        return;
    // During a manager reset the records are only marked; scheduler, arpeggiator and voice states
    // stay as they are.
    if (manager && manager->isResetting())
    {
        for (int v = 0; v < voiceSlots; ++v)
            voices[v].resetMark = 1;
        return;
    }
    scheduler->reset();
    block->arp.phase = 0.0f;
    block->arp.heldCount = 0;
    block->arp.stepIndex = 0;
    block->alternateSign = 1.0f;
    for (int v = 0; v < voiceSlots; ++v)
    {
        voices[v].state = QZ_VoiceState::kFree;
        voices[v].nextVelocity = 0;
        voices[v].chunksTillNextEvent = INT_MAX;
        voices[v].gate = 0;
    }
    g->glideSpreadTable = glideSpreadTable;
    // A missing table forces the count to 0, so the pair in the globals never claims entries
    // behind a null pointer.
    g->glideSpreadCount = glideSpreadTable ? glideSpreadCount : 0;
}

void QZ_VoiceCircuitMin::memoryAssigned(QZ_ProcessState* inState)
{
    // The pointers fetched below are used without a null test, so the circuit's memory must be in
    // place once the base call returns.
    QZ_CircuitObject::memoryAssigned(inState);
    remoteBaselinePending.store(true, std::memory_order_release);
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    QZ_VoiceRecord* voices = voiceRecords();
    for (int v = 0; v < voiceSlots; ++v)
    {
        QZ_VoiceRecord& voice = voices[v];
        voice.state = QZ_VoiceState::kFree;
        voice.chunksTillNextEvent = INT_MAX;
        // 69 is the MIDI key of A4, a defined pitch for a voice that has not played yet.
        voice.pitch = voice.pitch2 = 69.0f;
        voice.velocity = 0.0f;
        voice.fadeCountdown = 0;
        voice.glideProgress = voice.glide2Progress = 0.0f;
        voice.glideStart = voice.glide2Start = 0.0f;
        voice.gateLevel = 0.0f;
        voice.fadeStep = 0.0f;
        voice.pressure = 0.0f;
        voice.nextKey = voice.nextKey2 = 0;
        voice.nextVelocity = 0;
    }
    std::memset(block->keyPressure, 0, sizeof block->keyPressure);
    for (int k = 0; k < 128; ++k)
        g->tuningTable[k] = static_cast<float>(k);
    g->scheduler = scheduler.get();
    scheduler->setVoiceCount(voiceSlots, false);
    scheduler->reset();
    g->firstModBuffer = firstModBuffer;
    g->voiceSlots = voiceSlots;
    QZ_AudioObject* child = firstChildObject();
    // Clears the low two bits so that the stride is a whole number of 4-byte values: 1030 becomes
    // 1028. Without a child it is 0.
    g->childVoiceStride = child ? (child->computeVoiceDataSize() & ~3) : 0;
}

void QZ_VoiceCircuitMin::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    if (output >= 0 && output < 9)
    {
        const char* outputName = (output == 7 && reducedSection) ? "Constant" : kModOutputs[output].name;
        QZ_STD::snprintf(out->name, sizeof out->name, "%s", outputName);
        out->flags = kModOutputs[output].flags;
    }
    else
    {
        QZ_STD::snprintf(out->name, sizeof out->name, "%s %d", name, output);
        out->flags = 0xa0000;
    }
    out->count = 1;
}

void QZ_VoiceCircuitMin::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/, QZ_ProcessState*)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    // The mask has 32 bits, and a shift by 32 or more is undefined, hence the upper limit.
    if (!g || !block || voice < 0 || voice >= 32)
        return;
    if (g->effectiveMode == kArpeggiator && !fullSection)
        return;
    if (code == kVoiceStart || code == kVoiceRestart)
    {
        activeVoiceMask |= 1u << voice;
        // voicesActive makes the two messages alternate: the start goes out for the first voice
        // only, the stop once no voice is left with a note.
        if (block->voicesActive == 0)
        {
            sendMessage(0, QZ_EngineMessage::kVoicesStarted, 0, nullptr);
            block->voicesActive = 1;
        }
        return;
    }
    if (code != kVoiceRelease && code != kVoiceStop)
        return;
    activeVoiceMask &= ~(1u << voice);
    if (!block->voicesActive)
        return;
    const QZ_VoiceRecord* voices = voiceRecords();
    // A voice that still fades but has nextVelocity 0 does not hold the stop message back; one
    // whose next note is on does.
    for (int v = 0; v < voiceSlots; ++v)
        if (voices[v].state != QZ_VoiceState::kFree && voices[v].nextVelocity != 0)
            return;
    sendMessage(0, QZ_EngineMessage::kVoicesStopped, 0, nullptr);
    block->voicesActive = 0;
}

void QZ_VoiceCircuitMin::handleEvent(int eventType, int id, float value1, float value2, unsigned timestamp)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceCircuitGlobals* g = globals();
    QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
    if (!g || !block)
        return;
    // A voice setting still waiting would reset the scheduler at this block's render and
    // drop the notes queued before it (the first notes after initialising or a preset load).
    applyPendingVoiceMode();
    switch (eventType)
    {
    case QZ_MidiEventType::kNote:
    {
        // The per-key tables have 128 entries. Hosts send any float: the range is checked
        // before the cast (a NaN fails both tests).
        if (!(value1 >= 0.0f && value1 < 128.0f) || !(value2 >= 0.0f))
            return;
        const int key = static_cast<int>(value1);
        // Velocities above 127 are capped, and the fraction is dropped, so 0.5 becomes 0 and
        // counts as a note-off.
        const int velocity = static_cast<int>(std::min(value2, 127.0f));
        scheduler->putEvent(key, velocity, static_cast<int>(timestamp));
        // Counts note-ons per key, so two of them and one note-off leave the key held. The limit
        // at 255 keeps the byte from wrapping to 0, which would read as released.
        std::uint8_t& held = block->heldKeys[key];
        if (velocity != 0)
        {
            if (held < 255)
                held += 1;
        }
        else if (held > 0)
            held -= 1;
        // The bit map for the display is rebuilt from the counts: key 60 is bit 4 of byte 7.
        std::memset(g->keyPressed, 0, sizeof g->keyPressed);
        for (int k = 0; k < 128; ++k)
            if (block->heldKeys[k] != 0)
                g->keyPressed[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
        break;
    }
    case QZ_MidiEventType::kPressure:
    {
        if (!(value1 > -2.0f && value1 < 128.0f) || !std::isfinite(value2))
            return;
        // The cast drops the fraction, so -1.5 becomes -1, meaning all keys, while -0.5 becomes
        // key 0.
        const int key = static_cast<int>(value1);
        if (key != -1 && (key < 0 || key > 127))
            return;
        block->channelPressure = value2;
        // A single key's pressure is stored under the transposed key, kept within the table: key
        // 120 with transpose 12 goes to entry 127.
        if (key == -1)
            for (float& pressure : block->keyPressure)
                pressure = value2;
        else
            block->keyPressure[std::clamp(key + g->transpose, 0, 127)] = value2;
        break;
    }
    case QZ_MidiEventType::kAllNotesOff:
    {
        std::uint8_t held[128];
        // The loop works on a copy, since the note-offs it sends go through the scheduler and may
        // lower these very counts. The pedal is lifted first so that it does not hold the released
        // notes.
        std::memcpy(held, scheduler->heldCount, sizeof held);
        handleEvent(QZ_MidiEventType::kSustain, id, 0.0f, 0.0f, timestamp);
        for (int k = 0; k < 128; ++k)
            for (int n = 0; n < held[k]; ++n)
                handleEvent(QZ_MidiEventType::kNote, k, static_cast<float>(k), 0.0f, timestamp);
        block->sustain = 0;
        std::memset(block->heldKeys, 0, sizeof block->heldKeys);
        break;
    }
    case QZ_MidiEventType::kSustain:
        if (!(value2 >= 0.0f && value2 <= 127.0f))
            return;
        // The cap of 1048576 keeps the unsigned time stamp positive when it is cast to int.
        scheduler->setSustain(static_cast<int>(value2), static_cast<int>(std::min(timestamp, 1u << 20)));
        block->sustain = static_cast<int>(value2);
        break;
    default:
        break;
    }
}

void QZ_VoiceCircuitMin::pollRemoteNote()
{
    QZ_VoiceCircuitGlobals* g = globals();
    if (!g)
        return;
    // The editor writes the note before the velocity. A note that changed while the velocity
    // was read may come with the velocity of the other note: such a pair waits for the next call.
    const std::atomic_ref<std::int32_t> noteField(g->remoteNote);
    const std::atomic_ref<std::int32_t> velField(g->remoteVel);
    const int note = noteField.load(std::memory_order_acquire);
    const int velocity = velField.load(std::memory_order_acquire);
    // Leaving here touches neither the baseline flag nor the remembered pair, so the next call
    // judges the pair afresh.
    if (noteField.load(std::memory_order_acquire) != note)
        return;
    // Remote notes join the scheduler behind this call's MIDI notes.
    const unsigned timestamp = static_cast<unsigned>(std::max(0, scheduler->lastTimeStamp));
    const bool baseline = remoteBaselinePending.load(std::memory_order_acquire) &&
                          remoteBaselinePending.exchange(false, std::memory_order_acq_rel);
    if (!baseline && note == remoteSeenNote && velocity == remoteSeenVel)
        return;
    remoteSeenNote = note;
    remoteSeenVel = velocity;
    // From 60 to 64 the old key is released here before the new one starts; velocity 0 or a
    // baseline only releases.
    if (remoteHeldKey >= 0 && (baseline || velocity <= 0 || note != remoteHeldKey))
    {
        const int key = remoteHeldKey;
        remoteHeldKey = -1;
        handleEvent(0, 0, static_cast<float>(key), 0.0f, timestamp);
    }
    // A key still held at this point means that just the velocity changed, say from (60, 100) to
    // (60, 80): the note goes on and is not struck again.
    if (baseline || velocity <= 0 || note < 0 || note > 127 || remoteHeldKey >= 0)
        return;
    remoteHeldKey = note;
    handleEvent(0, 0, static_cast<float>(note), static_cast<float>(std::min(velocity, 127)), timestamp);
}

void QZ_VoiceCircuitMin::receiveMessage(QZ_Object* sender, int msgType, int value, void* data)
{
    QZ_CircuitObject::receiveMessage(sender, msgType, value, data);
    if (msgType == QZ_EngineMessage::kNumberModOutputs)
        outputNumbering.fetch_add(1, std::memory_order_release);
    // A load sends 77 before and after setting the values: a stored remote pair must not play.
    if (msgType == QZ_EngineMessage::kStateLoad)
        remoteBaselinePending.store(true, std::memory_order_release);
    // Only a state load with a value from 1 to 2405 is converted; 0 or 2406 leaves the fine tune
    // as loaded.
    if (msgType != QZ_EngineMessage::kStateLoad || value < 1 || value > 2405)
        return;
    QZ_VoiceCircuitGlobals* g = globals();
    if (!g)
        return;
    // States saved before this revision stored half the fine tune.
    const float previous = g->fineTuneCents;
    // A stored 12 becomes 24. The old value was read beforehand because this call replaces it, and
    // the trace reports that old value.
    setOwnParameter(keptCircuitParameters + kFineTune, previous * 2.0f, true);
    QZ_STD::trace("QZ_VoiceCircuitMin::receiveMessage setting TuningCents to %f", static_cast<double>(previous));
}
