// Setting values, smoothing, XY modulation, complex parameters and the core module's own
// reactions. The smoothing queue belongs to the audio thread; other threads post smoothed
// changes into per-smoother handoff records and a bounded lock-free ring, which the core
// process function drains before it advances the smoothers.
#include "QZ_ParaMan.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_HostNotice.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParaMan_records.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Gives atomic access to a plain field of the parameter block. While several threads may use a
// field, each of those accesses has to go through this wrapper.
template <typename T>
std::atomic_ref<T> shared(T& value)
{
    return std::atomic_ref<T>(value);
}

// Packs a level into four bits: negative gives 0, below 0.001 gives 1, above 1.0 gives 15. Between
// them 0.5 becomes 6 + 2 = 8 and 1.0 becomes 13 + 2 = 15, so the code fits half a byte.
int levelCode(float level)
{
    if (level < 0.0f)
        return 0;
    if (level < 0.001f)
        return 1;
    if (level > 1.0f)
        return 15;
    return QZ_truncatedValue(level * 13.0f) + 2;
}
} // namespace

// Falls back to 44100 while no rate is known, the rate at which smoothingSteps returns its
// unscaled count.
float QZ_ParaMan::currentSampleRate() const
{
    return (processState && processState->sampleRate > 0.0f) ? processState->sampleRate : 44100.0f;
}

float QZ_ParaMan::smootherTarget(int smoother) const
{
    return shared(block->smoothers[smoother].target).load(std::memory_order_relaxed);
}

void QZ_ParaMan::setSmootherTarget(int smoother, float value)
{
    shared(block->smoothers[smoother].target).store(value, std::memory_order_relaxed);
}

// A count of -1 means the queue was dropped. Until processParameters sets it back to 0, setParam
// applies changes at once; ramps cut off here are settled by the next applyChange for them.
void QZ_ParaMan::dropSmoothingQueue()
{
    if (block)
        shared(block->queueCount).store(-1, std::memory_order_relaxed);
}

void QZ_ParaMan::setParameterValue(int index, float value, float sampleRate, bool immediate)
{
    setParam(index, value, sampleRate, immediate);
}

// Checks and clamps the value, then either posts it to the audio thread or applies it on the
// calling thread. Only smoothed parameters are posted, because the smoothing queue has a single
// owner.
void QZ_ParaMan::setParam(int i, float v, float rate, bool immediate)
{
    const bool loading = stateInfoLevel > 0 || bulkLoad;
    // With the queue dropped, no pass has run since to advance a ramp, so the value has to be set
    // directly. The same holds while a state is being loaded.
    if (loading || (block && shared(block->queueCount).load(std::memory_order_relaxed) == -1))
        immediate = true;
    if (!block || !params_Info || i < 0 || i >= numParams)
    {
        QZ_STD::trace("Can't set Parmeter with ID %d\n", i);
        return;
    }
    // Marked once the value is written, on every way out: a reader that takes the mark reads
    // the new value.
    struct MarkOnReturn
    {
        QZ_ParaMan* manager;
        int index;
        ~MarkOnReturn() { manager->markChanged(index); }
    } markOnReturn{this, i};
    const QZ_ParameterInfo& info = params_Info[i];
    const int kind = info.baseType();
    // Binary data goes through setParameterValueComplex. The guard above is already in place, so
    // this return and the refusals below still mark the parameter as changed.
    if (kind == k_complex)
        return;
    if (kind == k_meter)
    {
        QZ_STD::trace("QZ_ParaMan::setParam k_meter %d %s\n", i, info.name);
        return;
    }
    // A NaN passes both range checks and would reach the audio and the presets.
    if (!std::isfinite(v))
    {
        QZ_STD::trace("ALERT! QZ_ParaMan::setParam refuses non-finite value for %d %s", i, info.name);
        return;
    }
    if (v > info.maxValue)
    {
        QZ_STD::trace("value > params_Info[ id ].maxValue id=%d value=%f, %s", i, static_cast<double>(v), info.name);
        v = info.maxValue;
    }
    else if (v < info.minValue)
    {
        // The revision record has the same minimum and maximum, 4598, so a preset that carries
        // 4500 is reported here and then raised to 4598.
        if (std::strcmp(info.name, "Revision") == 0)
            QZ_STD::trace("Preset for rev %d loaded into rev %d, %s", QZ_truncatedValue(v),
                          QZ_truncatedValue(info.minValue), info.name);
        else
            QZ_STD::trace("value < params_Info[ id ].minValue %s %f < %f", info.name, static_cast<double>(v),
                          static_cast<double>(info.minValue));
        v = info.minValue;
    }
    const int k = block->smootherIndex[i];
    // A parameter without a smoother has a negative index and is applied on the calling thread,
    // and so is everything during loading.
    if (k >= 0 && !loading && mustHandOver())
    {
        handOver(k, v, rate, immediate);
        return;
    }
    // Applied directly, but an older post for the same smoother may still sit in the ring; it has
    // to be overwritten before this value goes in.
    if (k >= 0)
        supersedeHandOver(k, v, rate, immediate);
    applyChange(i, v, rate, immediate);
}

