// Input channels of an effect variant of the adapter (the product itself has none): host
// pointers are read only below the declared count, and the sidechain takes the third input
// and, only when there is one, the fourth.
#include "Vst2Rig.h"

#include "QZ_ProcessDescription.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <memory>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// The adapter as an effect with two stereo input buses.
struct EffectAdapter : QZ_VST_Edit
{
    explicit EffectAdapter(int declaredInputs)
        : QZ_VST_Edit(QZ_Vst2HostStub::callback(), Zelquorin_AudioMan::kPluginID, &makeZelquorin)
    {
        synth = false;
        getAudioMan()->getProcessDescription()->inputBusses = 2;
        setNumInputs(declaredInputs);
    }
};

struct Buffers
{
    std::vector<std::unique_ptr<float[]>> channels;
    std::unique_ptr<float*[]> pointers;
    explicit Buffers(int count, int frames) : pointers(new float*[static_cast<std::size_t>(count)])
    {
        for (int i = 0; i < count; ++i)
        {
            channels.emplace_back(new float[static_cast<std::size_t>(frames)]());
            pointers[static_cast<std::size_t>(i)] = channels.back().get();
        }
    }
    float* operator[](int i) const { return pointers[static_cast<std::size_t>(i)]; }
};

struct SidechainCase
{
    int declared;   // inputs the record declares (and the host's pointer array holds)
    int negotiated; // channels of the negotiated input arrangement, 0: none
    int first;      // host input feeding sidechain 0, -1: none
    int second;     // host input feeding sidechain 1, -1: none
};
std::ostream& operator<<(std::ostream& s, const SidechainCase& c)
{
    return s << c.declared << " inputs, " << c.negotiated << " negotiated";
}
const SidechainCase kSidechains[] = {
    {3, 3, 2, 2}, {4, 4, 2, 3}, {4, 3, 2, 2}, {2, 4, -1, -1}, {2, 2, -1, -1},
    {3, 0, 2, 2}, {4, 0, 2, 3},   {2, 0, -1, -1},
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst2_inputs)

BOOST_DATA_TEST_CASE(sidechain_readsOnlyDeclaredHostInputs, bdata::make(kSidechains), c)
{
    QZ_VST_base::resetProcessWideState();
    QZ_Vst2HostStub host;
    auto* adapter = new EffectAdapter(c.declared);
    AEffect* effect = adapter->getAeffect();
    if (c.negotiated > 0)
    {
        VstSpeakerArrangement input;
        input.numChannels = c.negotiated;
        VstSpeakerArrangement output;
        output.type = Vst2::kSpeakerArrStereo;
        output.numChannels = 2;
        QZ_Vst2HostStub::dispatch(effect, Vst2::effSetSpeakerArrangement, 0,
                                  reinterpret_cast<std::intptr_t>(&input), &output);
    }
    constexpr int kFrames = 64;
    // Exactly the declared pointers: a read past them is a fault the sanitizer sees.
    Buffers in(c.declared, kFrames);
    Buffers out(2, kFrames);
    effect->processReplacing(effect, in.pointers.get(), out.pointers.get(), kFrames);
    const QZ_ProcessState& state = *adapter->getAudioMan()->getProcessState();
    BOOST_TEST(state.sidechains[0] == (c.first >= 0 ? in[c.first] : nullptr));
    BOOST_TEST(state.sidechains[1] == (c.second >= 0 ? in[c.second] : nullptr));
    BOOST_TEST(state.inputs[0] == in[0]);
    BOOST_TEST(state.inputs[1] == in[1]);
    for (int i = c.declared; i < 16; ++i)
        BOOST_TEST(state.inputs[i] == nullptr);
    QZ_Vst2HostStub::close(effect);
}

BOOST_AUTO_TEST_CASE(monoArrangement_feedsBothSides)
{
    QZ_VST_base::resetProcessWideState();
    QZ_Vst2HostStub host;
    auto* adapter = new EffectAdapter(2);
    AEffect* effect = adapter->getAeffect();
    VstSpeakerArrangement input;
    input.type = Vst2::kSpeakerArrMono;
    input.numChannels = 1;
    VstSpeakerArrangement output;
    output.type = Vst2::kSpeakerArrMono;
    output.numChannels = 1;
    BOOST_TEST(QZ_Vst2HostStub::dispatch(effect, Vst2::effSetSpeakerArrangement, 0,
                                         reinterpret_cast<std::intptr_t>(&input), &output) == 1);
    Buffers in(2, 32);
    Buffers out(2, 32);
    effect->processReplacing(effect, in.pointers.get(), out.pointers.get(), 32);
    const QZ_ProcessState& state = *adapter->getAudioMan()->getProcessState();
    BOOST_TEST(state.inputs[1] == in[0]);
    BOOST_TEST(state.outputs[1] == out[0]);
    QZ_Vst2HostStub::close(effect);
}

BOOST_AUTO_TEST_SUITE_END()
