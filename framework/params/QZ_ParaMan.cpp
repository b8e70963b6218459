// Construction, the parameter table and its published numbering, the core records, value
// names and lookups of the parameter manager.
#include "QZ_ParaMan.h"

#include "QZ_Assert.h"
#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_EngineMessage.h"
#include "QZ_MidiAssignNames.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParaMan_records.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <algorithm>
#include <cstring>

namespace
{
// Rounds up to a multiple of 16: 20 becomes 32, while 0 and 16 stay as they are.
std::size_t align16(std::size_t bytes)
{
    return (bytes + 15) & ~std::size_t{15};
}

// Filled by position in getVoiceDataSize and buildValueBlock, so the order of the fields matters:
// parameters, smoothed ones, assignable ones, XY axes, slots per axis, modulation sources.
struct BlockCounts
{
    int n, k, e, axes, slots, sources;
};

// The smallest power of two that holds the smoothers, so that capacity - 1 can serve as an index
// mask: 5 gives 8, and 0 gives 1.
std::uint32_t ringCapacity(int smoothers)
{
    std::uint32_t capacity = 1;
    while (capacity < static_cast<std::uint32_t>(smoothers))
        capacity <<= 1;
    return capacity;
}

// Lays the value block out from base (null only sizes it); returns the byte size. Every
// array starts on a 16-byte boundary.
std::size_t layoutValueBlock(char* base, const BlockCounts& c, QZ_ParameterValueBlock* out, std::int32_t** sourceArrays)
{
    std::size_t offset = align16(sizeof(QZ_ParameterValueBlock));
    // Hands out the current offset and moves on by the rounded size. With a null base it returns
    // null but still counts, so sizing and laying out share one sequence and cannot disagree for
    // equal counts.
    auto take = [&](std::size_t bytes) {
        char* at = base ? base + offset : nullptr;
        offset += align16(bytes);
        return at;
    };
    const auto n = static_cast<std::size_t>(c.n);
    const auto k = static_cast<std::size_t>(c.k);
    const auto d = static_cast<std::size_t>(c.sources);
    char* values = take(sizeof(float) * n);
    char* modulePointers = take(sizeof(void*) * n);
    char* smootherIndex = take(sizeof(std::int32_t) * n);
    char* queue = take(sizeof(std::int32_t) * k);
    char* smoothers = take(sizeof(QZ_ParameterSmoother) * k);
    char* xy = take(sizeof(QZ_XYAssignment) * static_cast<std::size_t>(c.axes * c.slots));
    char* status = take(sizeof(std::int32_t) * n);
    char* touched = take(sizeof(std::int32_t) * n);
    char* floatList = take(sizeof(std::int32_t) * static_cast<std::size_t>(c.e));
    char* publishedMap = take(sizeof(std::int32_t) * n);
    char* axisList = take(sizeof(std::int32_t) * static_cast<std::size_t>(c.axes));
    char* firstOutputs = take(sizeof(std::int32_t) * d);
    char* outputCounts = take(sizeof(std::int32_t) * d);
    char* secondList = take(sizeof(std::int32_t) * d);
    char* handoff = take(sizeof(QZ_ParameterHandoff) * k);
    char* ring = take(sizeof(QZ_HandoffCell) * ringCapacity(c.k));
    // The sizing pass gives null for out and sourceArrays as well, so neither may be touched
    // without a base.
    if (base)
    {
        out->values = reinterpret_cast<float*>(values);
        out->modulePointers = reinterpret_cast<void**>(modulePointers);
        out->smootherIndex = reinterpret_cast<std::int32_t*>(smootherIndex);
        out->queue = reinterpret_cast<std::int32_t*>(queue);
        out->smoothers = reinterpret_cast<QZ_ParameterSmoother*>(smoothers);
        out->xyAssignments = reinterpret_cast<QZ_XYAssignment*>(xy);
        out->status = reinterpret_cast<std::int32_t*>(status);
        out->touched = reinterpret_cast<std::int32_t*>(touched);
        out->floatList = reinterpret_cast<std::int32_t*>(floatList);
        out->publishedMap = reinterpret_cast<std::int32_t*>(publishedMap);
        out->axisList = reinterpret_cast<std::int32_t*>(axisList);
        sourceArrays[0] = reinterpret_cast<std::int32_t*>(firstOutputs);
        sourceArrays[1] = reinterpret_cast<std::int32_t*>(outputCounts);
        sourceArrays[2] = reinterpret_cast<std::int32_t*>(secondList);
        out->handoff = reinterpret_cast<QZ_ParameterHandoff*>(handoff);
        out->ring = reinterpret_cast<QZ_HandoffCell*>(ring);
        out->ringMask = ringCapacity(c.k) - 1;
    }
    return offset;
}

// Short names are compared byte-wise: characters, then zero bytes up to 8.
void padShortName(char (&shortName)[8])
{
    bool ended = false;
    for (char& c : shortName)
    {
        // Whatever lies behind the first zero is cleared, otherwise two equal names with different
        // leftovers would compare as different. A name of eight characters fills the field and has
        // no terminator.
        if (c == 0)
            ended = true;
        if (ended)
            c = 0;
    }
}
} // namespace

