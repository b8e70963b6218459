// The voice circuit's MultiCore rendering. The pool starts the first time MultiCore is wanted,
// on the thread of the call that switched it on or, for a switch inside a block, of the idle
// work that switch wakes, with one worker fewer than the cores the process may use:
// with a worker per voice slot, every call of at most 64 samples woke sixteen threads, which
// on a machine of two cores cost more than the voices. The process function queues the rest
// of each voice's call as a job once its events are applied; the batch then runs on the pool
// and the audio thread together, each job into its voice slot's render area. A call in which
// no voice has an event hands its batch over before the visits' countdown, and with no note
// due and no child to run for the reference voice first, before the scheduling. The audio
// thread renders on the call's process state itself, a worker's share it runs in the worker's
// place too; a worker on its own copy, made once a batch on the worker. The audio thread then
// adds the areas in.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_AudioMan.h"
#include "QZ_PlatformCpu.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceRandom.h"
#include "QZ_DenormalGuard.h"
#include "QZ_FloatRows.h"
#include "QZ_ProcessState.h"
#include "QZ_RenderAreaParts.h"
#include "QZ_STD.h"
#include "QZ_TraceRing.h"
#include "QZ_VoiceWorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

namespace
{
// Batches in a row without a worker's job before the voices stay on the audio thread, and
// the calls they stay there (about 0.2 s at 44.1 kHz).
constexpr int kBatchesBeforeSittingOut = 8;
constexpr int kCallsSittingOut = 128;
// Calls whose cost is not weighed after the voices change threads: their data is still in the
// other core's caches. A sit-out because the workers cost more doubles while they keep costing
// more, up to kMaxCallsAloneForCost (about 1.5 s at 44.1 kHz); what alone costs is measured
// again after every kWindowsBetweenAloneCosts windows with the workers.
constexpr int kWarmCalls = 2;
constexpr int kMaxCallsAloneForCost = 1024;
constexpr int kWindowsBetweenAloneCosts = 64;
constexpr int kNoFade = QZ_VoiceRecord::kNoFade;

// Whether a share's whole channel rows go in and out eight floats at a time, asked once as the
// library loads.
const bool kWideShareRows = QZ_Platform::cpuRunsAvx();

// One run of floats added in (to[k] += from[k]) or cleared, sixteen floats a pass (count a
// multiple of 16).
[[gnu::target("avx")]] void addRunWide(float* to, const float* from, int count)
{
    for (int k = 0; k < count; k += 16)
    {
        _mm256_storeu_ps(to + k, _mm256_add_ps(_mm256_loadu_ps(to + k), _mm256_loadu_ps(from + k)));
        _mm256_storeu_ps(to + k + 8, _mm256_add_ps(_mm256_loadu_ps(to + k + 8), _mm256_loadu_ps(from + k + 8)));
    }
}

[[gnu::target("avx")]] void zeroRunWide(float* to, int count)
{
    const __m256 zero = _mm256_setzero_ps();
    for (int k = 0; k < count; k += 16)
    {
        _mm256_storeu_ps(to + k, zero);
        _mm256_storeu_ps(to + k + 8, zero);
    }
}

// The channels' rows (64 floats apart) of samples first .. first + count - 1: for a whole
// sub-block they lie end to end, one run.
void addChannelRows(float* to, const float* from, int channels, int first, int count)
{
    if (first == 0 && count == 64 && kWideShareRows)
    {
        addRunWide(to, from, 64 * channels);
        return;
    }
    for (int c = 0; c < channels; ++c)
        QZ_FloatRows::add(to + 64 * c + first, from + 64 * c + first, count);
}

void zeroChannelRows(float* to, int channels, int first, int count)
{
    if (first == 0 && count == 64 && kWideShareRows)
    {
        zeroRunWide(to, 64 * channels);
        return;
    }
    QZ_FloatRows::zeroRows(to + first, 64, channels, count);
}

// A batch's voices take microseconds: the platform's clock of whole microseconds is too coarse.
std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

bool QZ_VoiceCircuitMin::CallCosts::add(float cost)
{
    costs[filled++] = cost;
    return filled == kWindow;
}

float QZ_VoiceCircuitMin::CallCosts::median()
{
    // A call the audio thread was taken off its core for weighs no more than any other.
    std::nth_element(costs, costs + kWindow / 2, costs + kWindow);
    filled = 0;
    return costs[kWindow / 2];
}

int QZ_VoiceCircuitMin::getWorkerCount() const
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    return pool ? pool->workerCount() : 0;
}