// Keeps the ramp time about equal at different rates: 88200 gives twice the steps of 44100 and
// 22050 gives half. The result stays within 1 to 1000, and a rate of zero or NaN takes the
// default.
int QZ_ParaMan::smoothingSteps(float sampleRate)
{
    if (!(sampleRate > 0.0f) || sampleRate == 44100.0f)
        return kSmoothingSteps;
    const float steps = std::round(static_cast<float>(kSmoothingSteps) * (sampleRate / 44100.0f));
    return steps < 1.0f ? 1 : (steps > 1000.0f ? 1000 : static_cast<int>(steps));
}

// A dropped queue has a count of -1, so the loop does not run and nothing counts as queued.
bool QZ_ParaMan::isQueued(int smoother) const
{
    const int count = shared(block->queueCount).load(std::memory_order_relaxed);
    for (int j = 0; j < count; ++j)
        if (block->queue[j] == smoother)
            return true;
    return false;
}

// A dropped queue is reopened first, since a count of -1 would otherwise become the write index.
// Each smoother is entered at most once, which is why numSmoothed places are enough.
void QZ_ParaMan::appendToQueue(int smoother)
{
    auto count = shared(block->queueCount);
    if (count.load(std::memory_order_relaxed) < 0)
        count.store(0, std::memory_order_relaxed);
    const int n = count.load(std::memory_order_relaxed);
    if (n >= numSmoothed || isQueued(smoother))
        return;
    block->queue[n] = smoother;
    count.store(n + 1, std::memory_order_relaxed);
}