QZ_ParaMan::QZ_ParaMan(QZ_AudioMan* inManager, int inNumXYAxes, int inNumXYSlots, int inNumMatrixSlots)
    : QZ_ParameterInterface(inManager, "PCore: Core"), numXYAxes(inNumXYAxes), numXYSlots(inNumXYSlots),
      numMatrixSlots(inNumMatrixSlots)
{
    QZ_ASSERT_MSG(inNumXYAxes >= 0 && inNumXYAxes <= QZ_CoreRecords::kMaxAxes, "numXYAxes <= 8");
    // The slot count has no limit of its own, only the product: 8 axes allow 8 slots each, 4 axes
    // allow 16.
    QZ_ASSERT_MSG(inNumXYSlots >= 0 && inNumXYAxes * inNumXYSlots <= 64, "numXYAxes * numXYSlots <= 64");
    QZ_STD::trace("Starting REVISION %d", QZ_CoreRecords::kRevision);
    resetPresetName();
    // Each axis brings itself and three entries per slot, each matrix slot five; the 45 covers the
    // modulation-usage values and the fixed parameters. Two axes with 4 slots and 8 matrix slots
    // make 26 + 40 + 45 = 111. The sum has to agree with the ranges getParameterInfo walks
    // through.
    update(kMetaProcess, (3 * numXYSlots + 1) * numXYAxes + 5 * numMatrixSlots + 45, 0, 0, 0);
    const int sizes[kNumTextBuffers] = {128, 512, 512, 512, 512, 512};
    reserveTextBuffers(sizes);
    startServices();
}

QZ_ParaMan::~QZ_ParaMan()
{
    // The services stop before the buffers, the table and the source lists are freed. The value
    // block is not freed here, because it lies in voiceData and is no allocation of its own.
    stopServices();
    for (char*& buffer : presetBuffers)
        if (buffer)
            QZ_FREE(buffer);
    if (params_Info)
        QZ_FREE(params_Info);
    if (modSources)
        QZ_FREE(modSources);
    if (secondModSources)
        QZ_FREE(secondModSources);
    if (stateBuffer)
        QZ_FREE(stateBuffer);
    for (char*& buffer : textBuffers)
        if (buffer)
            QZ_FREE(buffer);
}

// Buffers only grow: a size at or below the present one keeps the buffer. Growing from 512 to 1024
// bytes copies the old 512 and leaves the rest zero. The address changes, so pointers fetched
// earlier are no longer valid.
void QZ_ParaMan::reserveTextBuffers(const int* sizes)
{
    for (int i = 0; i < kNumTextBuffers; ++i)
    {
        if (sizes[i] <= textBufferSizes[i] && textBuffers[i])
            continue;
        auto* grown = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(sizes[i])));
        std::memset(grown, 0, static_cast<std::size_t>(sizes[i]));
        if (textBuffers[i])
        {
            std::memcpy(grown, textBuffers[i], static_cast<std::size_t>(textBufferSizes[i]));
            QZ_FREE(textBuffers[i]);
        }
        textBuffers[i] = grown;
        textBufferSizes[i] = sizes[i];
    }
    // The table keeps the buffers' addresses: point it at the grown ones.
    if (!params_Info || !block)
        return;
    // Entry t must name the parameter whose text lives in textBuffers[t], the same pairing
    // getParameterValuePointer returns. On the constructor's call there is no table yet and this
    // part is not reached.
    static constexpr int kMetaParams[kNumTextBuffers] = {kCore_MetaA, kCore_MetaD, kCore_MetaH,
                                                         kCore_MetaCat, kCore_MetaF, kCore_MetaCha};
    for (int i = 0; i < numParams; ++i)
    {
        const int f = fixedIndexOf(i);
        for (int t = 0; t < kNumTextBuffers; ++t)
            if (f == kMetaParams[t])
                block->modulePointers[i] = textBuffers[t];
    }
    notePointersSet();
}

void QZ_ParaMan::resetPresetName()
{
    QZ_STD::snprintf(patchFile, sizeof patchFile, "%s", "initialize.zqp");
}

