// The report of engine-side parameter changes to the host adapter's listener.
#include "QZ_ParaMan.h"
#include "QZ_ParameterChangeListener.h"
#include "QZ_ThreadCheck.h"

#include <cmath>
#include <limits>

namespace
{
bool isWatched(const QZ_ParameterInfo& info)
{
    return info.hasFlag(kPF_automatable) && info.baseType() != k_complex;
}
} // namespace

void QZ_ParaMan::setChangeListener(QZ_ParameterChangeListener* listener)
{
    changeListener = nullptr;
    if (!listener || !params_Info || numParams <= 0)
        return;
    if (!reportedValues)
        reportedValues.reset(new std::atomic<float>[static_cast<std::size_t>(numParams)]);
    for (int i = 0; i < numParams; ++i)
        reportedValues[i].store(isWatched(params_Info[i]) ? getParameterValue(i, false)
                                                           : std::numeric_limits<float>::quiet_NaN(),
                                std::memory_order_relaxed);
    changeListener = listener;
}

void QZ_ParaMan::acknowledgeChange(int index)
{
    if (!reportedValues || index < 0 || index >= numParams || !isWatched(params_Info[index]))
        return;
    reportedValues[index].store(getParameterValue(index, false), std::memory_order_relaxed);
}

void QZ_ParaMan::reportParameterChanges()
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_ParameterChangeListener* listener = changeListener;
    if (!listener || !reportedValues)
        return;
    for (int i = 0; i < numParams; ++i)
    {
        const float last = reportedValues[i].load(std::memory_order_relaxed);
        if (std::isnan(last))
            continue;
        const float now = getParameterValue(i, false);
        if (now == last)
            continue;
        reportedValues[i].store(now, std::memory_order_relaxed);
        listener->parameterChanged(i, now);
    }
}
