// libFuzzer harness for the VST 3 state reader: the input is the stream a host hands to
// setState (length prefix and state text), delivered in reads of a size the first byte picks,
// as hosts' streams may cut reads short, then to setComponentState from its start as JUCE's
// hosts hand it to the controller. One instance of the product's processor serves all
// inputs; after each accepted state the state is written and read back. Any crash or
// sanitizer report is a fault: states come from hosts and project files.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_vst3state
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_vst3state -timeout=20 -max_len=8192 corpus/
#include "QZ_Platform.h"
#include "QZ_VST3_Processor_diZo.h"
#include "Vst3HostObjects.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void silent(const char*) {}

QZ_VST3_Processor* instance()
{
    static QZ_VST3_Processor* processor = [] {
        QZ_Platform::setDebugSink(&silent);
        static vst3host::HostApplication application;
        auto* created = new QZ_VST3_Processor_diZo;
        created->initialize(&application);
        return created;
    }();
    return processor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    QZ_VST3_Processor* processor = instance();
    vst3host::MemoryStream stream(std::vector<char>(data + 1, data + size));
    stream.setReadChunk(data[0] < 16 ? 0 : data[0]);
    const bool accepted = processor->setState(&stream) == Steinberg::kResultOk;
    // The controller's half reads the same stream again from its start.
    stream.rewind();
    processor->setComponentState(&stream);
    if (accepted)
    {
        vst3host::MemoryStream saved;
        processor->getState(&saved);
        saved.rewind();
        processor->setState(&saved);
    }
    return 0;
}