// Returns the bytes the value block needs and settles the counts on the way. buildValueBlock lays
// the block out from the same members, so they must not change between this call and the build.
int QZ_ParaMan::getVoiceDataSize()
{
    QZ_AudioObject* root = manager ? manager->getMainCircuit() : nullptr;
    // The parameters are counted once, when the circuit exists; later calls reuse the result,
    // while the number of modulation sources is read afresh each time.
    if (numParams == 0 && root)
    {
        numParams = root->getNumParametersRecursive(true);
        numSmoothed = numAssignable = 0;
        QZ_AudioObject::ParameterCursor cursor;
        for (int i = 0; i < numParams; ++i)
            if (const QZ_ParameterInfo* info =
                    root->moveParameterCursor(cursor, i) ? QZ_AudioObject::getParameterInfoAt(cursor) : nullptr)
            {
                numSmoothed += info->hasFlag(kPF_smoothed) ? 1 : 0;
                numAssignable += info->hasFlag(kPF_assignTarget) ? 1 : 0;
            }
    }
    numModSources = manager ? manager->getNumModSources() : 0;
    const BlockCounts counts{numParams, numSmoothed, numAssignable, numXYAxes, numXYSlots, numModSources};
    return static_cast<int>(layoutValueBlock(nullptr, counts, nullptr, nullptr));
}

// Needs getVoiceDataSize to have run and voiceData to hold that many bytes. The order is fixed:
// the later steps write into the block, the selector records need the source list and its
// defaults, and the default values need finished records.
void QZ_ParaMan::buildParameterTable(QZ_ProcessState* state)
{
    processState = state;
    std::int32_t* sourceArrays[3] = {};
    buildValueBlock(*state, sourceArrays);
    collectModSources();
    const ModSourceDefaults defaults = indexModSources(*state, sourceArrays);
    fillParameterRecords(defaults);
    applyDefaultValues(*state);
    pairSourceDepths();
}

// 1. The value block and the table.
void QZ_ParaMan::buildValueBlock(QZ_ProcessState& state, std::int32_t* sourceArrays[3])
{
    const int n = numParams;
    // The block's header sits at the very start of the voice data, with its arrays behind it.
    block = static_cast<QZ_ParameterValueBlock*>(voiceData);
    const BlockCounts counts{n, numSmoothed, numAssignable, numXYAxes, numXYSlots, numModSources};
    layoutValueBlock(static_cast<char*>(voiceData), counts, block, sourceArrays);
    params_Info = static_cast<QZ_ParameterInfo*>(QZ_ALLOC(sizeof(QZ_ParameterInfo) * static_cast<std::size_t>(n)));
    std::memset(static_cast<void*>(params_Info), 0, sizeof(QZ_ParameterInfo) * static_cast<std::size_t>(n));
    block->infos = params_Info;
    block->count = n;
    block->queueCount = 0;
    block->numXYAxes = numXYAxes;
    block->numXYSlots = numXYSlots;
    block->floatCount = 0;
    // The mask is the capacity less one, so the last index is included: a mask of 7 covers cells 0
    // to 7.
    for (std::uint32_t i = 0; i <= block->ringMask; ++i)
        block->ring[i].sequence = i;
    publishedMap = block->publishedMap;
    // The process state only borrows these arrays. They lie inside the voice data and are valid no
    // longer than it is.
    state.parameterValues = block->values;
    state.modSourceFirstOutput = sourceArrays[0];
    state.modSourceOutputCount = sourceArrays[1];
    state.modSourceSecondList = sourceArrays[2];
    state.modBufferUsage[0] = state.modBufferUsage[1] = 0;
}

// 2. The modulation sources, filled by the modules that own them.
void QZ_ParaMan::collectModSources()
{
    const int d = numModSources;
    // At least one entry is allocated, because entry 0 is named "none" below even when no module
    // offers a source.
    modSources = static_cast<QZ_ModSourceInfo*>(QZ_ALLOC(sizeof(QZ_ModSourceInfo) * static_cast<std::size_t>(std::max(d, 1))));
    // An entry that no module fills stays zero, so indexModSources sees it with no outputs and no
    // flags.
    std::memset(static_cast<void*>(modSources), 0, sizeof(QZ_ModSourceInfo) * static_cast<std::size_t>(std::max(d, 1)));
    QZ_STD::snprintf(modSources[0].name, sizeof modSources[0].name, "%s", "none");
    sendMessage(0, QZ_EngineMessage::kFillModSources, 1, modSources);
}

