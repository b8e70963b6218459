// libFuzzer harness for the sound at every sample rate: the input's first byte picks one of
// the rates a host may ask for (8 kHz to 192 kHz), the next three the notes of a chord, the
// following bytes set every value the default preset holds for the sound's modules, in the
// preset's order (a byte each: a number as the fraction byte / 255 of its range, a wave, mode
// or modulation source as that fraction of its choices; a missing byte leaves the default).
// The values reach the product as a preset does, through its state. The chord is rendered
// through the product's audio manager, as the renderer's host sets it up, for 0.25 s held and
// 2 s after, long enough for a release to take the cutoffs to their lowest. A crash, a
// sanitizer report, a sample that is no number or infinite, or a peak above the bound that any
// setting stays in, is a fault: a filter, delay or coefficient that is unstable at the rate.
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
#include "Zelquorin_DefaultPreset.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
constexpr int kBlock = 256;

void silent(const char*) {}

// One value of the sound's modules in the preset text: the line's value from .. to in the
// default preset, or a line of its own (name=value) that a section of the default preset
// lacks, inserted at from == to; what it can hold.
struct PresetValue
{
    std::size_t from, to;
    std::string name; // empty: a value of the default preset's line
    bool integer;
    float low, high;
};

// What a parameter of the sound's modules can hold in a preset: its range, or for a
// modulation source its list's entries (the preset's "#nm=" and "#nv=" counts). False for
// what a preset does not hold (meters, values never saved) or cannot change.
bool presetRange(const QZ_ParameterInfo& info, int sources, int secondSources, PresetValue& v)
{
    if ((info.type != k_integer && info.type != k_float) || info.hasFlag(kPF_notSaved))
        return false;
    v.integer = info.type == k_integer;
    v.low = info.minValue;
    v.high = info.maxValue;
    if (info.hasFlag(kPF_modSource))
    {
        v.low = 0.0f;
        v.high = static_cast<float>((info.hasFlag(kPF_secondList) ? secondSources : sources) - 1);
    }
    return v.low < v.high;
}

// The parameters of a module of the sound, in the manager's order.
std::vector<const QZ_ParameterInfo*> moduleParameters(Zelquorin_AudioMan& man, const std::string& module)
{
    std::vector<const QZ_ParameterInfo*> found;
    for (int i = 0; i < man.getNumParameters(false); ++i)
        if (const QZ_ParameterInfo* info = man.getParameterInfo(i, false))
            if (const QZ_ParameterInfo* owner = man.findParameter(module.c_str(), info->shortName);
                owner && owner->ParamID == i)
                found.push_back(info);
    return found;
}

// Every value the sound's modules can hold, in the order of the default preset's lines, each
// section followed by the values its lines leave out.
std::vector<PresetValue> presetValues(Zelquorin_AudioMan& man, const std::string& text)
{
    std::vector<PresetValue> values;
    int sources = 1;
    int secondSources = 1;
    std::string module;
    std::vector<std::string> named; // the names the section's lines set
    auto closeSection = [&](std::size_t at) {
        bool sound = false;
        for (const char* m : RateCheck::kSoundModules)
            sound = sound || module == m;
        if (sound)
            for (const QZ_ParameterInfo* info : moduleParameters(man, module))
            {
                PresetValue v{at, at, info->shortName, false, 0.0f, 0.0f};
                if (std::find(named.begin(), named.end(), v.name) == named.end() &&
                    presetRange(*info, sources, secondSources, v))
                    values.push_back(v);
            }
        module.clear();
        named.clear();
    };
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        if (line.empty() || line.rfind("#cm=", 0) == 0)
            closeSection(at);
        if (line.empty())
            break;
        if (line.rfind("#nm=", 0) == 0)
            sources = std::atoi(line.c_str() + 4);
        else if (line.rfind("#nv=", 0) == 0)
            secondSources = std::atoi(line.c_str() + 4);
        else if (line.rfind("#cm=", 0) == 0)
            module = line.substr(4);
        else if (line[0] != '#' && equals != std::string::npos && !module.empty())
        {
            const std::string name = line.substr(0, equals);
            named.push_back(name);
            PresetValue v{at + equals + 1, end, std::string(), false, 0.0f, 0.0f};
            if (const QZ_ParameterInfo* info = man.findParameter(module.c_str(), name.c_str());
                info && presetRange(*info, sources, secondSources, v))
                values.push_back(v);
        }
        at = end + 1;
    }
    return values;
}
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
    static const std::string preset(Zelquorin_DefaultPreset::kText, Zelquorin_DefaultPreset::kSize - 1);
    static const std::vector<PresetValue> values = presetValues(man, preset);
    if (in.at < in.size)
    {
        std::string text;
        std::size_t copied = 0;
        for (const PresetValue& v : values)
        {
            if (in.at >= in.size)
                break;
            const float x = v.low + (v.high - v.low) * static_cast<float>(in.nextByte()) / 255.0f;
            char number[32];
            if (v.integer)
                std::snprintf(number, sizeof number, "%d", static_cast<int>(std::lround(x)));
            else
                std::snprintf(number, sizeof number, "%.2f", static_cast<double>(x));
            text.append(preset, copied, v.from - copied);
            if (v.name.empty())
                text.append(number);
            else
                text.append(v.name).append("=").append(number).append("\n");
            copied = v.to;
        }
        text.append(preset, copied, std::string::npos);
        host.loadPreset(text);
    }

    const int held = rate / 4;
    const int total = held + 2 * rate;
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