void QZ_VoiceCircuitMin::startWantedWorkers()
{
    if (!workersWanted.load(std::memory_order_acquire) || workerPool.load(std::memory_order_acquire))
        return;
    const int workers = std::min(QZ_VoiceWorkerPool::usableCores() - 1, voiceSlots - 1);
    allocateRenderAreas();
    executors = std::make_unique<Executor[]>(static_cast<std::size_t>(std::max(0, workers)) + 1);
    takeover = std::make_unique<Takeover>();
    // Set here, not on the workers: the audio thread runs a share whose worker has not begun,
    // maybe before that worker's thread ever ran.
    for (int e = 0; e <= std::max(0, workers); ++e)
    {
        executors[e].batch = ~0u;
        executors[e].workerBatch = ~0u;
        executors[e].areaClear[0] = executors[e].areaClear[1] = false;
        executors[e].pairBatch = ~0u;
        executors[e].pairReady = false;
    }
    for (int v = 0; v < kMaxVoiceSlots; ++v)
        voiceRandom[v].state = QZ_VoiceRandom::makeVoiceState(v);
    auto* pool = new QZ_VoiceWorkerPool(workers, &QZ_VoiceCircuitMin::renderJob, nullptr, this,
                                        &QZ_VoiceCircuitMin::tidyWorkerArea);
    workerPool.store(pool, std::memory_order_release);
}

void QZ_VoiceCircuitMin::wantWorkers()
{
    // Once: the call that switched MultiCore on starts them, or the idle work this wakes.
    if (!workersWanted.exchange(true, std::memory_order_acq_rel) && manager)
        manager->requestIdleWork();
}

void QZ_VoiceCircuitMin::stopWorkers()
{
    QZ_VoiceWorkerPool* pool = workerPool.exchange(nullptr, std::memory_order_acq_rel);
    if (pool)
    {
        // What MultiCore did for the voices, to tell idle cores from busy ones afterwards.
        const QZ_VoiceWorkerPool::Counts& c = pool->counts();
        QZ_STD::trace("voice workers: %u batches (%u with a worker's share, %u late, %u slow but on time, "
                      "%u shares taken over), %u calls sat out (%u times as the workers cost more, %u to "
                      "measure the voices alone)",
                      c.batches, c.helped, c.late, c.coldWaits, c.takenOver, callsSatOut, sitOutsForCost,
                      aloneMeasures);
    }
    delete pool;
}

void QZ_VoiceCircuitMin::renderVoiceJob(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* /*state*/)
{
    if (slot->voice >= voiceSlots || jobCount >= kMaxVoiceSlots)
        return;
    // Field by field, stored only when changed: while the sounding voices stay, a call queues
    // the jobs of the last, and the lines stay on the workers' cores, which read them.
    QZ_VoiceJob& job = batch.jobs[jobCount++];
    storeChanged(job.voice, static_cast<int>(slot->voice));
    storeChanged(job.start, *start);
    storeChanged(job.count, *count);
}