// 3. Source arrays, masks, group and default sources, the second list.
QZ_ParaMan::ModSourceDefaults QZ_ParaMan::indexModSources(QZ_ProcessState& state, std::int32_t* const sourceArrays[3])
{
    const int d = numModSources;
    ModSourceDefaults defaults;
    int* groupFirst = defaults.groupFirst;
    int& firstMarked = defaults.firstMarked;
    int runningOutputs = 0;
    numSecondSources = 0;
    secondListDefault = 0;
    bool secondDefaultFound = false;
    state.modSourceMask[0] = state.modSourceMask[1] = 0;
    for (int i = 0; i < d; ++i)
    {
        const QZ_ModSourceInfo& source = modSources[i];
        const auto flags = static_cast<std::uint32_t>(source.flags);
        // A running sum gives each source its first output: counts of 1, 2 and 1 start at 0, 1 and
        // 3.
        sourceArrays[0][i] = runningOutputs;
        sourceArrays[1][i] = source.count;
        runningOutputs += source.count;
        // The first mask word takes sources 0 to 22, the second takes 23 to 54 from its bit 0
        // upwards. Later sources get no bit; the range test also keeps the shift below 32, beyond
        // which it would be undefined.
        if (flags & 1u)
        {
            if (i < 23)
                state.modSourceMask[0] |= 1u << i;
            else if (i - 23 < 32)
                state.modSourceMask[1] |= 1u << (i - 23);
        }
        // Bits 16 to 19 hold the group, so flags of 0x30000 mean group 3, and 0 means no group. In
        // groupFirst a 0 means "none found yet", which works because source 0 is the "none" entry.
        const int group = static_cast<int>((flags >> 16) & 0xF);
        if (group != 0 && groupFirst[group] == 0)
            groupFirst[group] = i;
        if ((flags & kPF_firstMarkedDefault) && firstMarked == 0)
            firstMarked = i;
        if (flags & kPF_secondList)
        {
            if ((flags & kPF_secondListDefault) && !secondDefaultFound)
            {
                // This is a position in the second list, not a source index: if sources 4 and 9
                // form the list and 9 is marked, the default is 1.
                secondListDefault = numSecondSources;
                secondDefaultFound = true;
            }
            // Keeps the way back from a position in the second list to the source index.
            sourceArrays[2][numSecondSources++] = i;
        }
    }
    state.numSecondListSources = numSecondSources;
    // A compact copy, so that getValueStrings can return the second list's names as one contiguous
    // array.
    secondModSources = static_cast<QZ_ModSourceInfo*>(
        QZ_ALLOC(sizeof(QZ_ModSourceInfo) * static_cast<std::size_t>(std::max(numSecondSources, 1))));
    for (int j = 0; j < numSecondSources; ++j)
        secondModSources[j] = modSources[sourceArrays[2][j]];
    return defaults;
}

// 4. The records.
void QZ_ParaMan::fillParameterRecords(const ModSourceDefaults& defaults)
{
    QZ_AudioObject* root = manager->getMainCircuit();
    const int n = numParams;
    int smoother = 0;
    int axis = 0;
    int previousModule = -2;
    QZ_AudioObject::ParameterCursor cursor;
    QZ_AudioObject* foundModule = nullptr;
    int foundIndex = 0;
    bool moduleFound = false;
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo& info = params_Info[i];
        root->moveParameterCursor(cursor, i);
        QZ_AudioObject::copyParameterInfoAt(cursor, &info);
        // The ID is the position in the table. checkParameterTable reports any record whose ID no
        // longer matches after customizeParameters.
        info.ParamID = i;
        padShortName(info.shortName);

        // Two parameters with the same value address are only reported; both keep their place in
        // the table.
        void* pointer = QZ_AudioObject::getParameterValuePointerAt(cursor);
        // A smoother needs an address to write to, so without one the flag goes and no smoother is
        // taken further down.
        if (!pointer)
            info.flags &= ~kPF_smoothed;
        else
            for (int j = 0; j < i; ++j)
                if (block->modulePointers[j] == pointer)
                    QZ_STD::trace("Parm %d %s same ptr as param %d %s", i, info.name, j, params_Info[j].name);
        block->modulePointers[i] = pointer;
        block->status[i] = -1;

        // A module's parameters come in a run: one search a module.
        if (!moduleFound || info.moduleIndex != foundIndex)
        {
            foundModule = root->findByIndex(info.moduleIndex);
            foundIndex = info.moduleIndex;
            moduleFound = true;
        }
        QZ_AudioObject* module = foundModule;
        // The first parameter of a module's run fixes its offset, which findModuleParameter uses
        // as the start of its search.
        if (info.moduleIndex != previousModule && module)
            module->setParameterOffset(i);
        previousModule = info.moduleIndex;

        // Raises a low order to the module's base: with a base of 2000, order 5 becomes 2000. The
        // comparison is unsigned, so a negative order counts as very large and is left alone.
        if (module && static_cast<std::uint32_t>(info.publishOrder) < static_cast<std::uint32_t>(module->getParamIDBase()))
            info.publishOrder = module->getParamIDBase();

        if (info.hasFlag(kPF_modSource))
            rangeModSourceParameter(info, module, defaults);

        if (info.hasFlag(kPF_smoothed))
        {
            // The link goes both ways: smootherIndex leads from parameter to smoother, paramIndex
            // back again. A parameter without a smoother holds -1.
            block->smootherIndex[i] = smoother;
            QZ_ParameterSmoother& s = block->smoothers[smoother];
            s.paramIndex = i;
            s.increment = 0.0f;
            s.stepsLeft = -1;
            s.target = 0.0f;
            block->handoff[smoother] = {};
            block->queue[smoother] = 0;
            ++smoother;
        }
        else
            block->smootherIndex[i] = -1;

        // The list was sized for assignable parameters of every type, so the float ones alone fit.
        if (info.type == k_float && info.hasFlag(kPF_assignTarget))
            block->floatList[block->floatCount++] = i;

        // An axis parameter swaps its port for its axis number and its owner for this object,
        // which is why fixedIndexOf has to test the type as well. axisList has room for numXYAxes
        // entries.
        if (info.type == k_meta)
        {
            block->axisList[axis] = i;
            info.moduleParamIndex = axis;
            info.moduleIndex = moduleIndex;
            ++axis;
            pastLastAxis = i + 1;
        }

        // A reference holds the number of another parameter, so its range is the whole table,
        // whose size its module cannot know.
        if (info.type == k_reference)
            info.maxValue = static_cast<float>(n - 1);
    }
    // Parameters without a value address have given up their smoothers, so this can be lower than
    // the count the block was sized for.
    numSmoothed = smoother;
}

