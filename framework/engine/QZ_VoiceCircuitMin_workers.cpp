// The voice circuit's worker threads: one per voice slot, each with its own mutex and
// condition variable, alive as long as the circuit. The audio thread posts a job with
// private copies of the process state and the slot; the worker renders it while holding its
// mutex and reports it done.
#include "QZ_VoiceCircuitMin.h"

#include "QZ_DenormalGuard.h"
#include "QZ_ProcessState.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstring>

struct QZ_VoiceCircuitMin::Workers
{
    boost::mutex mutexes[kMaxVoiceSlots];
    boost::condition_variable conditions[kMaxVoiceSlots];
    boost::thread threads[kMaxVoiceSlots];
};

void QZ_VoiceCircuitMin::startWorkers()
{
    workers = new Workers;
    for (int v = 0; v < voiceSlots; ++v)
    {
        boost::mutex::scoped_lock lock(workers->mutexes[v]);
        jobs[v].jobState = 1;
        workers->threads[v] = boost::thread(&QZ_VoiceCircuitMin::voiceWorker, this, &jobs[v], v);
    }
}

void QZ_VoiceCircuitMin::stopWorkers()
{
    if (!workers)
        return;
    for (int v = 0; v < voiceSlots; ++v)
    {
        {
            boost::mutex::scoped_lock lock(workers->mutexes[v]);
            quitWorkers.store(true);
        }
        workers->conditions[v].notify_one();
        if (workers->threads[v].joinable())
            workers->threads[v].join();
    }
    delete workers;
    workers = nullptr;
}

int QZ_VoiceCircuitMin::getJobState(int voice)
{
    if (!workers || voice < 0 || voice >= voiceSlots)
        return 0;
    boost::mutex::scoped_lock lock(workers->mutexes[voice]);
    return jobs[voice].jobState;
}

void QZ_VoiceCircuitMin::voiceWorker(QZ_VoiceCircuitMin* circuit, VoiceAsyncData* job, int slot)
{
    boost::mutex& mutex = circuit->workers->mutexes[slot];
    boost::condition_variable& condition = circuit->workers->conditions[slot];
    for (;;)
    {
        boost::mutex::scoped_lock lock(mutex);
        while (job->jobState != 2)
        {
            // The stop flag is set under this mutex, so it is seen before any wait.
            if (circuit->quitWorkers.load())
                return;
            condition.wait(lock);
        }
        job->jobState = 3;
        {
            QZ_Platform::DenormalGuard flushDenormals;
            circuit->renderVoices(&job->start, &job->count, &job->slot, &job->state);
        }
        job->jobState = 4;
    }
}

void QZ_VoiceCircuitMin::renderVoiceJob(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* processState)
{
    const int v = slot->voice;
    if (v >= voiceSlots || !workers)
        return;
    {
        boost::mutex::scoped_lock lock(workers->mutexes[v]);
        VoiceAsyncData& job = jobs[v];
        job.state = *processState;
        job.slot = *slot;
        job.start = *start;
        job.count = *count;
        job.jobState = 2;

        // The job's own channels, modulation buffers and buffer flags in the slot's area.
        const int channels = numChannels + channelOffset;
        float* area = getRenderArea(v);
        float* modBuffers = area + channels * 64;
        auto* table = reinterpret_cast<std::int32_t*>(modBuffers + 32 * 16);
        const int sources = std::min(processState->numModSources, 32);
        if (processState->modBuffers && sources > 0)
            std::memcpy(modBuffers, processState->modBuffers, sizeof(float) * 16 * static_cast<std::size_t>(sources));
        if (processState->modBufferTable)
            std::memcpy(table, processState->modBufferTable,
                        sizeof(std::int32_t) * static_cast<std::size_t>(std::min(processState->numModBuffers, 32)));
        job.state.workArea = area;
        job.state.modBuffers = modBuffers;
        job.state.modBufferTable = table;
        // Switch fades of voice children keep their dry signal here, one set of rows per job.
        job.state.rowArea = reinterpret_cast<float*>(table + 32);
        for (int c = 0; c < channels; ++c)
            std::memset(area + c * 64 + 16 * *start, 0, sizeof(float) * 16 * static_cast<std::size_t>(*count));
    }
    workers->conditions[v].notify_one();
}

bool QZ_VoiceCircuitMin::canRenderOnWorkers(const QZ_ProcessState* state) const
{
    if (!workers || state->numModBuffers > 32 || modulatorHead)
        return false;
    // Routings write the shared parameter values for each voice in turn; voices that apply
    // them stay on the audio thread.
    const int index = getCircuitIndex();
    return state->numMatrixSlots == 0 || index < 0 || !state->applyCounts || state->applyCounts[index] == 0;
}

void QZ_VoiceCircuitMin::resetJobs()
{
    for (int v = 0; v < voiceSlots; ++v)
    {
        boost::mutex::scoped_lock lock(workers->mutexes[v]);
        jobs[v].jobState = 1;
    }
}

void QZ_VoiceCircuitMin::collectVoiceJobs(QZ_ProcessState* state, int referenceVoice)
{
    // The workers render while holding their mutex, so each lock also waits for a render.
    for (bool busy = true; busy;)
    {
        busy = false;
        for (int v = 0; v < voiceSlots; ++v)
        {
            boost::mutex::scoped_lock lock(workers->mutexes[v]);
            busy = busy || jobs[v].jobState == 2 || jobs[v].jobState == 3;
        }
        // Leave the cores to the workers while they finish.
        if (busy)
            boost::this_thread::yield();
    }

    QZ_VoiceRecord* voices = voiceRecords();
    const int channels = std::min(state->numInternalChannels, numChannels + channelOffset);
    const int sources = std::min(state->numModSources, 32);
    const int firstVoiceBuffer = firstModBuffer + getNumModOutputs();
    for (int v = 0; v < voiceSlots; ++v)
    {
        VoiceAsyncData& job = jobs[v];
        if (job.jobState != 4)
            continue;
        const int from = 16 * job.start;
        const int samples = 16 * job.count;
        for (int c = 0; c < channels; ++c)
        {
            float* y = state->workArea + 64 * c + from;
            const float* x = job.state.workArea + 64 * c + from;
            for (int k = 0; k < samples; ++k)
                y[k] += x[k];
        }
        const int last = 4 * (job.start + job.count) - 1;
        for (int b = std::max(0, firstVoiceBuffer); b < sources; ++b)
            voices[v].modValues[b] = job.state.modBuffers[16 * b + last];
        if (v == referenceVoice)
        {
            std::memcpy(state->modBuffers, job.state.modBuffers, sizeof(float) * 16 * static_cast<std::size_t>(sources));
            if (state->modBufferTable)
                std::memcpy(state->modBufferTable, job.state.modBufferTable,
                            sizeof(std::int32_t) * static_cast<std::size_t>(std::min(state->numModBuffers, 32)));
        }
        job.jobState = 1;
    }
}