namespace
{
// A worker's copy of the call's process state: all of it but what the audio thread's own jobs
// change in the original meanwhile (the area pointers, the current key and velocity, the
// voice's random state and the state's noise, the published modulation values), which the
// worker sets or writes in its copy itself.
void copyForWorker(QZ_ProcessState& to, const QZ_ProcessState& from)
{
    static_assert(std::is_standard_layout_v<QZ_ProcessState> && std::is_trivially_copyable_v<QZ_ProcessState>);
    static_assert(offsetof(QZ_ProcessState, currentKey) < offsetof(QZ_ProcessState, voiceRandom) &&
                  offsetof(QZ_ProcessState, noiseBuilt) < offsetof(QZ_ProcessState, smoothingMode));
    auto copyRange = [&](std::size_t begin, std::size_t end) {
        std::memcpy(reinterpret_cast<char*>(&to) + begin, reinterpret_cast<const char*>(&from) + begin, end - begin);
    };
    copyRange(0, offsetof(QZ_ProcessState, workArea));
    to.channelPositions = from.channelPositions;
    copyRange(offsetof(QZ_ProcessState, moduleTable), offsetof(QZ_ProcessState, modBufferTable));
    copyRange(offsetof(QZ_ProcessState, modBufferUsage), offsetof(QZ_ProcessState, currentKey));
    copyRange(offsetof(QZ_ProcessState, smoothingMode), sizeof(QZ_ProcessState));
}

// Points a process state's render fields at parts; gives back where they pointed before.
QZ_RenderAreaParts pointStateAt(QZ_ProcessState& state, const QZ_RenderAreaParts& parts)
{
    const QZ_RenderAreaParts before{state.workArea, state.modBuffers, state.modBufferTable, state.rowArea};
    state.workArea = parts.channels;
    state.modBuffers = parts.modBuffers;
    state.modBufferTable = parts.table;
    state.rowArea = parts.rows;
    return before;
}
} // namespace

void QZ_VoiceCircuitMin::prepareShareArea(float* area, bool cleared) const
{
    // The call's chunks of the channels zeroed, and the global modulation buffers below the
    // circuit's own, which no voice writes. A voice fills the buffers from the circuit's own
    // on before it reads them, so the area serves all the share's voices in turn, as the
    // call's state serves the audio thread's.
    const int channels = numChannels + channelOffset;
    const QZ_RenderAreaParts parts = renderAreaParts(area, channels);
    if (!cleared)
        zeroChannelRows(area, channels, 16 * batch.start, 16 * batch.count);
    const auto globalBuffers = static_cast<std::size_t>(batch.globalBuffers);
    std::memcpy(parts.modBuffers, batch.modBuffers, sizeof(float) * 16 * globalBuffers);
    if (batch.modBufferTable)
        std::memcpy(parts.table, batch.modBufferTable, sizeof(std::int32_t) * globalBuffers);
}

void QZ_VoiceCircuitMin::renderTakenOverJob(int index, int executor)
{
    // The call's own state, pointed at the executor's takeover area for the job and put back
    // after it: only fields the workers leave out of their copies change meanwhile, and the
    // share's voices sum into an area of their own, added in executor order as a worker's.
    QZ_ProcessState* state = batch.state;
    Takeover& t = *takeover;
    const QZ_RenderAreaParts parts = renderAreaParts(takeoverArea(executor), numChannels + channelOffset);
    const QZ_RenderAreaParts callParts = pointStateAt(*state, parts);
    if (t.batch != batch.number || t.executor != executor)
    {
        prepareShareArea(parts.channels, false);
        t.callReady = beginVoiceCall(state, t.call);
        // On the audio thread, as the process call's own.
        if (t.callReady && callerCall)
            shareCallValues(t.call, *callerCall);
        t.batch = batch.number;
        t.executor = executor;
    }
    if (t.callReady)
    {
        const QZ_VoiceJob job = batch.jobs[index];
        const QZ_VoiceRandom::Scope random(*state, &voiceRandom[job.voice].state);
        const QZ_STD::RealtimeTraceScope deferTraces;
        const QZ_Platform::DenormalGuard flushDenormals;
        renderJobVoices(t.call, job, executor, false);
    }
    pointStateAt(*state, callParts);
}