// Ends in one of three ways: the value is written at once, a ramp is queued, or a running ramp
// gets a new target. In the ramp cases the module's cell is left to processParameters, but the
// module may still be notified here.
void QZ_ParaMan::applyChange(int i, float v, float rate, bool immediate)
{
    // Once the value is in place, on every way out: the next parameter pass looks again at
    // which buffers nobody hears.
    struct RecountOnReturn
    {
        std::atomic<bool>& stale;
        ~RecountOnReturn() { stale.store(true, std::memory_order_release); }
    } recountOnReturn{quietBuffersStale};
    const QZ_ParameterInfo& info = params_Info[i];
    const int kind = info.baseType();
    void* pointer = block->modulePointers[i];
    float& value = block->values[i];
    const int k = block->smootherIndex[i];
    bool notifyOnly = false;

    if (k >= 0)
    {
        QZ_ParameterSmoother& s = block->smoothers[k];
        int steps = smoothingSteps(rate);
        float factor = 1.0f / static_cast<float>(steps);
        const bool queued = isQueued(k);
        // Steps left without a queue entry mean the queue was dropped during a ramp. Setting the
        // value to v makes the difference below zero, so the change is finished as an immediate
        // one.
        if (!queued && s.stepsLeft > 0)
        {
            s.stepsLeft = 0;
            s.increment = 0.0f;
            setSmootherTarget(k, v);
            value = v;
        }
        if (immediate)
        {
            // With the value already at v the difference below is zero. A smoother that is still
            // queued for another target gets one step and no increment, and the next pass confirms
            // v and removes it.
            value = v;
            steps = 1;
            factor = 1.0f;
            const int count = shared(block->queueCount).load(std::memory_order_relaxed);
            for (int j = 0; j < count; ++j)
                if (block->smoothers[block->queue[j]].paramIndex == i)
                    QZ_STD::trace("Param %d - %s already queued in slot %d", i, info.name, block->queue[j]);
        }
        // Has to be read before the new target is stored, otherwise the two would be equal every
        // time.
        const bool sameTarget = smootherTarget(k) == v;
        setSmootherTarget(k, v);
        float delta = v - value;
        if (delta == 0.0f && !queued)
            immediate = true;
        // Takes the shorter way round on a range that runs from 0 to maxValue. With a maximum of
        // 100, going from 90 to 10 gives -80 directly but 100 - 80 = +20 through the end, so the
        // ramp climbs and processParameters wraps it.
        if (info.hasFlag(kPF_wrapAround))
        {
            const float alt = delta < 0.0f ? info.maxValue + delta : delta - info.maxValue;
            if (std::fabs(alt) < std::fabs(delta))
                delta = alt;
        }
        const int before = s.stepsLeft;
        // Posting the same target again must not restart a running ramp. The increment is per full
        // step, while stepsLeft counts in units, the measure that processParameters subtracts.
        if (!sameTarget)
        {
            s.increment = delta * factor;
            s.stepsLeft = steps * kUnitsPerStep;
        }
        // No ramp was running, so the smoother is not being advanced: either it is queued now or
        // the value is written here.
        if (before <= 0)
        {
            if (!immediate)
            {
                appendToQueue(k);
                notifyOnly = true;
            }
            else
            {
                s.stepsLeft = 0;
                s.increment = 0.0f;
                value = v;
                if (pointer)
                    *static_cast<float*>(pointer) = v;
            }
        }
        else if (!immediate)
            notifyOnly = true;
    }

    QZ_AudioObject* module = manager->getModule(info.moduleIndex);
    if (!notifyOnly)
    {
        // Integer and reference values are kept whole, with halves going up: 2.5 is stored as 3.
        value = (kind == k_integer || kind == k_reference) ? std::floor(v + 0.5f) : v;
        if (pointer)
        {
            if (kind == k_float)
                *static_cast<float*>(pointer) = v;
            else if (kind == k_integer || kind == k_reference)
            {
                *static_cast<std::int32_t*>(pointer) = QZ_roundedValue(v);
                // A changed modulation source can alter which sources are active. While recounts
                // are held, only the wish is noted, so a group of changes does not recount each
                // time.
                if (info.hasFlag(kPF_modSource) && module && module->isModulationUsed(info.moduleIndex))
                {
                    if (activityRecountHeld)
                        activityRecountWanted = true;
                    else
                        updateModSourceActivity(false);
                }
            }
        }
    }
    // A parameter without a cell reaches its module through this call alone. During a ramp the
    // module gets the end value, not the current one.
    if ((!pointer || info.hasFlag(kPF_alwaysNotify)) && module)
    {
        const int port = info.moduleParamIndex;
        const float clamped = v;
        module->parameterChanged(&port, &v, &rate);
        // The module may change the value through the pointer, as the core does when it turns a
        // refused target into -1. For references the stored value follows, so presets do not save
        // the refused target.
        if (kind == k_reference && v != clamped)
            value = v;
    }
    if (info.hasFlag(kPF_notifyCircuit) && module)
        sendMessage(0, QZ_EngineMessage::kGlobalDataChanged, module->getModuleIndex(), module->getGlobalData());
}

// --- hand-over from other threads ---------------------------------------------------------

bool QZ_ParaMan::mustHandOver() const
{
    // Before the first processParameters call no audio thread is recorded, and changes are applied
    // where they are made.
    const std::thread::id audio = audioThread.load(std::memory_order_relaxed);
    return audio != std::thread::id() && audio != std::this_thread::get_id();
}

void QZ_ParaMan::handOver(int smoother, float value, float sampleRate, bool immediate)
{
    QZ_ParameterHandoff& h = block->handoff[smoother];
    shared(h.value).store(value, std::memory_order_relaxed);
    shared(h.rate).store(sampleRate, std::memory_order_relaxed);
    // The flag is added to whatever is already posted, so a smooth change that follows an
    // immediate one does not cancel it before the drain. Value, rate and flag are written before
    // the pending exchange, whose release makes them visible to the thread that takes it.
    if (immediate)
        shared(h.immediate).fetch_or(1, std::memory_order_relaxed);
    // Each smoother stands in the ring at most once, so the ring (one cell per smoother)
    // never runs full; a newer value of a pending smoother only replaces the posted one.
    if (shared(h.pending).exchange(1, std::memory_order_acq_rel) == 0 && !pushRing(smoother))
    {
        // Cleared again so that the next change of this smoother tries to enter the ring;
        // otherwise it would count as posted for good.
        shared(h.pending).store(0, std::memory_order_release);
        QZ_STD::trace("ALERT! QZ_ParaMan hand-over ring full, change of %d lost", block->smoothers[smoother].paramIndex);
    }
}

