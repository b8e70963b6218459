// AAX rendering: notes from the MIDI node, bypass, mono components and the transport.
#include "AAXTestSupport.h"
#include "QZ_DenormalGuard.h"
#include "QZ_ProcessDescription.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// Gives the largest absolute sample, starting from 0, so a result of exactly 0.0f means that no
// sample differed from zero; the silence checks below rely on that.
float peak(const float* samples, int n)
{
    float p = 0.0f;
    for (int k = 0; k < n; ++k)
        p = std::max(p, std::fabs(samples[k]));
    return p;
}

// Sets the parameter first and then generates the coefficients, so that the change is ready for
// the next render. Either call failing ends the test, because later checks would mean nothing.
void bypass(AAX_HostStub::Instance& i, bool on)
{
    BOOST_REQUIRE(i.updateParameter("MasterBypassID", on ? 1.0 : 0.0) == kAAX_Success);
    BOOST_REQUIRE(i.generateCoefficients() == kAAX_Success);
}

// Renders blocks until the output has sound (at most n blocks); the peak seen.
float renderUntilSound(AAX_HostStub::Instance& i, int blocks, int frames)
{
    float p = 0.0f;
    for (int b = 0; b < blocks && p == 0.0f; ++b)
    {
        AAXFixture::render(i, frames);
        // The first and the last output are measured. With one output both calls read the same
        // buffer, with two they cover left and right.
        p = std::max(peak(i.output(0), frames), peak(i.output(i.numOutputs() - 1), frames));
    }
    return p;
}
} // namespace

BOOST_FIXTURE_TEST_SUITE(aaxRender, AAXFixture)

BOOST_AUTO_TEST_CASE(noteFromTheMidiNodeSounds)
{
    auto i = instantiate();
    render(*i, 128);
    // A note-on for key 60 with velocity 100 at timestamp 3, inside the next block of 128.
    i->queueMidi(3, 0x90, 60, 100);
    // The sound may start some blocks after the note, so up to 20 * 128 = 2560 frames are allowed
    // for it.
    BOOST_TEST(renderUntilSound(*i, 20, 128) > 0.0f);
    BOOST_TEST(i->numPostedMidi() == 1);
}

BOOST_AUTO_TEST_CASE(bypassedInstancePassesMidiThruAndStillReadsIt)
{
    auto i = instantiate();
    render(*i, 128);
    bypass(*i, true);
    i->queueMidi(7, 0x90, 64, 90);
    // A controller message follows the note, so the pass-through is checked for more than notes,
    // and in queue order.
    i->queueMidi(9, 0xB0, 1, 64);
    render(*i, 128);
    // Both packets must be there before the array is indexed below.
    BOOST_REQUIRE(i->numPostedMidi() == 2);
    const AAX_CMidiPacket* thru = i->postedMidi();
    BOOST_TEST(thru[0].timestamp == 7u);
    BOOST_TEST(thru[0].data[0] == 0x90);
    BOOST_TEST(thru[0].data[1] == 64);
    BOOST_TEST(thru[0].data[2] == 90);
    BOOST_TEST(thru[1].data[0] == 0xB0);
    BOOST_TEST(peak(i->output(0), 128) == 0.0f); // silent inputs, bypassed
    // The note read while bypassed plays once the bypass ends.
    bypass(*i, false);
    // Nothing more has been queued since the bypass, so sound here can come only from the earlier
    // key 64.
    BOOST_TEST(renderUntilSound(*i, 20, 128) > 0.0f);
}

BOOST_AUTO_TEST_CASE(bypassOutputsTheInputsDelayedByTheLatency)
{
    auto i = instantiate(kStereo, 64);
    const int latency = manager(*i).getProcessDescription()->latency;
    bypass(*i, true);
    std::vector<float> in;
    std::vector<float> out;
    for (int block = 0; block < 3; ++block)
    {
        for (int k = 0; k < 64; ++k)
        {
            // The ramp runs from 1 to 192 over the three blocks (block 1, k 0 gives 65). No value
            // repeats or is zero, so a shift by a single sample shows, and floats hold these
            // integers exactly, which allows the == below.
            const float x = static_cast<float>(block * 64 + k + 1);
            i->input(0)[k] = x;
            i->input(1)[k] = -x;
            in.push_back(x);
        }
        render(*i, 64);
        out.insert(out.end(), i->output(0), i->output(0) + 64);
        // The right input is the negated left, so swapped or mixed channels would fail here. The
        // leading zeros pass too, since -0.0f equals 0.0f.
        for (int k = 0; k < 64; ++k)
            BOOST_TEST(i->output(1)[k] == -i->output(0)[k]);
    }
    // The expected delay is one sample more than the reported latency: with a latency of 10,
    // out[10] is still 0 and out[11] is in[0], which is 1.
    const int delay = latency + 1;
    for (std::size_t n = 0; n < out.size(); ++n)
        BOOST_TEST(out[n] == (n >= static_cast<std::size_t>(delay) ? in[n - static_cast<std::size_t>(delay)] : 0.0f),
                   "sample " << n);
}