void QZ_VoiceCircuitMin::renderJob(void* self, int index, int executor)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(self);
    const Batch& batch = circuit->batch;
    const QZ_VoiceJob job = batch.jobs[index];
    // Its voice renders at its partner's turn, which follows on the same executor.
    if (job.pair == QZ_VoiceJob::kRenderedLater)
        return;
    // Past this, an executor other than the audio thread's is its worker.
    if (executor != 0 && !circuit->workerPool.load(std::memory_order_relaxed)->onWorkerThread(executor))
    {
        circuit->renderTakenOverJob(index, executor);
        return;
    }
    Executor& e = circuit->executors[executor];
    // The voice's random numbers follow the voice, whichever thread renders it.
    QZ_VoiceRandom::VoiceState* const random = &circuit->voiceRandom[job.voice].state;
    // The audio thread renders on the call's own state, with the process call's voice call
    // when it was handed over: it was found for that state already.
    if (executor == 0 && circuit->callerCall)
    {
        const QZ_VoiceRandom::Scope drawsOfVoice(*circuit->callerCall->state, random);
        circuit->renderJobVoices(*circuit->callerCall, job, 0, false);
        return;
    }
    // Otherwise once a batch, found for the executor's state: a worker's is its copy.
    QZ_ProcessState* state = executor != 0 ? &e.state : batch.state;
    const QZ_VoiceRandom::Scope drawsOfVoice(*state, random);
    if (e.batch != batch.number)
    {
        // Once a batch, on a worker: the call's state on the area of the batch's parity, which
        // it zeroed after its last share while the audio thread went on.
        if (executor != 0)
        {
            const int channels = circuit->numChannels + circuit->channelOffset;
            const int parity = static_cast<int>(batch.number & 1u);
            const QZ_RenderAreaParts parts = renderAreaParts(circuit->workerArea(executor, parity), channels);
            const bool clear = e.areaClear[parity] && e.clearedChannels[parity] >= channels;
            e.areaClear[parity] = false;
            e.workerBatch = batch.number;
            copyForWorker(e.state, *batch.state);
            ++e.stateCopies;
            circuit->prepareShareArea(parts.channels, clear);
            pointStateAt(e.state, parts);
        }
        // What the executor's jobs of the batch share.
        e.callReady = circuit->beginVoiceCall(state, e.call);
        e.batch = batch.number;
    }
    if (!e.callReady)
        return;
    if (executor == 0)
        circuit->renderJobVoices(e.call, job, 0, false);
    else
    {
        const QZ_STD::RealtimeTraceScope deferTraces;
        const QZ_Platform::DenormalGuard flushDenormals;
        circuit->renderJobVoices(e.call, job, executor, true);
    }
}

void QZ_VoiceCircuitMin::renderJobVoices(VoiceCall& call, const QZ_VoiceJob& job, int executor, bool onWorker)
{
    if (job.pair < 0)
    {
        renderVoice(call, job.start, job.count, job.voice);
        return;
    }
    const QZ_VoiceJob& first = batch.jobs[job.pair];
    // The second voice's state: a worker's own, or on the audio thread (its own jobs and the
    // shares it runs in a worker's place, one after the other) the lockstep one.
    Executor* e = onWorker ? &executors[executor] : nullptr;
    QZ_ProcessState& secondState = onWorker ? e->pairState : lockstepState();
    VoiceCall& secondCall = onWorker ? e->pairCall : lockstepCall();
    std::uint32_t& readiedFor = onWorker ? e->pairBatch : callerPairBatch;
    bool& ready = onWorker ? e->pairReady : callerPairReady;
    if (readiedFor != batch.number)
    {
        prepareSideState(*call.state, secondState, onWorker ? workerPairArea(executor) : lockstepArea(), batch.start,
                         batch.count, batch.modBuffers, batch.globalBuffers);
        ready = beginVoiceCall(&secondState, secondCall);
        // A worker's calls are its own; the audio thread's share their values, as its pairs do
        // without the workers.
        if (ready && !onWorker)
            shareCallValues(secondCall, call);
        readiedFor = batch.number;
    }
    if (!ready)
    {
        renderVoice(call, first.start, first.count, first.voice);
        renderVoice(call, job.start, job.count, job.voice);
        return;
    }
    // The second voice draws as the first, from the job's voice state (the pair's children
    // draw nothing).
    const QZ_VoiceRandom::Scope drawsOfVoice(secondState, call.state->voiceRandom);
    renderVoicePair(call, secondCall, job.start, job.count, first.voice, job.voice, onWorker);
    if (onWorker)
        ++e->pairs;
    else if (job.voice == lastOwnPairVoice || (executor != 0 && lastJob < 0))
        // The call's state ends as after the two one after the other: the reference voice's
        // rows stay the call's when it is the pair's second. Rows a later voice on the call's
        // state writes again need no copy: the job kept for last comes after every share the
        // audio thread runs, and which shares it runs in a worker's place is known only then.
        takeLastVoiceRows(call, secondCall, job.start, job.count);
}

