// The plucked line's own loop for a held tuning against the plain scalar loop, at line lengths
// from the shortest the tuning allows to one that wraps the ring every few chunks, in calls of
// every length the voice circuit makes.
#include "CombSynOscRig.h"

#include <boost/test/data/monomorphic.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace
{
struct LineRow
{
    const char* name;
    float key;              // source 1 as the key: pitch 76 + 64 x key
    std::uint32_t distance; // whole samples from read to write after the retune
};
std::ostream& operator<<(std::ostream& os, const LineRow& r)
{
    return os << r.name;
}
// From the clamped shortest line through lengths around four samples to one that wraps the
// ring every few chunks (the DC blocker's lead at 26 Hz lengthens that one by 1.7 samples).
const LineRow kLines[] = {{"shortest", 2.0f, 1}, {"three", 1.1286f, 3},    {"four", 1.0821f, 4},
                          {"seven", 0.9537f, 7}, {"A220", 5.0f / 64, 199}, {"lowest", -0.5f, 1697}};

// Units of 16 samples in the successive calls of one 64-sample chunk.
struct CallsRow
{
    const char* name;
    std::vector<int> units;
};
std::ostream& operator<<(std::ostream& os, const CallsRow& r)
{
    return os << r.name;
}
const CallsRow kCalls[] = {{"one call", {4}},
                           {"units of one", {1, 1, 1, 1}},
                           {"three then one", {3, 1}},
                           {"two and two", {2, 2}},
                           {"one then three", {1, 3}}};

struct Render
{
    std::vector<float> samples;
    std::uint32_t distance;
};
// Left and right of 120 chunks: an excited noise burst (on the two longer lines its level goes
// above 1 and fades the loop gain), a small retune at chunk 40 (one block through the retuning
// loop, then the held one again) and a volume change at chunk 70 (ramped channel gains).
Render render(const LineRow& line, const CallsRow& calls, bool plain)
{
    CombSynOsc::usePlainLoops(plain);
    CombSynOscRig rig;
    rig.setIndex(kOscWave, 0);
    rig.set(kOscDamp, 0.0f);
    rig.setIndex(kOscKeySrc, 1);
    rig.setSource(1, line.key);
    Render out;
    for (int chunk = 0; chunk < 120; ++chunk)
    {
        if (chunk == 40)
            rig.setSource(1, line.key + 0.0005f);
        if (chunk == 70)
            rig.set(kOscVol, 60.0f);
        std::fill(rig.work.begin(), rig.work.end(), 0.0f);
        int start = 0;
        for (int units : calls.units)
        {
            rig.run(start, units);
            start += units;
        }
        out.samples.insert(out.samples.end(), rig.work.begin(), rig.work.end());
    }
    const CombLine& l = rig.voice().line1;
    out.distance = (l.writeIndex - l.readIndex) & l.mask;
    CombSynOsc::usePlainLoops(false);
    return out;
}
} // namespace

BOOST_AUTO_TEST_SUITE(combSynOscPluckLoops)

// The same samples. The loop hardly loses, so a rounding done differently anywhere in it (even
// a more precise one) carries on and grows: on the short lines it is 70 dB under the signal
// within a fifth of a second. The held loop therefore runs the plain loop's operations in
// their order, and nothing short of equality would show that it still does.
BOOST_DATA_TEST_CASE(heldTuning_givesThePlainLoopsSamples,
                     boost::unit_test::data::make(kLines) * boost::unit_test::data::make(kCalls), line, calls)
{
    const Render plain = render(line, calls, true);
    const Render fast = render(line, calls, false);
    BOOST_TEST_REQUIRE(plain.distance == line.distance);
    BOOST_TEST_REQUIRE(fast.distance == line.distance);
    BOOST_TEST_REQUIRE(fast.samples.size() == plain.samples.size());
    double squares = 0.0;
    for (std::size_t i = 0; i < plain.samples.size(); ++i)
    {
        squares += double(plain.samples[i]) * plain.samples[i];
        BOOST_TEST_REQUIRE(fast.samples[i] == plain.samples[i],
                           line.name << ", " << calls.name << ": sample " << i);
    }
    BOOST_TEST(std::sqrt(squares / double(plain.samples.size())) > 1e-3, "the plain render sounds");
}

BOOST_AUTO_TEST_SUITE_END()
