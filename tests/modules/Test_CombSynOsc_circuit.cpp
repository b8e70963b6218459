// The comb oscillator inside a circuit: initialisation, a pluck through the circuit, and wave changes.
#include "CombSynOsc.h"
#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdint>

BOOST_AUTO_TEST_SUITE(combSynOscInCircuit)

namespace
{
// An oscillator in the manager's main circuit, laid out, initialised and prepared as
// initialisation does it, run through the circuit's own process function.
struct CircuitRig
{
    CircuitRig() : man(nullptr, 2, 0)
    {
        osc = new CombSynOsc(&man, "CSO1: CombSynOsc1", 0);
        man.addModule(osc);
        man.layoutModules();
        state = man.getProcessState();
        state->sampleRate = 44100.0f;
        state->sampleTime = 1.0f / 44100.0f;
        main = man.getMainCircuit();
        main->initAll();
        main->prepareAll();
        for (int port = 0; port < kOscParameterCount; ++port)
        {
            const QZ_ParameterInfo* info = osc->getParameterInfo(port);
            void* cell = osc->getParameterValuePointer(port);
            if (info->type == k_integer)
                *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(info->defaultValue);
            else
                *static_cast<float*>(cell) = info->defaultValue;
        }
        slot.voiceData = main->getVoiceData(0);
        slot.globalData = main->getGlobalData();
        slot.object = main;
        slot.process = main->getProcessFunction(state);
        slot.flags = 3;
    }
    // The peak over the work channels after one 64-sample chunk.
    float runPeak()
    {
        const int channels = 2 * 2 + 2;
        for (int i = 0; i < 64 * channels; ++i)
            state->workArea[i] = 0.0f;
        int start = 0;
        int count = 4;
        slot.process(&start, &count, &slot, state);
        float peak = 0.0f;
        for (int i = 0; i < 64 * channels; ++i)
            peak = std::max(peak, std::abs(state->workArea[i]));
        return peak;
    }

    QZ_AudioMan man;
    CombSynOsc* osc;
    QZ_CircuitObject* main;
    QZ_ProcessState* state;
    QZ_ProcessSlot slot{};
};
} // namespace

BOOST_AUTO_TEST_CASE(initialisation_allocatesTheBlockAndTheCircuitPlaysAPluck)
{
    CircuitRig rig;
    BOOST_TEST_REQUIRE(rig.osc->getVoiceRecord(0)->delayBlock != nullptr);
    float peak = 0.0f;
    for (int block = 0; block < 10; ++block)
        peak = std::max(peak, rig.runPeak());
    BOOST_TEST(peak > 0.05f);
    BOOST_TEST(rig.osc->getVoiceRecord(0)->excite == 0);
}

BOOST_AUTO_TEST_CASE(waveChange_isPickedUpWhenTheCircuitRefetches)
{
    CircuitRig rig;
    rig.runPeak();
    *static_cast<std::int32_t*>(rig.osc->getParameterValuePointer(kOscWave)) = 6; // DC
    rig.main->receiveMessage(nullptr, 11, rig.osc->getModuleIndex(), rig.osc->getGlobalData());
    // The DC kind adds the gains: sqrt(0.5) on each channel at the centre.
    BOOST_TEST(rig.runPeak() == std::sqrt(0.5f), boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_SUITE_END()