void QZ_VoiceCircuitMin::pairPostedJobs(const QZ_VoiceWorkerPool& pool)
{
    QZ_VoiceJob* jobs = batch.jobs;
    for (int j = 0; j < jobCount; ++j)
        storeChanged(jobs[j].pair, QZ_VoiceJob::kAlone);
    lastOwnPairVoice = -1;
    // The conditions of the audio thread's quiet pairs: no modulators, routings, child fades
    // or reference voice runs, and no child drawing random numbers for these voices, whose
    // order the pairs would change.
    if (!lockstepInUse() || !callerCall || jobCount < 2)
        return;
    std::uint32_t voiceMask = 0;
    for (int j = 0; j < jobCount; ++j)
        voiceMask |= 1u << jobs[j].voice;
    if (!canPairVoices(*callerCall, voiceMask))
        return;
    const QZ_VoiceRecord* voices = voiceRecords();
    auto pairable = [&](int j) { return voices[jobs[j].voice].fadeCountdown >= kNoFade; };
    auto pairUp = [&](int first, int second) {
        if (jobs[first].start != jobs[second].start || jobs[first].count != jobs[second].count)
            return false;
        storeChanged(jobs[first].pair, QZ_VoiceJob::kRenderedLater);
        storeChanged(jobs[second].pair, first);
        return true;
    };
    // Neighbours in run order within a share only: each share sums its voices in its own
    // area in its order, which stays, whichever thread runs it. A voice that may not pair
    // renders between the others, so the one waiting renders alone before it.
    const bool keepsLast = lastJob >= 0;
    for (int e = 0; e <= pool.workerCount(); ++e)
    {
        int begin = 0;
        int end = 0;
        pool.shareBounds(e, jobCount, keepsLast, begin, end);
        int waiting = -1;
        for (int position = begin; position < end; ++position)
        {
            const int j = keepsLast && position >= lastJob ? position + 1 : position;
            if (!pairable(j))
                waiting = -1;
            else if (waiting >= 0 && pairUp(waiting, j))
                waiting = -1;
            else
                waiting = j;
        }
        // The job the audio thread keeps for last follows its share's last into the call's
        // channels (the shares it takes over go into areas of their own).
        if (e == 0 && keepsLast && waiting >= 0 && pairable(lastJob))
            pairUp(waiting, lastJob);
        // What the call's own state ends with: the job kept for last, or the share's last.
        if (e == 0)
        {
            const int final = keepsLast ? lastJob : end > begin ? end - 1 : -1;
            if (final >= 0 && jobs[final].pair >= 0)
                lastOwnPairVoice = jobs[final].voice;
        }
    }
}

void QZ_VoiceCircuitMin::tidyWorkerArea(void* self, int executor)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(self);
    Executor& e = circuit->executors[executor];
    // The other parity's area: the audio thread added it in before this batch began.
    const int parity = static_cast<int>((e.workerBatch + 1u) & 1u);
    if (e.areaClear[parity])
        return;
    const int channels = circuit->numChannels + circuit->channelOffset;
    QZ_FloatRows::zero(circuit->workerArea(executor, parity), 64 * channels);
    e.areaClear[parity] = true;
    e.clearedChannels[parity] = channels;
}

bool QZ_VoiceCircuitMin::canRenderOnWorkers(const QZ_ProcessState* state)
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    if (!pool)
    {
        wantWorkers();
        return false;
    }
    if (pool->workerCount() == 0 || state->numModBuffers > 32 || modulatorHead)
        return false;
    // Routings write the shared parameter values for each voice in turn; voices that apply
    // them stay on the audio thread.
    const int index = getCircuitIndex();
    return state->numMatrixSlots == 0 || index < 0 || !state->applyCounts || state->applyCounts[index] == 0;
}

void QZ_VoiceCircuitMin::resetJobs()
{
    QZ_ThreadCheck::assertAudioThread();
    jobCount = 0;
}

