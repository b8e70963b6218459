// The voice circuit's MultiCore rendering. The pool starts on the idle timer's thread the
// first time MultiCore is wanted, with one worker fewer than the cores the process may use:
// with a worker per voice slot, every call of at most 64 samples woke sixteen threads, which
// on a machine of two cores cost more than the voices. The process function queues the rest
// of each voice's call as a job once its events are applied; the batch then runs on the pool
// and the audio thread together, each job into its voice slot's render area. The audio
// thread renders on the call's process state itself; a worker on its own copy, made once a
// batch on the worker. The audio thread then adds the areas in.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_ThreadCheck.h"
#include "QZ_ThreadRandom.h"
#include "QZ_DenormalGuard.h"
#include "QZ_FloatRows.h"
#include "QZ_ProcessState.h"
#include "QZ_TraceRing.h"
#include "QZ_VoiceWorkerPool.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace
{
// Batches in a row without a worker's job before the voices stay on the audio thread, and
// the calls they stay there (about 0.2 s at 44.1 kHz).
constexpr int kBatchesBeforeSittingOut = 8;
constexpr int kCallsSittingOut = 128;
} // namespace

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
    executors = std::make_unique<Executor[]>(static_cast<std::size_t>(std::max(0, workers)) + 1);
    for (int v = 0; v < kMaxVoiceSlots; ++v)
        voiceRandom[v] = QZ_ThreadRandom::makeVoiceState(v);
    auto* pool = new QZ_VoiceWorkerPool(workers, &QZ_VoiceCircuitMin::renderJob,
                                        &QZ_VoiceCircuitMin::startWorkerThread, this);
    workerPool.store(pool, std::memory_order_release);
}

void QZ_VoiceCircuitMin::stopWorkers()
{
    delete workerPool.exchange(nullptr, std::memory_order_acq_rel);
}

void QZ_VoiceCircuitMin::startWorkerThread(void* circuit, int executor)
{
    static_cast<QZ_VoiceCircuitMin*>(circuit)->executors[executor].batch = ~0u;
}

void QZ_VoiceCircuitMin::renderVoiceJob(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* /*state*/)
{
    if (slot->voice >= voiceSlots || jobCount >= kMaxVoiceSlots)
        return;
    jobs[jobCount++] = QZ_VoiceJob{*slot, *start, *count};
}

namespace
{
// A worker's copy of the call's process state: all of it but what the audio thread's own jobs
// change in the original meanwhile (the area pointers, the current key and velocity, the
// published modulation values), which the worker sets or writes in its copy itself.
void copyForWorker(QZ_ProcessState& to, const QZ_ProcessState& from)
{
    static_assert(std::is_standard_layout_v<QZ_ProcessState> && std::is_trivially_copyable_v<QZ_ProcessState>);
    auto copyRange = [&](std::size_t begin, std::size_t end) {
        std::memcpy(reinterpret_cast<char*>(&to) + begin, reinterpret_cast<const char*>(&from) + begin, end - begin);
    };
    copyRange(0, offsetof(QZ_ProcessState, workArea));
    to.channelPositions = from.channelPositions;
    copyRange(offsetof(QZ_ProcessState, moduleTable), offsetof(QZ_ProcessState, modBufferTable));
    copyRange(offsetof(QZ_ProcessState, modBufferUsage), offsetof(QZ_ProcessState, currentKey));
    copyRange(offsetof(QZ_ProcessState, smoothingMode), sizeof(QZ_ProcessState));
}
} // namespace