void QZ_ParaMan::supersedeHandOver(int smoother, float value, float sampleRate, bool immediate)
{
    // A change posted earlier must not land after this one: the drain applies this value
    // again instead, which changes nothing.
    QZ_ParameterHandoff& h = block->handoff[smoother];
    // Without a pending post there is nothing that could land later.
    if (shared(h.pending).load(std::memory_order_acquire) == 0)
        return;
    shared(h.value).store(value, std::memory_order_relaxed);
    shared(h.rate).store(sampleRate, std::memory_order_relaxed);
    shared(h.immediate).store(immediate ? 1 : 0, std::memory_order_relaxed);
}

// Several threads may push at once. A cell is free for a position when its sequence equals that
// position and filled when it is one higher. With 8 cells, position 3 finds sequence 3, leaves 4,
// and popRing sets 11, the next position that uses the cell.
bool QZ_ParaMan::pushRing(int smoother)
{
    auto head = shared(block->ringHead);
    std::uint32_t position = head.load(std::memory_order_relaxed);
    QZ_HandoffCell* cell = nullptr;
    for (;;)
    {
        cell = &block->ring[position & block->ringMask];
        const std::uint32_t sequence = shared(cell->sequence).load(std::memory_order_acquire);
        // The signed difference stays correct when the 32-bit counters wrap around: sequence 0
        // against position 0xFFFFFFFF gives 1.
        const auto difference = static_cast<std::int32_t>(sequence - position);
        if (difference == 0)
        {
            // Claims the position for this thread. On failure the exchange loads the current head
            // into position, and the loop looks at the new cell.
            if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
            return false;
        else
            position = head.load(std::memory_order_relaxed);
    }
    // The cell must be filled before its sequence is released, because popRing reads it as soon as
    // it sees the new number.
    cell->smoother = smoother;
    shared(cell->sequence).store(position + 1, std::memory_order_release);
    return true;
}

// For a single reader only: ringTail is a plain field without protection against a second one.
bool QZ_ParaMan::popRing(int* smoother)
{
    const std::uint32_t position = block->ringTail;
    QZ_HandoffCell& cell = block->ring[position & block->ringMask];
    const std::uint32_t sequence = shared(cell.sequence).load(std::memory_order_acquire);
    // Also true for a cell that a thread has claimed but not yet filled; that entry waits for a
    // later call.
    if (sequence != position + 1)
        return false;
    *smoother = cell.smoother;
    // Hands the cell to the push that comes one lap later.
    shared(cell.sequence).store(position + block->ringMask + 1, std::memory_order_release);
    block->ringTail = position + 1;
    return true;
}

void QZ_ParaMan::drainHandoff()
{
    // At most one ring's worth per call: threads that keep posting while the drain runs
    // must not hold the audio thread here; what they post later waits for the next call.
    int smoother = 0;
    for (std::uint32_t taken = 0; taken <= block->ringMask && popRing(&smoother); ++taken)
    {
        QZ_ParameterHandoff& h = block->handoff[smoother];
        // Pending is cleared before the value is read. A post that arrives after this gets a ring
        // entry of its own, and one that came earlier is covered by the read below. In the reverse
        // order, a value posted between the read and the clear would be lost.
        shared(h.pending).exchange(0, std::memory_order_acq_rel);
        const float value = shared(h.value).load(std::memory_order_relaxed);
        const float rate = shared(h.rate).load(std::memory_order_relaxed);
        const bool immediate = shared(h.immediate).exchange(0, std::memory_order_relaxed) != 0;
        applyChange(block->smoothers[smoother].paramIndex, value, rate, immediate);
    }
}

// --- reading ---------------------------------------------------------------------------------

float QZ_ParaMan::getParameterValue(int index, bool published)
{
    // The range check below comes after the mapping, so it also covers what the mapping returns.
    if (published)
        index = mapPublishedIndex(index);
    if (!block || !params_Info || index < 0 || index >= numParams)
        return 0.0f;
    const int k = block->smootherIndex[index];
    if (k >= 0)
    {
        QZ_ParameterHandoff& h = block->handoff[k];
        // A posted change is newer than the smoother's target, so it wins. A caller who sets a
        // value and reads it back gets the value after clamping, even before the audio thread has
        // seen it.
        if (shared(h.pending).load(std::memory_order_acquire) != 0)
            return shared(h.value).load(std::memory_order_relaxed);
        return smootherTarget(k);
    }
    void* pointer = block->modulePointers[index];
    const int kind = params_Info[index].baseType();
    // A meter may change on another thread than the reader's (the InterCom queue's count).
    if (kind == k_meter && pointer)
        return std::atomic_ref<float>(*static_cast<float*>(pointer)).load(std::memory_order_relaxed);
    // An integer cell holds a 32-bit integer and may have been changed by the module itself. Float
    // parameters come from the value table instead, as their cells can contain an XY offset.
    if (kind == k_integer && pointer)
        return static_cast<float>(*static_cast<const std::int32_t*>(pointer));
    return block->values[index];
}

void* QZ_ParaMan::getModuleValuePointer(int index)
{
    return (block && index >= 0 && index < numParams) ? block->modulePointers[index] : nullptr;
}

// The block keeps the address, so the memory must outlive its use or be replaced here. In spite of
// the float type, integer and reference parameters use the cell as a 32-bit integer.
void QZ_ParaMan::setModuleValuePointer(int index, float* pointer)
{
    if (block && index >= 0 && index < numParams)
    {
        block->modulePointers[index] = pointer;
        notePointersSet();
    }
    markChanged(index);
}

// --- the core process function ---------------------------------------------------------------

QZ_ProcessFunction QZ_ParaMan::getProcessFunction(QZ_ProcessState* /*state*/)
{
    return &QZ_ParaMan::processCore;
}

void QZ_ParaMan::processCore(int* /*start*/, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* /*state*/)
{
    // The process function is static, so the manager comes in through the slot's object.
    static_cast<QZ_ParaMan*>(slot->object)->processParameters(*count);
}

bool QZ_ParaMan::processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    // The core's pass is the same in a quiet chunk; it has no audio rows to look at after it.
    if (slot->process != &QZ_ParaMan::processCore || slot->object != this || getNumChannels() != 0)
        return QZ_AudioObject::processQuietly(start, count, slot, state);
    processParameters(count);
    return true;
}