void QZ_VoiceCircuitMin::collectVoiceJobs(QZ_ProcessState* state, int referenceVoice, VoiceCall* call)
{
    postVoiceJobs(state, referenceVoice, call);
    finishVoiceJobs(state);
}

void QZ_VoiceCircuitMin::postVoiceJobs(QZ_ProcessState* state, int referenceVoice, VoiceCall* call)
{
    jobsPosted = JobsPosted::kNone;
    callerCall = call;
    QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    if (!pool || jobCount == 0)
        return;
    postedAt = steadyNanoseconds();
    // In voice order, as the sums always were; a voice keeps its executor while the
    // sounding voices stay.
    QZ_VoiceJob* jobs = batch.jobs;
    auto byVoice = [](const QZ_VoiceJob& a, const QZ_VoiceJob& b) { return a.voice < b.voice; };
    if (!std::is_sorted(jobs, jobs + jobCount, byVoice))
        std::sort(jobs, jobs + jobCount, byVoice);
    // The reference voice renders last on the audio thread, on the call's modulation
    // buffers, so they hold its values after the call as they do without the workers.
    lastJob = -1;
    for (int j = 0; j < jobCount; ++j)
        if (jobs[j].voice == referenceVoice)
            lastJob = j;
    // Stored only when they change: the workers read these lines every batch.
    storeChanged(batch.state, state);
    storeChanged(batch.modBuffers, state->modBuffers);
    storeChanged(batch.modBufferTable, state->modBufferTable);
    storeChanged(batch.globalBuffers, globalModBuffers(*state));
    storeChanged(batch.start, voiceHeader()->chunkStart);
    storeChanged(batch.count, voiceHeader()->chunkCount);
    ++batch.number;
    pairPostedJobs(*pool);
    // Workers whose cores are busy with other programs take no job and only cost the hand-over,
    // and workers on time may still cost more than they save: the audio thread then runs the
    // jobs alone for a while (the same jobs, summed the same way, so the sound does not change)
    // before the workers are tried again.
    if (callsSittingOut > 0)
    {
        --callsSittingOut;
        jobsPosted = JobsPosted::kAlone;
        return;
    }
    pool->postBatch(jobCount, lastJob);
    jobsPosted = JobsPosted::kToPool;
}

void QZ_VoiceCircuitMin::finishVoiceJobs(QZ_ProcessState* state)
{
    QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    const JobsPosted posted = jobsPosted;
    jobsPosted = JobsPosted::kNone;
    if (!pool || posted == JobsPosted::kNone)
    {
        jobCount = 0;
        callerCall = nullptr;
        return;
    }
    if (posted == JobsPosted::kAlone)
    {
        pool->runAlone(jobCount, lastJob);
        ++callsSatOut;
    }
    else if (pool->finishBatch() > 0)
    {
        batchesWithoutWorkers = 0;
        // A worker that lost its core to other work in the middle of its share made the audio
        // thread wait longer than running the share itself: the voices stay on the audio thread
        // for a while, longer each time it happens again.
        if (pool->lastBatchLate())
            callsSittingOut = pool->callsAloneAfterLateBatch();
    }
    else if (++batchesWithoutWorkers >= kBatchesBeforeSittingOut)
    {
        batchesWithoutWorkers = 0;
        callsSittingOut = kCallsSittingOut;
    }
    // Each executor's voices, summed in voice order in its area, in executor order: the same
    // sum whichever thread ran a share.
    const int channels = std::min(state->numInternalChannels, numChannels + channelOffset);
    const int from = 16 * batch.start;
    const int samples = 16 * batch.count;
    // Which area a share went into follows from who ran it: the executors' own records stay
    // on the workers' cores.
    const int parity = static_cast<int>(batch.number & 1u);
    for (int e = 1; e <= pool->workerCount(); ++e)
    {
        const QZ_VoiceWorkerPool::ShareRun run = pool->lastRun(e);
        if (run == QZ_VoiceWorkerPool::ShareRun::kNone)
            continue;
        const float* area = run == QZ_VoiceWorkerPool::ShareRun::kWorker ? workerArea(e, parity) : takeoverArea(e);
        addChannelRows(state->workArea, area, channels, from, samples);
    }
    weighCallCost(posted, *pool, state->sampleRate);
    jobCount = 0;
    callerCall = nullptr;
}

