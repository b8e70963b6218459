// The AAX adapter under a host's two threads, on the AAX host stub: one thread renders blocks
// with notes through the component's render callback, while the other moves host parameters,
// sets and reads values and states through the editor's custom-data channel and saves and
// loads chunks, as Pro Tools' main thread does. Run under ThreadSanitizer this shows every
// race between the two; in any build the samples stay finite and a value set through the
// custom-data channel reads back at once.
// Disabled in the ordinary run of the suite: its own ctest entry runs it for a fixed time
// (ZQ_STRESS_SECONDS, default 10).
#include "AAXTestSupport.h"
#include "QZ_AAX_CustomData.h"
#include "QZ_Types.h"
#include "StressSupport.h"

#include <boost/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace CD = QZ_AAX_CustomData;

namespace
{
// Internal indices of float parameters with a range, published or not.
std::vector<int> rangedFloats(QZ_AudioMan& man, bool published, std::size_t most)
{
    std::vector<int> found;
    for (int p = 0; p < man.getNumParameters(published) && found.size() < most; ++p)
    {
        const QZ_ParameterInfo* r = man.getParameterInfo(p, published);
        if (r && r->baseType() == k_float && r->maxValue > r->minValue && !r->hasFlag(kPF_locked))
            found.push_back(p);
    }
    return found;
}
} // namespace

BOOST_AUTO_TEST_SUITE(aax_thread_stress, *boost::unit_test::disabled())

BOOST_FIXTURE_TEST_CASE(parametersCustomDataAndChunks_whileRendering, AAXFixture)
{
    auto instance = instantiate(kStereo, 256);
    AAX_HostStub::Instance& i = *instance;
    QZ_AAX_Parameters& effect = adapter(i);
    QZ_AudioMan& man = manager(i);
    const std::vector<int> published = rangedFloats(man, true, 8);
    const std::vector<int> internal = rangedFloats(man, false, 64);
    BOOST_REQUIRE(published.size() >= 4);
    BOOST_REQUIRE(internal.size() >= 8);
    // The editor's values: float parameters that no host parameter moves.
    std::vector<int> edited;
    for (int index : internal)
        if (man.getParameterInfo(index, false)->publishedIndex < 0 && edited.size() < 8)
            edited.push_back(index);
    BOOST_REQUIRE(!edited.empty());
    std::vector<std::uint8_t> chunk;
    BOOST_REQUIRE(i.readChunk(QZ_AAX_Parameters::kChunkID, chunk) == kAAX_Success);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> nonFinite{0};
    std::thread audio([&] {
        for (long block = 0; !stop.load(std::memory_order_relaxed); ++block)
        {
            if (block % 8 == 0)
                i.queueMidi(0, 0x90, static_cast<std::uint8_t>(48 + block % 24), 100);
            if (block % 8 == 5)
                i.queueMidi(10, 0x80, static_cast<std::uint8_t>(48 + (block - 5) % 24), 0);
            render(i, 256);
            for (int c = 0; c < i.numOutputs(); ++c)
                for (int f = 0; f < 256; ++f)
                    if (!std::isfinite(i.output(c)[f]))
                        nonFinite.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    long rounds = 0;
    long readBackMisses = 0;
    long refused = 0;
    std::vector<std::uint8_t> guiChanges(CD::kGuiChangesHeaderSize + 4u * static_cast<std::size_t>(man.getNumParameters(false)));
    std::vector<std::uint8_t> state;
    while (std::chrono::steady_clock::now() < deadline)
    {
        for (int p : published)
        {
            char id[16];
            std::snprintf(id, sizeof id, "%x", p);
            refused += i.updateParameter(id, (rounds % 11) / 10.0) != kAAX_Success;
        }
        refused += i.generateCoefficients() != kAAX_Success;
        for (int index : edited)
        {
            const QZ_ParameterInfo* r = man.getParameterInfo(index, false);
            const float value = r->minValue + (r->maxValue - r->minValue) * static_cast<float>((rounds + index) % 7) / 6.0f;
            refused += effect.SetCustomData(static_cast<AAX_CTypeID>(index), 4, &value) != kAAX_Success;
            float back = 0.0f;
            std::uint32_t written = 0;
            refused += effect.GetCustomData(static_cast<AAX_CTypeID>(index), 4, &back, &written) != kAAX_Success;
            readBackMisses += back != value;
        }
        std::uint32_t written = 0;
        refused += effect.GetCustomData(CD::kGuiChanges, static_cast<std::uint32_t>(guiChanges.size()),
                                        guiChanges.data(), &written) != kAAX_Success;
        if (rounds % 4 == 0)
        {
            // The editor's state read: a size query prepares it, the read fetches it.
            std::uint32_t io = CD::kState;
            refused += effect.GetCustomData(CD::kPropertySize, 4, &io, &written) != kAAX_Success;
            state.assign(io, 0);
            refused += effect.GetCustomData(CD::kState, io, state.data(), &written) != kAAX_Success;
        }
        if (rounds % 8 == 2 && !state.empty())
            refused += effect.SetCustomData(CD::kState, static_cast<std::uint32_t>(state.size()), state.data()) !=
                       kAAX_Success;
        if (rounds % 8 == 6)
        {
            std::vector<std::uint8_t> saved;
            refused += i.readChunk(QZ_AAX_Parameters::kChunkID, saved) != kAAX_Success;
            refused += i.writeChunk(QZ_AAX_Parameters::kChunkID, rounds % 16 == 6 ? chunk : saved) != kAAX_Success;
        }
        ++rounds;
    }
    stop = true;
    audio.join();

    BOOST_TEST_MESSAGE("AAX stress: " << blocks.load() << " blocks, " << rounds << " host rounds");
    BOOST_TEST(nonFinite.load() == 0);
    BOOST_TEST(refused == 0);
    BOOST_TEST(readBackMisses == 0);
    BOOST_TEST(blocks.load() > 100);
}

BOOST_AUTO_TEST_SUITE_END()