// A modulation-source selector ranges over the sources (of its list) and defaults to its
// group's first source or the marked one.
void QZ_ParaMan::rangeModSourceParameter(QZ_ParameterInfo& info, QZ_AudioObject* module,
                                         const ModSourceDefaults& defaults)
{
    const int d = numModSources;
    const int* groupFirst = defaults.groupFirst;
    const int firstMarked = defaults.firstMarked;
    info.maxValue = static_cast<float>(d - 1);
    // A module with several voices and modulation outputs of its own is limited to the entries
    // below its first output. minValue acts as an offset to that limit, so it may only be reset
    // afterwards: first output 12 and minValue 0 give a maximum of 11.
    if (module && module->getNumModOutputs() > 0 && module->getVoiceCount() > 1)
        info.maxValue = static_cast<float>(module->getFirstModOutput() + static_cast<int>(info.minValue) - 1);
    info.minValue = 0.0f;
    const int group = static_cast<int>((static_cast<std::uint32_t>(info.flags) >> 16) & 0xF);
    // The later tests win: a second-list default replaces the group's, and the first marked source
    // replaces both.
    if (group != 0 && groupFirst[group] != 0)
        info.defaultValue = static_cast<float>(groupFirst[group]);
    if (info.hasFlag(kPF_secondList))
        info.maxValue = static_cast<float>(numSecondSources - 1);
    if (info.hasFlag(kPF_secondListDefault))
        info.defaultValue = static_cast<float>(secondListDefault);
    if (info.hasFlag(kPF_firstMarkedDefault))
        info.defaultValue = static_cast<float>(firstMarked);
}

// 5. The product's own changes, then the checks, the cleared assignments and the defaults.
void QZ_ParaMan::applyDefaultValues(QZ_ProcessState& state)
{
    const int n = numParams;
    // Runs before the checks and the defaults, so both work on the changed records.
    manager->customizeParameters();
    checkParameterTable();
    // -1 stands for no target, since 0 is a valid parameter number.
    for (int r = 0; r < numXYAxes * numXYSlots; ++r)
        block->xyAssignments[r].targetParam = -1;
    {
        // Setting many parameters in a row could ask for a recount of the active sources each
        // time. While the hold is on, a request is only remembered, and one recount follows the
        // loop. The destructor ends the hold even if the loop is left early.
        struct HoldRecount
        {
            QZ_ParaMan& man;
            explicit HoldRecount(QZ_ParaMan& m) : man(m)
            {
                man.activityRecountHeld = true;
                man.activityRecountWanted = false;
            }
            ~HoldRecount() { man.activityRecountHeld = false; }
        } hold(*this);
        for (int i = 0; i < n; ++i)
        {
            // Only these four types take a numeric default; texts and meters keep what they hold.
            const int kind = params_Info[i].baseType();
            if (kind == k_integer || kind == k_float || kind == k_meta || kind == k_reference)
                setParameterValue(i, params_Info[i].defaultValue, 44100.0f, true);
        }
    }
    if (activityRecountWanted)
    {
        activityRecountWanted = false;
        updateModSourceActivity(false);
    }
    for (int m = 0; m < state.numModules; ++m)
    {
        // Modules flagged as always active get a bit for every one of their outputs, whether or
        // not a parameter uses it. This follows the recount, so the recount cannot undo it.
        QZ_AudioObject* module = manager->getModule(m);
        if (module && (module->getMessageMask() & kAlwaysActive) && module->getNumModOutputs() > 0)
            for (int o = 0; o < module->getNumModOutputs(); ++o)
                setActivityBit(module->getFirstModOutput() + o);
    }
    initMeterPolling();
    sizeChangeMarks();
}