BOOST_AUTO_TEST_CASE(monoComponentPointsBothEngineChannelsAtTheOneBuffer)
{
    auto mono = instantiate(kMono);
    render(*mono, 64);
    // The state is read after a render, since that is what fills in the buffer pointers.
    const QZ_ProcessState& s = state(*mono);
    BOOST_TEST(s.inputs[0] == mono->input(0));
    BOOST_TEST(s.inputs[1] == mono->input(0));
    BOOST_TEST(s.outputs[0] == mono->output(0));
    BOOST_TEST(s.outputs[1] == mono->output(0));
    BOOST_TEST(s.outputs[2] == nullptr);
    BOOST_TEST(s.sidechains[0] == nullptr);

    auto stereo = instantiate(kStereo);
    render(*stereo, 64);
    const QZ_ProcessState& t = state(*stereo);
    BOOST_TEST(t.inputs[1] == stereo->input(1));
    BOOST_TEST(t.outputs[0] == stereo->output(0));
    BOOST_TEST(t.outputs[1] == stereo->output(1));
}

struct TransportCase
{
    // The first four fields are fed to the transport; the expected ones are compared with the
    // process state after one block.
    double tempo;
    std::uint32_t ticksPerQuarter;
    std::int32_t numerator, denominator;
    double expectedTempo;
    float expectedQuartersPerBar;
    double expectedSongPosition;
};
std::ostream& operator<<(std::ostream& os, const TransportCase& c)
{
    return os << c.tempo << " bpm, " << c.ticksPerQuarter << " tpq, " << c.numerator << "/" << c.denominator;
}
// Quarters per bar are numerator * 4 / denominator, so 6/8 gives 3 and 3/0 gives 3 * 4 / 1 = 12.
// The song position is 7680 ticks divided by the ticks per quarter: 7680 / 960 = 8, or 7680 / 192
// = 40 for the fallback.
const TransportCase transportCases[] = {
    {140.0, 960, 4, 4, 140.0, 4.0f, 8.0},  // ticks 7680
    {5.0, 960, 4, 4, 120.0, 4.0f, 8.0},    // too slow: 120
    {0.0, 960, 3, 4, 120.0, 3.0f, 8.0},
    {90.0, 0, 4, 4, 90.0, 4.0f, 40.0},     // 0 ticks per quarter: 192
    {90.0, 960, 6, 8, 90.0, 3.0f, 8.0},
    {90.0, 960, 3, 0, 90.0, 12.0f, 8.0},   // denominator 0 taken as 1
};

BOOST_DATA_TEST_CASE(transportReachesTheProcessState, bdata::make(transportCases), c)
{
    AAXFixture f;
    auto i = f.instantiate();
    AAX_HostStub::Instance::Transport& t = i->transport();
    t.tempo = c.tempo;
    t.ticksPerQuarter = c.ticksPerQuarter;
    t.numerator = c.numerator;
    t.denominator = c.denominator;
    // Shared by all rows, so the expected position varies only with the ticks per quarter.
    t.tickPosition = 7680;
    t.bars = 3;
    t.beats = 2;
    t.displayTicks = 0;
    render(*i, 64);
    const QZ_ProcessState& s = state(*i);
    BOOST_TEST(s.tempo == c.expectedTempo);
    BOOST_TEST(s.QuartersPerBar == c.expectedQuartersPerBar);
    BOOST_TEST(s.lastHostQuarter == c.expectedSongPosition);
    BOOST_TEST(s.blockLength == 64);
}

