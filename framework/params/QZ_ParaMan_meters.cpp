// Meter polling: every interval of samples the meter parameters are compared with the values
// last reported, and the meter listener hears of each change. The lists are made by the table
// build; polling runs on the audio thread at the end of every block and allocates nothing.
#include "QZ_ParaMan.h"

#include "QZ_MeterListener.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <atomic>

namespace
{
constexpr int kDefaultPollInterval = 2048;

// A meter's value as the engine holds it. Some meters change on other threads (the InterCom
// queue's count).
float meterValue(const QZ_ParameterValueBlock* block, int id)
{
    void* pointer = block ? block->modulePointers[id] : nullptr;
    if (pointer)
        return std::atomic_ref<float>(*static_cast<float*>(pointer)).load(std::memory_order_relaxed);
    return block ? block->values[id] : 0.0f;
}
} // namespace

void QZ_ParaMan::releaseMeterLists()
{
    if (meterIDs) QZ_FREE(meterIDs);
    if (meterLastValues) QZ_FREE(meterLastValues);
    meterIDs = nullptr;
    meterLastValues = nullptr;
    numMeters = 0;
}

void QZ_ParaMan::initMeterPolling()
{
    releaseMeterLists();
    for (int i = 0; i < numParams; ++i)
        if (params_Info[i].baseType() == k_meter) ++numMeters;
    if (numMeters > 0)
    {
        meterIDs =
            static_cast<std::int32_t*>(QZ_ALLOC(sizeof(std::int32_t) * static_cast<std::size_t>(numMeters)));
        meterLastValues = static_cast<float*>(QZ_ALLOC(sizeof(float) * static_cast<std::size_t>(numMeters)));
        int m = 0;
        for (int i = 0; i < numParams; ++i)
            if (params_Info[i].baseType() == k_meter)
            {
                meterIDs[m] = i;
                // Reported once it leaves what it holds now (the level meters start at silence).
                meterLastValues[m] = meterValue(block, i);
                ++m;
            }
    }
    meterSampleCounter = 0;
    if (meterPollInterval == 0) meterPollInterval = kDefaultPollInterval;
}

void QZ_ParaMan::setMeterPollInterval(int samples)
{
    // The interval is taken off the counter until the counter is below it: it must stay
    // positive, or polling would never end.
    if (samples == 0) samples = kDefaultPollInterval;
    meterPollInterval = samples < 1 ? 1 : samples;
}

void QZ_ParaMan::pollMeters(int samples)
{
    QZ_ThreadCheck::assertAudioThread();
    if (samples > 0) meterSampleCounter += samples;
    const int interval = meterPollInterval > 0 ? meterPollInterval : kDefaultPollInterval;
    if (meterSampleCounter < interval) return;
    for (int m = 0; m < numMeters; ++m)
    {
        const int id = meterIDs[m];
        const float value = meterValue(block, id);
        if (value != meterLastValues[m] && meterListener) meterListener->parameterChanged(id, value);
        meterLastValues[m] = value;
    }
    meterSampleCounter %= interval;
}