// Repairs the publish orders, then numbers the automatable parameters by ascending order. With
// orders 30, 10 and 20 for parameters 0, 1 and 2, and parameter 1 not automatable, the map begins
// 2, 0 and the published indices are 1, -1 and 0. A new automatable parameter with a lower order
// shifts every published number behind it.
void QZ_ParaMan::checkParameterTable()
{
    const int n = numParams;
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo& info = params_Info[i];
        QZ_AudioObject* module = manager->getModule(info.moduleIndex);
        const int base = module ? module->getParamIDBase() : 0;
        // customizeParameters may have set new orders, so low ones are lifted to the module's base
        // again. Negative orders are large when read as unsigned and stay.
        if (base != 0 && static_cast<std::uint32_t>(info.publishOrder) < 1000u)
            info.publishOrder = base;
        if (info.ParamID != i)
            QZ_STD::trace("ALERT! params_Info[ i ].ParamID %d != Param %d", info.ParamID, i);
    }
    // Stable: equal keys keep their ParamID order.
    std::int32_t* order = block->touched;
    // The touched array is borrowed for sorting, as it has exactly one entry per parameter.
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order, order + n, [this](std::int32_t a, std::int32_t b) {
        // Compared as unsigned, so negative orders sort to the end.
        return static_cast<std::uint32_t>(params_Info[a].publishOrder) < static_cast<std::uint32_t>(params_Info[b].publishOrder);
    });
    int published = 0;
    // Entries from numPublished onwards keep -1, which marks them as having no parameter.
    for (int i = 0; i < n; ++i)
        publishedMap[i] = -1;
    for (int i = 0; i < n; ++i)
    {
        QZ_ParameterInfo& info = params_Info[order[i]];
        if (info.hasFlag(kPF_automatable))
        {
            info.publishedIndex = published;
            publishedMap[published++] = info.ParamID;
        }
        else
            info.publishedIndex = -1;
    }
    numPublished = published;
}

int* QZ_ParaMan::getPublishedIndexMap()
{
    return publishedMap;
}

// The port ranges follow one another: axes, three per XY slot, modulation usage, five per matrix
// slot, then the fixed parameters. The slot, matrix and fixed records are built in the one scratch
// record, so the next such call overwrites them and a caller must copy what it needs.
QZ_ParameterInfo* QZ_ParaMan::getParameterInfo(int l)
{
    if (l < 0 || l >= numParameters)
        return nullptr;
    if (l < xySlotBase())
        return const_cast<QZ_ParameterInfo*>(&QZ_CoreRecords::axis(l));
    if (l < modUsageBase())
    {
        // With 4 slots per axis, offset 16 gives record 5 and kind 1, which is axis 1, slot 1. Odd
        // axes are Y, two axes make one XY pair, and names count from 1: "ML22" and "XY1 Up2".
        const int r = (l - xySlotBase()) / 3;
        const int kind = (l - xySlotBase()) % 3;
        const int a = r / numXYSlots;
        const int s = r % numXYSlots;
        const bool xAxis = (a % 2) == 0;
        scratch = QZ_CoreRecords::xySlotTemplate(kind);
        static const char* const kShort[3] = {"MT%d%d", "ML%d%d", "MR%d%d"};
        static const char* const kLong[2][3] = {{"XY%d TargetY%d", "XY%d Up%d", "XY%d Down%d"},
                                                {"XY%d TargetX%d", "XY%d Right%d", "XY%d Left%d"}};
        QZ_STD::snprintf(scratch.shortName, sizeof scratch.shortName, kShort[kind], a + 1, s + 1);
        QZ_STD::snprintf(scratch.name, sizeof scratch.name, kLong[xAxis ? 1 : 0][kind], a / 2 + 1, s + 1);
        scratch.ParamID = l;
        scratch.moduleParamIndex = l;
        return &scratch;
    }
    if (l < matrixBase())
        return const_cast<QZ_ParameterInfo*>(&QZ_CoreRecords::modUsage(l - modUsageBase()));
    if (l < fixedBase())
    {
        // Offset 12 gives matrix slot 2 and kind 2, so "MMD3" and "Matrix3 Depth".
        const int m = (l - matrixBase()) / 5;
        const int kind = (l - matrixBase()) % 5;
        static const char* const kShort[5] = {"MMT%d", "MMS%d", "MMD%d", "MMVS%d", "MMVD%d"};
        static const char* const kLong[5] = {"Matrix%d Target", "Matrix%d Source", "Matrix%d Depth",
                                             "Matrix%d ViaSrc", "Matrix%d Via"};
        scratch = QZ_CoreRecords::matrixTemplate(kind);
        QZ_STD::snprintf(scratch.shortName, sizeof scratch.shortName, kShort[kind], m + 1);
        QZ_STD::snprintf(scratch.name, sizeof scratch.name, kLong[kind], m + 1);
        scratch.ParamID = l;
        scratch.moduleParamIndex = l;
        return &scratch;
    }
    const int f = l - fixedBase();
    scratch = QZ_CoreRecords::fixed(f);
    scratch.ParamID = l;
    // The change goes into the scratch copy, so the constant record keeps its own default for
    // other hosts.
    if (f == kCore_ChLay && manager && std::strcmp(manager->getHostName(), "Live") == 0)
        scratch.defaultValue = 2.0f;
    return &scratch;
}