// Makes the same test as popRing without taking the entry. A post that arrives just after it waits
// for the next chunk.
bool QZ_ParaMan::handoffWaiting() const
{
    const std::uint32_t position = block->ringTail;
    return shared(block->ring[position & block->ringMask].sequence).load(std::memory_order_acquire) == position + 1;
}

// The axis works as a percentage. At x = 50 a right/up range of 40 gives +20; at x = -50 a
// left/down range of -40 gives -20, so each range is the offset reached at the end of its side.
float QZ_ParaMan::xyOffset(const QZ_XYAssignment& record, float x) const
{
    return x > 0.0f ? record.rangeRightUp * x * 0.01f : record.rangeLeftDown * x * -0.01f;
}

// The order matters: posted changes are applied first, ramps advance, their values go to the
// cells, and the XY offsets are added and limited last. The offsets would be overwritten if the
// ramps were written after them.
void QZ_ParaMan::processParameters(int units)
{
    // Stored again in each pass, so the hand-over keeps working when the host moves processing to
    // another thread.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    checkpoint("in");
    if (!block)
        return;
    auto count = shared(block->queueCount);
    if (count.load(std::memory_order_relaxed) == -1)
        count.store(0, std::memory_order_relaxed);
    // Most chunks find the ring empty: one look instead of the drain's calls.
    if (handoffWaiting())
        drainHandoff();

    // Smoothing; a finished smoother is replaced by the last queue entry.
    int touchedCount = 0;
    // The index moves on only when an entry stays. If smoother 4 finishes in the queue 4, 7, 9,
    // the 9 takes its place and is still advanced in this pass.
    for (int j = 0; j < count.load(std::memory_order_relaxed);)
    {
        QZ_ParameterSmoother& s = block->smoothers[block->queue[j]];
        const int p = s.paramIndex;
        float& value = block->values[p];
        s.stepsLeft -= units;
        if (s.stepsLeft > 0)
        {
            // A whole chunk adds the step itself, as it always did.
            value += units == kUnitsPerStep ? s.increment
                                            : s.increment * (static_cast<float>(units) / kUnitsPerStep);
            const QZ_ParameterInfo& info = params_Info[p];
            if (info.hasFlag(kPF_wrapAround))
            {
                if (value < info.minValue)
                    value += info.maxValue - info.minValue;
                else if (value > info.maxValue)
                    value -= info.maxValue - info.minValue;
            }
            ++j;
        }
        else
        {
            // Marks the smoother as idle, so that the next change queues it again. Taking the
            // target itself removes the rounding error of the added increments.
            s.stepsLeft = -1;
            value = smootherTarget(block->queue[j]);
            const int last = count.load(std::memory_order_relaxed) - 1;
            block->queue[j] = block->queue[last];
            count.store(last, std::memory_order_relaxed);
        }
        block->touched[touchedCount] = p;
        block->status[p] = touchedCount;
        ++touchedCount;
    }
    // Writes the plain values and so replaces any XY offset from the last pass in these cells.
    for (int t = touchedCount - 1; t >= 0; --t)
    {
        const int p = block->touched[t];
        if (void* pointer = block->modulePointers[p])
            *static_cast<float*>(pointer) = block->values[p];
    }

    // XY modulation on top of the targets' values.
    int xyCount = 0;
    for (int a = 0; a < numXYAxes; ++a)
    {
        const float x = block->values[block->axisList[a]];
        for (int s = 0; s < numXYSlots; ++s)
        {
            QZ_XYAssignment& record = block->xyAssignments[a * numXYSlots + s];
            const int t = record.targetParam;
            if (t < 0)
                continue;
            // Targets are listed once per slot, so the same parameter can appear several times;
            // the status value sorts this out.
            block->xyTouched[xyCount++] = t;
            const float offset = xyOffset(record, x);
            record.offset = offset;
            auto* target = static_cast<float*>(block->modulePointers[t]);
            if (!target)
                continue;
            // A status of -3 means an earlier slot has already written this cell in the current
            // pass. The first slot starts from the plain value, so offsets do not pile up between
            // passes: a value of 10 with offsets 5 and -2 gives 13.
            if (block->status[t] == -3)
                *target += offset;
            else
            {
                *target = block->values[t] + offset;
                block->status[t] = -3;
            }
        }
    }
    for (int e = 0; e < xyCount; ++e)
    {
        // The limit is applied after all offsets are summed, so opposite offsets can cancel first.
        // Setting the status to -1 skips repeated entries and prepares the next pass.
        const int t = block->xyTouched[e];
        if (block->status[t] == -1)
            continue;
        block->status[t] = -1;
        if (auto* target = static_cast<float*>(block->modulePointers[t]))
        {
            const float lo = params_Info[t].minValue;
            const float hi = params_Info[t].maxValue;
            // The next line limits without branches. For a range of 0 to 100, x = 130 gives (130 +
            // 100 - 30) / 2 = 100, and x = 40 gives (40 + 100 - 60) / 2 = 40.
            const float x = *target;
            *target = (std::fabs(x - lo) + hi + lo - std::fabs(x - hi)) * 0.5f;
        }
    }
    // Ramps and XY offsets move cells without a change arriving.
    // A plain load first: the exchange locks the bus, and most chunks find the flag clear.
    const bool stale = quietBuffersStale.load(std::memory_order_relaxed) &&
                       quietBuffersStale.exchange(false, std::memory_order_acq_rel);
    if (stale || touchedCount > 0 || xyCount > 0)
        updateQuietModBuffers();
    checkpoint("out");
}