void QZ_VoiceCircuitMin::renderJob(void* self, int index, int executor)
{
    auto* circuit = static_cast<QZ_VoiceCircuitMin*>(self);
    const Areas& source = circuit->batchAreas;
    QZ_ProcessState* state = circuit->batchState;
    const int sources = std::min(state->numModSources, 32);
    const int tableLength = std::min(state->numModBuffers, 32);
    if (executor != 0)
    {
        Executor& e = circuit->executors[executor];
        if (e.batch != circuit->batchNumber)
        {
            copyForWorker(e.state, *state);
            e.batch = circuit->batchNumber;
        }
        state = &e.state;
    }
    QZ_VoiceJob job = circuit->jobs[index];
    const int v = job.slot.voice;

    // The job's own channels, modulation buffers and buffer flags in the voice's area.
    const int channels = circuit->numChannels + circuit->channelOffset;
    float* area = circuit->getRenderArea(v);
    float* modBuffers = area + channels * 64;
    auto* table = reinterpret_cast<std::int32_t*>(modBuffers + 32 * 16);
    if (source.modBuffers && sources > 0)
        std::memcpy(modBuffers, source.modBuffers, sizeof(float) * 16 * static_cast<std::size_t>(sources));
    if (source.modBufferTable)
        std::memcpy(table, source.modBufferTable, sizeof(std::int32_t) * static_cast<std::size_t>(tableLength));
    state->workArea = area;
    state->modBuffers = modBuffers;
    state->modBufferTable = table;
    // Switch fades of voice children keep their dry signal here, one set of rows per voice.
    state->rowArea = reinterpret_cast<float*>(table + 32);
    for (int c = 0; c < channels; ++c)
        QZ_FloatRows::zero(area + c * 64 + 16 * job.start, 16 * job.count);
    // The voice's random numbers follow the voice, whichever thread renders it.
    const QZ_ThreadRandom::Scope random(&circuit->voiceRandom[v]);
    if (executor == 0)
        circuit->renderVoices(&job.start, &job.count, &job.slot, state);
    else
    {
        const QZ_STD::RealtimeTraceScope deferTraces;
        const QZ_Platform::DenormalGuard flushDenormals;
        circuit->renderVoices(&job.start, &job.count, &job.slot, state);
    }
}

bool QZ_VoiceCircuitMin::canRenderOnWorkers(const QZ_ProcessState* state)
{
    const QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    if (!pool)
    {
        workersWanted.store(true, std::memory_order_relaxed);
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

void QZ_VoiceCircuitMin::collectVoiceJobs(QZ_ProcessState* state, int referenceVoice)
{
    QZ_VoiceWorkerPool* pool = workerPool.load(std::memory_order_acquire);
    if (!pool || jobCount == 0)
        return;
    batchState = state;
    batchAreas = Areas{state->workArea, state->rowArea, state->modBuffers, state->modBufferTable};
    ++batchNumber;
    // Workers whose cores are busy with other programs take no job and only cost the hand-over:
    // the audio thread then runs the jobs alone for a while (the same jobs, summed the same
    // way, so the sound does not change) before the workers are tried again.
    if (callsSittingOut > 0)
    {
        --callsSittingOut;
        for (int j = 0; j < jobCount; ++j)
            renderJob(this, j, 0);
    }
    else if (pool->runBatch(jobCount) > 0)
        batchesWithoutWorkers = 0;
    else if (++batchesWithoutWorkers >= kBatchesBeforeSittingOut)
    {
        batchesWithoutWorkers = 0;
        callsSittingOut = kCallsSittingOut;
    }
    // The audio thread's jobs pointed the state at their areas.
    state->workArea = batchAreas.workArea;
    state->rowArea = batchAreas.rowArea;
    state->modBuffers = batchAreas.modBuffers;
    state->modBufferTable = batchAreas.modBufferTable;

    QZ_VoiceRecord* voices = voiceRecords();
    const int channels = std::min(state->numInternalChannels, numChannels + channelOffset);
    const int sources = std::min(state->numModSources, 32);
    const int firstVoiceBuffer = firstModBuffer + getNumModOutputs();
    // In voice order, as the sums always were.
    std::sort(jobs, jobs + jobCount, [](const QZ_VoiceJob& a, const QZ_VoiceJob& b) { return a.slot.voice < b.slot.voice; });
    for (int j = 0; j < jobCount; ++j)
    {
        const QZ_VoiceJob& job = jobs[j];
        const int v = job.slot.voice;
        const float* area = getRenderArea(v);
        const float* modBuffers = area + (numChannels + channelOffset) * 64;
        const int from = 16 * job.start;
        const int samples = 16 * job.count;
        for (int c = 0; c < channels; ++c)
        {
            float* y = state->workArea + 64 * c + from;
            const float* x = area + 64 * c + from;
            for (int k = 0; k < samples; ++k)
                y[k] += x[k];
        }
        const int last = 4 * (job.start + job.count) - 1;
        for (int b = std::max(0, firstVoiceBuffer); b < sources; ++b)
            voices[v].modValues[b] = modBuffers[16 * b + last];
        if (v == referenceVoice)
        {
            std::memcpy(state->modBuffers, modBuffers, sizeof(float) * 16 * static_cast<std::size_t>(sources));
            if (state->modBufferTable)
                std::memcpy(state->modBufferTable, modBuffers + 32 * 16,
                            sizeof(std::int32_t) * static_cast<std::size_t>(std::min(state->numModBuffers, 32)));
        }
    }
    jobCount = 0;
}