// Turns a table ID into the number of a fixed core parameter. Everything else gives -1: IDs out of
// range, other modules' parameters, axes, and the slot entries that lie before the fixed part.
int QZ_ParaMan::fixedIndexOf(int paramID) const
{
    if (!params_Info || paramID < 0 || paramID >= numParams || params_Info[paramID].moduleIndex != moduleIndex)
        return -1;
    const int f = params_Info[paramID].moduleParamIndex - fixedBase();
    // Axis records carry their axis number as port; they lie before the fixed part anyway.
    return (params_Info[paramID].type == k_meta || f < 0) ? -1 : f;
}

int QZ_ParaMan::getValueStrings(int paramID, const char (**names)[32])
{
    if (!params_Info || paramID < 0 || paramID >= numParams)
        return 0;
    const QZ_ParameterInfo& info = params_Info[paramID];
    if (info.hasFlag(kPF_modSource))
    {
        // Reading the list as 32-byte names works only while a QZ_ModSourceInfo is 32 bytes long
        // and starts with its name; a change to that struct would break the stepping.
        const QZ_ModSourceInfo* list = info.hasFlag(kPF_secondList) ? secondModSources : modSources;
        *names = reinterpret_cast<const char(*)[32]>(list);
        // The maximum is inclusive, so 11 means 12 names. It can be below the size of the list
        // where rangeModSourceParameter limited the selector.
        return static_cast<int>(info.maxValue) + 1;
    }
    if (info.type != k_integer)
        return 0;
    if (info.moduleIndex != moduleIndex)
    {
        QZ_AudioObject* module = manager->getModule(info.moduleIndex);
        // Another module knows its parameter by its own port, not by the table ID.
        return module ? module->getValueStrings(info.moduleParamIndex, names) : 0;
    }
    switch (fixedIndexOf(paramID))
    {
    case kCore_SBase:
        *names = kSwingBaseNames;
        return 24;
    case kCore_PForm:
        *names = kPatchFormatNames;
        return 3;
    case kCore_PComp:
        *names = kPatchCompressionNames;
        return 2;
    case kCore_ChLay:
        *names = kChannelLayoutNames;
        return 8;
    case kCore_SurrO:
        *names = kSurroundOptionNames;
        return 3;
    case kCore_MidiL:
        *names = kMidiAssignTypeNames;
        // Only the first eight names of the table are offered, "none" to "fineSelected"; the page
        // entries behind them are left out.
        return 8;
    case kCore_MidiT:
        *names = kMidiControllerModeNames;
        return 4;
    default:
        return 0;
    }
}