// --- XY assignments ----------------------------------------------------------------------------

QZ_XYAssignment* QZ_ParaMan::getXYAssignment(int axis, int slot)
{
    if (!block || axis < 0 || axis >= numXYAxes || slot < 0 || slot >= numXYSlots)
        return nullptr;
    return &block->xyAssignments[axis * numXYSlots + slot];
}

bool QZ_ParaMan::isXYTarget(int paramID) const
{
    // Axes, slot targets and slot ranges are shut out, so an XY slot can't steer the XY controls.
    // The type is compared whole, which admits plain floats only.
    const bool inXYBlock = paramID >= parameterOffset && paramID < parameterOffset + modUsageBase();
    return paramID >= 0 && paramID < numParams && params_Info[paramID].type == k_float && !inXYBlock;
}

// A target of -2 keeps the present one and just refreshes the offset, while other negative values
// clear the slot. The slot's bit stays set during the work, and any new way out below that point
// has to clear it.
void QZ_ParaMan::assignXY(int a, int s, int t)
{
    QZ_XYAssignment* record = getXYAssignment(a, s);
    if (!record)
        return;
    if (t >= 0 && !isXYTarget(t))
    {
        QZ_STD::trace("WARNING! XY slot %d%d can not steer parameter %d", a + 1, s + 1, t);
        return;
    }
    // Setting the target and the axis below must never come back into this slot's assignment.
    const std::uint64_t slotBit = std::uint64_t{1} << (a * numXYSlots + s);
    // One bit per slot limits the layout to 64 slots over all axes.
    if (xyAssigning & slotBit)
        return;
    xyAssigning |= slotBit;
    const int axisParam = block->axisList[a];
    const int axisSmoother = block->smootherIndex[axisParam];
    // A smoothed axis is taken at the end of its ramp, not at its position now.
    const float x = axisSmoother >= 0 ? smootherTarget(axisSmoother) : block->values[axisParam];
    const float rate = currentSampleRate();
    if (t != -2)
    {
        if (t < 0)
            t = -1;
        if (t >= 0)
        {
            setParam(t, block->values[t], rate, false);
            // The two range parameters may reach the target's full span in either direction: a
            // target from 0 to 1 gets limits of -1 and 1, and a stored range of 50 is cut to 1.
            const float d = params_Info[t].maxValue - params_Info[t].minValue;
            const int rangeBase = pastLastAxis + 3 * (a * numXYSlots + s);
            for (int r = 1; r <= 2; ++r)
            {
                params_Info[rangeBase + r].minValue = -d;
                params_Info[rangeBase + r].maxValue = d;
            }
            record->rangeRightUp = std::fmin(std::fmax(record->rangeRightUp, -d), d);
            record->rangeLeftDown = std::fmin(std::fmax(record->rangeLeftDown, -d), d);
        }
        if (record->targetParam != t)
        {
            // Setting the old target to its own value writes the plain value back to its cell;
            // otherwise the last XY offset could remain there.
            if (record->targetParam >= 0)
                setParam(record->targetParam, block->values[record->targetParam], rate, false);
            record->targetParam = t;
        }
    }
    record->offset = xyOffset(*record, x);
    // Sends the axis its present value again, so that the change passes through the normal path
    // and its notifications.
    setParam(axisParam, x, rate, false);
    xyAssigning &= ~slotBit;
}

