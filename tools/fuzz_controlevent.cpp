// libFuzzer harness for the control event's serial form and the MIDI module chain: the input
// is read as a stream of control events (tagged or old form) until it ends, and its bytes are
// also cut into framework events dispatched through a two-module chain. Any crash, sanitizer
// report or escaping exception other than the stream's own end is a fault.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_paramchunk.cpp for the configure line):
//   cmake --build build-fuzz --target zq_fuzz_controlevent
//   build-fuzz/tools/zq_fuzz_controlevent -timeout=5 -max_len=512 corpus/
#include "MM_MidiModule.h"
#include "QZ_Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
void silent(const char*) {}

class Passing : public MM_MidiModule
{
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QZ_Platform::setDebugSink(&silent);
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < 64; ++i)
    {
        ControlEvent event;
        try
        {
            event.deserialize(stream);
        }
        catch (const char*)
        {
            break; // the stream ended inside an event
        }
        std::ostringstream out;
        event.serialize(out);
    }

    Passing first;
    Passing second;
    first.setNext(&second);
    second.setNext(MM_Null::instance());
    for (std::size_t at = 0; at + 12 <= size; at += 12)
    {
        std::int32_t type;
        float field1;
        float field2;
        std::memcpy(&type, data + at, 4);
        std::memcpy(&field1, data + at + 4, 4);
        std::memcpy(&field2, data + at + 8, 4);
        first.dispatch(QZ_MidiEvent(type % 16, 0, field1, field2, 0));
    }
    return 0;
}
