// libFuzzer harness for the sound at every sample rate: the input's first byte picks one of
// the rates a host may ask for (8 kHz to 192 kHz), the next three the notes of a chord, the
// following bytes set every parameter of the sound's modules in their order (a byte each, as
// the fraction byte / 255 of its range; a missing byte leaves the default). The chord is
// rendered through the product's audio manager, as the renderer's host sets it up, for
// 0.15 s held and 0.1 s after. A crash, a sanitizer report, a sample that is no number or
// infinite, or a peak above the bound that any setting stays in, is a fault: a filter, delay
// or coefficient that is unstable at the rate.
//
// Built only on request, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
//   cmake --build build-fuzz --target zq_fuzz_sound_rates
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_sound_rates -timeout=30 -max_len=512
//       tools/corpus/sound_rates
#include "FuzzBytes.h"
#include "QZ_Platform.h"
#include "RateCheck.h"
#include "Renderer.h"
#include "Zelquorin_AudioMan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
constexpr int kBlock = 256;

void silent(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        QZ_Platform::setDebugSink(&silent);
        return true;
    }();
    (void)quiet;
    FuzzBytes in{data, size};
    const int rate = kRates[in.nextByte() % (sizeof kRates / sizeof kRates[0])];
    int notes[3];
    for (int& note : notes)
        note = in.nextByte() & 127;

    ZqHost host(rate, kBlock);
    Zelquorin_AudioMan& man = host.manager();
    // The same for every input: looked up once.
    static const std::vector<int> parameters = RateCheck::soundParameters(man);
    for (int index : parameters)
    {
        if (in.at >= in.size)
            break;
        man.setParameterNormalized(index, static_cast<float>(in.nextByte()) / 255.0f, false);
    }

    const int held = rate * 15 / 100;
    const int total = held + rate / 10;
    std::vector<float> left(static_cast<std::size_t>(total)), right(static_cast<std::size_t>(total));
    for (int frame = 0; frame < total; frame += kBlock)
    {
        if (frame == 0)
            for (int note : notes)
                host.noteOn(note, 110, 0);
        if (frame <= held && held < frame + kBlock)
            for (int note : notes)
                host.noteOff(note, held - frame);
        const int n = total - frame < kBlock ? total - frame : kBlock;
        host.render(left.data() + frame, right.data() + frame, n);
    }

    const RateCheck::Peak peak = RateCheck::peakOf(left, right);
    if (!peak.finite || !(peak.value <= RateCheck::kAnySettingBound))
    {
        std::fprintf(stderr, "zq_fuzz_sound_rates: at %d Hz, notes %d %d %d: %s, peak %g at frame %zu\n", rate,
                     notes[0], notes[1], notes[2], peak.finite ? "above the bound" : "a sample that is no number",
                     static_cast<double>(peak.value), peak.at);
        std::abort();
    }
    return 0;
}