void QZ_ParaMan::clearXYAssignments()
{
    for (int a = 0; a < numXYAxes; ++a)
        for (int s = 0; s < numXYSlots; ++s)
            assignXY(a, s, -1);
}

// --- the core module's own reactions -------------------------------------------------------------

void QZ_ParaMan::parameterChanged(const int* localIndex, float* value, float* /*rate*/)
{
    // The local indices run through the axes, the XY slots in threes, the usage words, the matrix
    // slots in fives and then the fixed records. The base functions mark where each group starts.
    const int l = *localIndex;
    if (l < xySlotBase() || l >= fixedBase() + kCore_NumFixed)
        return;
    if (l < modUsageBase())
    {
        // With two slots per axis, an offset of 10 into the slot records gives r = 3, so axis 1
        // and slot 1, and the remainder 1 names the right/up range. A range change assigns the
        // present target again, which limits the range and renews the offset.
        const int r = (l - xySlotBase()) / 3;
        const int a = r / numXYSlots;
        const int s = r % numXYSlots;
        if ((l - xySlotBase()) % 3 == 0)
        {
            int t = QZ_truncatedValue(*value);
            if (t != -1 && (t < 3 * numXYAxes * numXYSlots || !isXYTarget(t)))
            {
                QZ_STD::trace("WARNING! XY slot %d%d can not steer parameter %d", a + 1, s + 1, t);
                *value = -1.0f;
                t = -1;
            }
            assignXY(a, s, t);
        }
        else
            assignXY(a, s, block->xyAssignments[r].targetParam);
        return;
    }
    if (l < matrixBase())
        return;
    if (l < fixedBase())
    {
        // Only a slot's target changes the routing; its sources and depths need no reaction here.
        if ((l - matrixBase()) % 5 != 0)
            return;
        int t = QZ_truncatedValue(*value);
        if (t != -1)
        {
            // The index is checked before the lookup, so a target outside the table leaves the
            // record null and is refused below.
            const QZ_ModuleRecord* record =
                (t >= 0 && t < numParams) ? manager->getModuleInfo(params_Info[t].moduleIndex) : nullptr;
            // The core sits in no voice group, so a slot can never steer its own depth.
            if (t < l || t >= numParams || params_Info[t].type != k_float || !record || record->voiceGroup < 0)
            {
                *value = -1.0f;
                t = -1;
            }
        }
        if (processState && processState->matrixSlots)
            processState->matrixSlots[(l - matrixBase()) / 5].target = t;
        // Requested for a refused or cleared target too, because the slot may have had a different
        // one before.
        manager->requestRoutingUpdate();
        return;
    }
    switch (l - fixedBase())
    {
    case kCore_PFile:
        manager->notifyHost(kHostProgramChanged, 0);
        break;
    case kCore_MidiC:
        // The second entry selects the action and the first names the parameter. Clearing all
        // assignments does not use the first, and unlisted actions do nothing.
        switch (midiCommand[1])
        {
        case 0:
            manager->removeMidiAssignment(midiCommand[0]);
            break;
        case 1:
            manager->setMidiLearnParameter(midiCommand[0]);
            break;
        case 3:
            manager->addMidiLearnParameter(midiCommand[0]);
            break;
        case 4:
            manager->clearMidiAssignments();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// --- complex parameters ------------------------------------------------------------------------

void QZ_ParaMan::setParameterValueComplex(int i, const void* data, int length)
{
    if (!data)
    {
        QZ_STD::trace("QZ_ParaMan::setParameterValueComplex with NULL data");
        return;
    }
    if (!params_Info || i < 0 || i >= numParams)
    {
        QZ_STD::trace("WTF? QZ_ParaMan::setParameterValueComplex Param %d is NULL", i);
        return;
    }
    const QZ_ParameterInfo& info = params_Info[i];
    if (info.baseType() != k_complex)
        return;
    const int n = static_cast<int>(info.maxValue);
    // The unsigned comparison also refuses negative lengths: -1 becomes the largest unsigned value
    // and exceeds any size.
    if (static_cast<unsigned>(length) > static_cast<unsigned>(n))
    {
        QZ_STD::trace("COMPLEX PARAM TOO BIG");
        return;
    }
    // Zero stands for the full size, so the caller's data must then hold that many bytes. This has
    // to come before the text check, which would otherwise search nothing and refuse the text.
    if (length == 0)
        length = n;
    if (info.type == k_complexText && !std::memchr(data, 0, static_cast<std::size_t>(length)))
    {
        QZ_STD::trace("ALERT! QZ_AudioMan::setParameterValueComplex text too long for %s (%d)", info.name, length);
        return;
    }
    QZ_AudioObject* module = manager->getModule(info.moduleIndex);
    if (!module)
        return;
    const int port = info.moduleParamIndex;
    // With storage the bytes are copied straight in; without it the module receives them through
    // setComplexParameter. Modules with the notify flag get that call in both cases.
    void* storage = module->getParameterValuePointer(port);
    if (storage)
        std::memcpy(storage, data, static_cast<std::size_t>(length));
    if (info.hasFlag(kPF_alwaysNotify) || !storage)
        module->setComplexParameter(&port, data, length);
    if (info.hasFlag(kPF_alwaysNotify))
    {
        // The zeros are placeholders: the call only announces a change, and it comes after the
        // data is in place.
        float zeroValue = 0.0f;
        float zeroRate = 0.0f;
        module->parameterChanged(&port, &zeroValue, &zeroRate);
    }
}

void QZ_ParaMan::scheduleComplexParamNotification(int index)
{
    // A parameter that is already waiting is not entered twice. Zero marks a free slot, so index 0
    // can't be queued.
    for (std::int32_t entry : complexQueue)
        if (entry == index)
            return;
    // If no slot is free, this stays 0 and the new index replaces the entry there.
    int slot = 0;
    for (int s = 0; s < kComplexQueueSlots; ++s)
        if (complexQueue[s] == 0)
        {
            slot = s;
            break;
        }
    complexQueue[slot] = index;
    QZ_STD::trace("QZ_ParaMan::scheduleComplexParamNotification( %d )", index);
}

void* QZ_ParaMan::getParameterData(int localIndex)
{
    switch (localIndex - fixedBase())
    {
    case kCore_updCplx:
        // Each call takes one waiting index out of the queue and returns 0 when none is left, so a
        // reader repeats the call until it sees 0. The result lives in a member that the next call
        // overwrites.
        complexResult = 0;
        for (std::int32_t& entry : complexQueue)
            if (entry != 0)
            {
                complexResult = entry;
                entry = 0;
                break;
            }
        if (complexResult > 0)
            QZ_STD::trace("QZ_ParaMan::getParameterData complexParamUpdateResult %d", complexResult);
        return &complexResult;
    case kCore_Levels:
        // One byte per channel, with the input code in the upper half and the output code in the
        // lower: an input of 1.0 and an output of 0.5 give 0xF8.
        for (int c = 0; c < 16; ++c)
            levelData[c] = static_cast<std::uint8_t>((levelCode(manager->getInputLevel(c)) << 4) |
                                                     levelCode(manager->getOutputLevel(c)));
        return levelData;
    default:
        QZ_STD::trace("QZ_ParaMan::getParameterData ( int id ) wrong id!!!|n");
        return nullptr;
    }
}
