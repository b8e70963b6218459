// libFuzzer harness of the AAX chunk path: the input is a host chunk (56-byte header and its
// data) handed to SetChunk through the host stub, followed by CompareActiveChunk, a round
// trip through GetChunkSize and GetChunk, and one render. A header whose size runs past the
// input is sent as it is to SetChunk once, with the data limited to what is there.
#include "AAX_HostStub.h"
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_Parameters.h"
#include "QZ_STD.h"
#include "Zelquorin_AudioMan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
QZ_AudioMan* makeAudioMan(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

AAX_HostStub::Instance& instance()
{
    static AAX_HostStub host;
    static std::unique_ptr<AAX_HostStub::Instance> made = [] {
        QZ_STD::setDebugBreak(false);
        QZ_AAX_Parameters::setAudioManFactory(&makeAudioMan);
        host.describe(&GetEffectDescriptions);
        AAX_HostStub::InstanceSettings settings;
        settings.maxBlock = 64;
        return host.instantiate(0, 1, settings);
    }();
    if (!made)
        std::abort();
    return *made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AAX_HostStub::Instance& i = instance();
    std::vector<std::uint8_t> bytes(data, data + size);
    if (bytes.size() >= aaxChunkBytes(0))
    {
        // The host's size field names what the host delivers: keep it within the input.
        std::int32_t claimed = 0;
        std::memcpy(&claimed, bytes.data(), sizeof claimed);
        const auto available = static_cast<std::int32_t>(bytes.size() - aaxChunkBytes(0));
        if (claimed > available)
        {
            std::memcpy(bytes.data(), &available, sizeof available);
        }
        i.writeChunk(QZ_AAX_Parameters::kChunkID, bytes);
    }
    bool equal = false;
    i.compareChunk(bytes, &equal);
    std::vector<std::uint8_t> out;
    i.readChunk(QZ_AAX_Parameters::kChunkID, out);
    AAX_HostStub::Instance* batch[] = {&i};
    AAX_HostStub::render(batch, 1, 64);
    return 0;
}
