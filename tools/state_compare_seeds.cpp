// Writes the seeds of zq_fuzz_state_compare: states the real plug-in gives a host, taken blocks
// apart with nothing changed, with notes playing and with a parameter changed, in the input
// layout the harness reads (see fuzz_state_compare.cpp).
//   zq_state_compare_seeds <bundle> <folder>
#include "Vst3Host.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The state text the processor's setState reads: the stream without its length prefix.
std::string stateText(vst3host::Plugin& plugin)
{
    std::vector<char> bytes;
    if (plugin.getState(bytes) != kResultOk || bytes.size() < 4)
        return {};
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, bytes.data(), 4);
    const std::size_t skip = prefix == bytes.size() - 4 ? 4 : 0;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

void blocks(vst3host::Plugin& plugin, int count)
{
    for (int i = 0; i < count; ++i)
        plugin.process(512);
}

void write(const std::string& folder, const std::string& name, const std::string& input)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << input;
}

// One state and how the harness makes the second one from it.
std::string derived(unsigned char how, unsigned char p1, unsigned char p2, unsigned char p3, const std::string& a)
{
    return std::string{static_cast<char>(how), static_cast<char>(p1), static_cast<char>(p2), static_cast<char>(p3)} + a;
}

// Two states given whole: the second starts where the first ends.
std::string pair(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size();
    return std::string{3, static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF)} + a + b;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <bundle> <folder>\n", argv[0]);
        return 2;
    }
    vst3host::Module module(argv[1]);
    const vst3host::ClassEntry* entry = module.ok() ? module.firstAudioModule() : nullptr;
    if (!entry)
    {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 1;
    }
    vst3host::Plugin plugin(module, *entry);
    if (!plugin.ok() || plugin.prepare(vst3host::PluginSetup{}) != kResultOk)
    {
        std::fprintf(stderr, "%s\n", plugin.error().c_str());
        return 1;
    }
    blocks(plugin, 2);
    const std::string first = stateText(plugin);
    blocks(plugin, 8);
    const std::string later = stateText(plugin);
    plugin.events.noteOn(0, 60, 0.8f);
    plugin.events.noteOn(0, 64, 0.7f);
    blocks(plugin, 6);
    const std::string playing = stateText(plugin);
    ParameterInfo info{};
    plugin.getController()->getParameterInfo(10, info);
    plugin.inputChanges.add(info.id, 0, 0.25);
    blocks(plugin, 2);
    const std::string changed = stateText(plugin);
    if (first.empty() || later.empty() || playing.empty() || changed.empty())
    {
        std::fprintf(stderr, "no state\n");
        return 1;
    }
    const std::string folder = argv[2];
    write(folder, "blocks_apart", pair(first, later));
    write(folder, "notes_playing", pair(later, playing));
    write(folder, "parameter_changed", pair(playing, changed));
    // Record 4 holds the engine's running count ("Slice=4" in the text), record 2 a value.
    write(folder, "one_state_running_count_changed", derived(0, 4, 0, 7, later));
    write(folder, "one_state_records_changed", derived(0, 2, 0, 7, later));
    write(folder, "one_state_record_byte_changed", derived(1, 40, 0, 9, playing));
    write(folder, "one_state_text_changed", derived(2, 12, 0, '7', changed));
    std::printf("states of %zu, %zu, %zu and %zu bytes\n", first.size(), later.size(), playing.size(), changed.size());
    return 0;
}
