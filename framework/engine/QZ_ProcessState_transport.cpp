// The process state's transport: song position, bars and the current quarter.
#include "QZ_ProcessState.h"

#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_TraceRing.h"

#include <cmath>

void QZ_ProcessState::setCurrentQuarter(double inQuarter, double barStart)
{
    QZ_ThreadCheck::assertAudioThread();
    UpBeatQuarter = barStart;
    // Hosts without a time signature send 0: repaired before any division by the bar length.
    if (QuartersPerBar <= 0.0f)
        QuartersPerBar = 4.0f;
    const double bar = static_cast<double>(QuartersPerBar);
    if (inQuarter == lastHostQuarter)
    {
        hostPositionMoving = 0;
        UpBeatQuarter = std::floor(songPosition / bar) * bar;
        return;
    }
    lastHostQuarter = songPosition = inQuarter;
    hostPositionMoving = 1;
    double upBeat = UpBeatQuarter;
    int steps = 0;
    while (inQuarter < upBeat && steps < 100000)
    {
        upBeat -= bar;
        ++steps;
    }
    if (inQuarter < upBeat)
    {
        // Adapters call this before the block's process call opens its scope.
        const QZ_STD::RealtimeTraceScope deferTraces;
        QZ_STD::trace("setCurrentQuarter - this must be endless");
        QZ_STD::trace("UpBeatQuarter %.6f", UpBeatQuarter);
        QZ_STD::trace("inQuarter %.6f", inQuarter);
        QZ_STD::trace("QuartersPerBar %.6f", bar);
        return;
    }
    UpBeatQuarter = upBeat;
}

void QZ_ProcessState::advanceTransport(int n, double* nextBar, bool reducedSwing)
{
    QZ_ThreadCheck::assertAudioThread();
    if (tempo < 10.0)
        QZ_STD::trace("bpm < 10.0 - %f", tempo);
    const double advance = secondsPerSample * n * tempo * (1.0 / 60.0);
    const double newPosition = songPosition + advance;
    nextPosition = newPosition;
    if (nextBar)
    {
        barInBlock = newPosition >= *nextBar ? 1 : 0;
        if (barInBlock)
            *nextBar += static_cast<double>(QuartersPerBar);
    }
    else
    {
        const double bar = hostPositionMoving ? static_cast<double>(QuartersPerBar) + UpBeatQuarter : songPosition + 16.0;
        barInBlock = newPosition >= bar ? 1 : 0;
    }

    if (swingAmount > 0.0f)
    {
        const int base = swingBase >= 0 && swingBase < 24 ? swingBase : 0;
        const double rate = kSwingRates[base] * 0.5;
        double rel = songPosition;
        if (swingResync)
        {
            if (swingOrigin > songPosition && !reducedSwing)
            {
                const double cycle = 1.0 / rate;
                swingOrigin -= std::ceil((swingOrigin - songPosition) / cycle) * cycle;
                // Rounding can leave it a cycle or so above. From far beyond the position (a
                // host's jump of 1e300 quarters) a cycle is below the origin's resolution, so
                // subtracting more would never end: the swing then starts at the position.
                for (int i = 0; i < 4 && swingOrigin > songPosition; ++i)
                    swingOrigin -= cycle;
                if (swingOrigin > songPosition)
                    swingOrigin = songPosition;
                swungPosition = songPosition;
            }
            rel = songPosition - swingOrigin;
        }
        const double x = (rel + advance) * rate;
        const double t = std::floor(x);
        double f = x - t;
        if (f < 0.0)
            f += 1.0;
        if (!reducedSwing)
            swingPhase = f;
        const double amount = static_cast<double>(swingAmount);
        const double k = -4.0 * ((0.5 - 0.005 * amount) * 0.5 + 0.25 - 0.5);
        const double shaped = (k * f + (1.0 - k)) * f;
        swingGate = shaped > 0.5 ? 1.0f : 0.0f;
        if (!reducedSwing)
        {
            if (t > swungPosition)
                swungPosition = t;
            swingShaped = shaped;
        }
        swungAdvance = t + shaped - swungPosition;
        swungTempo = swungAdvance * 60.0 / (secondsPerSample * n * rate);
        if (swungTempo < 1.0)
            swungTempo = 1.0;
    }
    else
    {
        swungTempo = tempo;
        swungPosition = songPosition;
        swingGate = 1.0f;
        if (reducedSwing)
            return;
        swingPhase = swingShaped = 0.5;
        swungAdvance = advance;
    }
}