BOOST_AUTO_TEST_CASE(barStartComesFromBeatAndTicks)
{
    auto i = instantiate();
    AAX_HostStub::Instance::Transport& t = i->transport();
    t.ticksPerQuarter = 960;
    t.tickPosition = 960 * 9 + 480; // quarter 9.5
    t.numerator = 4;
    t.denominator = 4;
    t.bars = 3;
    t.beats = 2;         // second beat: one quarter into the bar
    t.displayTicks = 480; // and half a quarter
    render(*i, 64);
    // 9.5 less one quarter for the beat and 480 / 960 for the ticks leaves 8.0.
    BOOST_TEST(state(*i).UpBeatQuarter == 8.0);
}

BOOST_AUTO_TEST_CASE(withoutTransportTheBlockLengthStillArrives)
{
    auto i = instantiate();
    i->transport().present = false;
    // Written straight into the state: without a transport the render must leave this tempo alone
    // instead of putting a default in its place.
    state(*i).tempo = 133.0;
    render(*i, 40);
    BOOST_TEST(state(*i).blockLength == 40);
    BOOST_TEST(state(*i).tempo == 133.0);
}

BOOST_AUTO_TEST_CASE(aBatchRendersEveryInstanceWithItsOwnManager)
{
    auto a = instantiate();
    auto b = instantiate();
    auto c = instantiate();
    render(*a, 128);
    render(*b, 128);
    render(*c, 128);
    a->queueMidi(0, 0x90, 48, 100);
    // The middle instance gets no note, so any sound or posted packet from it would have leaked
    // from a neighbour in the batch.
    c->queueMidi(0, 0x90, 72, 100);
    AAX_HostStub::Instance* batch[] = {a.get(), b.get(), c.get()};
    float pa = 0.0f;
    float pb = 0.0f;
    float pc = 0.0f;
    for (int k = 0; k < 20; ++k)
    {
        AAX_HostStub::render(batch, 3, 128);
        // Peaks are gathered over all 20 blocks, because a note may sound late and the silent
        // instance must stay silent throughout.
        pa = std::max(pa, peak(a->output(0), 128));
        pb = std::max(pb, peak(b->output(0), 128));
        pc = std::max(pc, peak(c->output(0), 128));
    }
    BOOST_TEST(pa > 0.0f);
    BOOST_TEST(pb == 0.0f);
    BOOST_TEST(pc > 0.0f);
    BOOST_TEST(a->numPostedMidi() == 1);
    BOOST_TEST(b->numPostedMidi() == 0);
}

BOOST_AUTO_TEST_CASE(renderRestoresTheControlWordAlsoForAnEmptyBatch)
{
    // Modes only: the low six bits are sticky exception flags that any arithmetic sets.
    const auto modes = [] { return QZ_Platform::DenormalGuard::controlWord() & ~0x3Fu; };
    const std::uint32_t before = modes();
    // These bits must be clear beforehand; were they already set, the comparisons below could not
    // tell whether a render had set and then restored them.
    BOOST_TEST((before & 0x8040u) == 0u);
    // Begin and end are equal, so there is no context to process.
    QZ_AAX::renderStereo(nullptr, nullptr);
    BOOST_TEST(modes() == before);
    auto i = instantiate();
    render(*i, 64);
    BOOST_TEST(modes() == before);
}

BOOST_AUTO_TEST_CASE(contextWithoutAudioManagerRendersSilence)
{
    auto i = instantiate();
    // The buffers start at 1.0f, so they read as silent only if the render really writes zeros.
    std::fill(i->output(0), i->output(0) + 64, 1.0f);
    std::fill(i->output(1), i->output(1) + 64, 1.0f);
    QZ_AudioMan* none = nullptr;
    // A copy is changed, which leaves the instance's own context intact while still pointing at
    // the same output buffers.
    QZ_AAX_AlgorithmContext context = *static_cast<const QZ_AAX_AlgorithmContext*>(static_cast<const void*>(i->context()));
    const std::int32_t frames = 64;
    // The context holds a pointer to the manager pointer: the slot exists, and it is its content
    // that is null.
    context.audioMan = &none;
    context.bufferLength = &frames;
    void* contexts[] = {&context};
    // The second argument is one past the last context, so this batch has one entry.
    QZ_AAX::renderStereo(contexts, contexts + 1);
    BOOST_TEST(peak(i->output(0), 64) == 0.0f);
    BOOST_TEST(peak(i->output(1), 64) == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