void* QZ_ParaMan::getParameterValuePointer(int l)
{
    if (l < 0 || l >= numParameters)
        return nullptr;
    if (l < xySlotBase())
        return &axisValues[l];
    if (l < modUsageBase())
    {
        const int r = (l - xySlotBase()) / 3;
        const int kind = (l - xySlotBase()) % 3;
        // The target of an XY slot has no value address, and before the block is laid out the two
        // ranges have none either.
        if (kind == 0 || !block)
            return nullptr;
        QZ_XYAssignment& record = block->xyAssignments[r];
        return kind == 1 ? &record.rangeRightUp : &record.rangeLeftDown;
    }
    // Until buildParameterTable has stored the process state, the manager's is used.
    QZ_ProcessState* state = processState ? processState : (manager ? manager->getProcessState() : nullptr);
    if (l < matrixBase())
        return state ? &state->modBufferUsage[l - modUsageBase()] : nullptr;
    if (l < fixedBase())
    {
        if (!state || !state->matrixSlots)
            return nullptr;
        QZ_ModMatrixSlot& slot = state->matrixSlots[(l - matrixBase()) / 5];
        // As with the XY slots, the target (kind 0) has no address; the other four lead straight
        // into the matrix slot.
        void* const pointers[5] = {nullptr, &slot.source, &slot.amount, &slot.viaSource, &slot.viaAmount};
        return pointers[(l - matrixBase()) % 5];
    }
    switch (l - fixedBase())
    {
    case kCore_SBase: return state ? &state->swingBase : nullptr;
    case kCore_Swing: return state ? &state->swingAmount : nullptr;
    case kCore_SLite: return state ? &state->swingGate : nullptr;
    case kCore_STrig: return state ? &state->swingResync : nullptr;
    case kCore_SelMod: return &selMod;
    case kCore_PForm: return &patchFormat;
    case kCore_PComp: return &patchCompression;
    case kCore_PName: return &patchNamed;
    case kCore_PSong: return &patchSong;
    case kCore_PFold: return patchFolder;
    case kCore_PFile: return patchFile;
    case kCore_GFile: return guiFile;
    case kCore_GScale: return &guiScale;
    // The text buffers move when they grow, so reserveTextBuffers writes these addresses into the
    // table again.
    case kCore_MetaA: return textBuffers[0];
    case kCore_MetaD: return textBuffers[1];
    case kCore_MetaH: return textBuffers[2];
    case kCore_ChLay: return state ? &state->channelLayout : nullptr;
    case kCore_SurrO: return state ? &state->surroundOption : nullptr;
    case kCore_MidiLed: return manager->getMeterValuePointer(QZ_AudioMan::kMidiActivity);
    case kCore_ChanMet: return manager->getMeterValuePointer(QZ_AudioMan::kChannelMeter);
    case kCore_LED: return &ledColour;
    case kCore_PAGE: return &page;
    case kCore_MidiL: return &midiLearnType;
    case kCore_MidiT: return &midiLearnMode;
    case kCore_MidiC: return midiCommand;
    case kCore_PagesOn: return &pagesOn;
    case kCore_CoreN: return coreN;
    case kCore_Slice: return state ? &state->unitCounter : nullptr; // its low 32 bits
    case kCore_UI_op: return &guiOpens;
    case kCore_inVU: return manager->getMeterValuePointer(QZ_AudioMan::kInputVU);
    case kCore_inPeak: return manager->getMeterValuePointer(QZ_AudioMan::kInputPeak);
    case kCore_outVU: return manager->getMeterValuePointer(QZ_AudioMan::kOutputVU);
    case kCore_outPeak: return manager->getMeterValuePointer(QZ_AudioMan::kOutputPeak);
    case kCore_MidiA: return midiAParam;
    case kCore_MidiP: return midiPParam;
    case kCore_CPU: return &cpuLoad;
    case kCore_MetaCat: return textBuffers[3];
    case kCore_MetaF: return textBuffers[4];
    case kCore_MetaCha: return textBuffers[5];
    case kCore_0Instnc: return &doNotSaveInstance;
    default: return nullptr; // "Levels", "updCplx", "Rev"
    }
}

int QZ_ParaMan::findModule(const char* name)
{
    // "Current" and "Selected" are reserved words here, so a module with such a name is not found
    // by it.
    if (std::strcmp(name, "Current") == 0)
        return currentModule;
    // A selection of 0 or less counts as nothing selected and falls back to the current module.
    if (std::strcmp(name, "Selected") == 0)
        return selMod > 0 ? selMod : currentModule;
    const int count = manager->getNumModules();
    if (count <= 0)
        return -1;
    // The search starts at the last hit, so asking for the same module again usually ends at the
    // first comparison. The cursor is checked because it may lie outside the present module count.
    const int start = (findModuleCursor >= 0 && findModuleCursor < count) ? findModuleCursor : 0;
    for (int step = 0; step < count; ++step)
    {
        // Wraps around so that each module is tried once: with 5 modules and the cursor at 3 the
        // order is 3, 4, 0, 1, 2.
        const int i = (start + step) % count;
        const QZ_ModuleRecord* record = manager->getModuleInfo(i);
        // Limited to the field's size, so a name that fills it without a terminator is still
        // compared within its bounds.
        if (record && std::strncmp(record->longName, name, sizeof record->longName) == 0)
        {
            findModuleCursor = i;
            return i;
        }
    }
    return -1;
}

int QZ_ParaMan::findModuleParameter(int module, const char* name)
{
    QZ_AudioObject* object = manager->getModule(module);
    if (!object || !params_Info)
        return -1;
    // The search stays inside the module's own run of the table, from its offset over n entries.
    // The result is a table ID, not a port of the module.
    const int o = object->getParameterOffset();
    const int n = object->getNumParametersRecursive(false);
    if (n <= 0)
        return -1;
    // One cursor serves all modules, so it is used only if it falls within this module's run.
    int i = (findParameterCursor >= o && findParameterCursor < o + n) ? findParameterCursor : o;
    for (int step = 0; step < n; ++step)
    {
        if (std::strncmp(params_Info[i].name, name, sizeof params_Info[i].name) == 0)
        {
            findParameterCursor = i;
            return i;
        }
        // Wraps at the end of the run: with offset 40, 3 parameters and the cursor at 41 the order
        // is 41, 42, 40.
        i = (i == o + n - 1) ? o : i + 1;
    }
    return -1;
}