void QZ_VoiceCircuitMin::weighCallCost(JobsPosted posted, const QZ_VoiceWorkerPool& pool, float sampleRate)
{
    const std::int64_t now = steadyNanoseconds();
    if (posted != lastPosted)
    {
        lastPosted = posted;
        callsInMode = 0;
        (posted == JobsPosted::kAlone ? aloneCosts : workerCosts).filled = 0;
    }
    const int voiceChunks = jobCount * batch.count;
    if (++callsInMode <= kWarmCalls || voiceChunks <= 0)
        return;
    const float cost = static_cast<float>(now - postedAt) / static_cast<float>(voiceChunks);
    if (posted == JobsPosted::kAlone)
    {
        if (aloneCosts.add(cost))
        {
            aloneCost = aloneCosts.median();
            windowsSinceAloneCost = 0;
        }
        return;
    }
    // A late batch, or batches the workers missed, began a sit-out of their own.
    if (callsSittingOut > 0 || !workerCosts.add(cost))
        return;
    const float withWorkers = workerCosts.median();
    if (aloneCost > 0.0f && withWorkers > aloneCost)
    {
        callsSittingOut = std::max(callsAloneForCost, kCallsSittingOut);
        callsAloneForCost = std::min(2 * callsSittingOut, kMaxCallsAloneForCost);
        ++sitOutsForCost;
        return;
    }
    if (aloneCost > 0.0f)
        callsAloneForCost = kCallsSittingOut;
    // What alone costs, before the first comparison and again now and then: it changes with
    // what else runs on the audio thread's core. Not where the voices alone might not keep up
    // with real time: at most as many times the cost with the workers as there are executors,
    // within half the call's period.
    const float periodNs = 16.0f * static_cast<float>(batch.count) * 1e9f / std::max(sampleRate, 1.0f);
    const float aloneAtMostNs = static_cast<float>(pool.workerCount() + 1) * withWorkers * static_cast<float>(voiceChunks);
    if (aloneAtMostNs > 0.5f * periodNs)
        return;
    if (aloneCost <= 0.0f || ++windowsSinceAloneCost >= kWindowsBetweenAloneCosts)
    {
        callsSittingOut = kWarmCalls + CallCosts::kWindow;
        windowsSinceAloneCost = 0;
        ++aloneMeasures;
    }
}

void QZ_VoiceCircuitMin::openWorkerBlock()
{
    // Sitting out, no batch goes to the workers: they may sleep on. The first batch after
    // wakes them itself.
    if (callsSittingOut > 0)
        return;
    if (QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire))
        pool->openBlock();
}

void QZ_VoiceCircuitMin::sitOutWorkers(int calls)
{
    QZ_ThreadCheck::assertAudioThread();
    callsSittingOut = std::max(0, calls);
    batchesWithoutWorkers = 0;
}

std::uint32_t QZ_VoiceCircuitMin::getWorkerStateCopies() const
{
    std::uint32_t copies = 0;
    for (int e = 1; e <= getWorkerCount(); ++e)
        copies += executors[e].stateCopies;
    return copies;
}

std::uint32_t QZ_VoiceCircuitMin::getWorkerPairs() const
{
    std::uint32_t pairs = 0;
    for (int e = 1; e <= getWorkerCount(); ++e)
        pairs += executors[e].pairs;
    return pairs;
}

std::uint32_t QZ_VoiceCircuitMin::getWorkerBatches() const
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    return pool ? pool->counts().batches : 0;
}

std::uint32_t QZ_VoiceCircuitMin::getLateBatches() const
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    return pool ? pool->counts().late : 0;
}

std::uint32_t QZ_VoiceCircuitMin::getWorkerWakeCount() const
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    return pool ? pool->wakeCount() : 0;
}

void QZ_VoiceCircuitMin::closeWorkerBlock()
{
    if (QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire))
        pool->closeBlock();
}
