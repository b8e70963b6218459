// libFuzzer harness of the AAX custom-data channel: the input is a sequence of host calls,
// each a get or set of a block id (the special ids, parameter indices, anything), a size the
// caller claims and the bytes it hands over (a buffer of exactly that size), against one
// instance of the product. The processing side must check every size and index. Any crash,
// sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_aax_customdata
//   ZELQUORIN_BASE=$(mktemp -d) build-fuzz/tools/zq_fuzz_aax_customdata -timeout=10 -max_len=4096 corpus/
#include "AAX_HostStub.h"
#include "FuzzBytes.h"
#include "QZ_AAX_CustomData.h"
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_Parameters.h"
#include "QZ_STD.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

std::uint32_t pickId(FuzzBytes& in)
{
    switch (in.nextByte() % 4)
    {
    case 0:
        return 1000000u + std::uint32_t(in.nextByte() % 8); // the special ids and their neighbours
    case 1:
        return std::uint32_t(in.nextByte() * 3); // parameter indices, some past the table
    case 2:
        return std::uint32_t(in.nextInt());
    default:
        return 1000005u; // the state, often
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AAX_CEffectParameters& effect = instance().effect();
    FuzzBytes in{data, size};
    const int calls = 1 + in.nextByte() % 8;
    for (int c = 0; c < calls; ++c)
    {
        const bool set = (in.nextByte() & 1) != 0;
        const std::uint32_t id = pickId(in);
        std::uint32_t claimed = std::uint32_t(in.nextByte()) * 8u;
        if (in.nextByte() == 255)
            claimed = 1u << 20;
        std::vector<std::uint8_t> buffer(claimed);
        for (std::uint32_t i = 0; i < claimed && in.at < in.size; ++i)
            buffer[i] = std::uint8_t(in.nextByte());
        // The editor's registration carries a pointer: the harness never hands over a made-up one.
        if (id == QZ_AAX_CustomData::kRegisterView)
            std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
        std::uint32_t written = 0;
        if (set)
            effect.SetCustomData(id, claimed, buffer.empty() ? nullptr : buffer.data());
        else
        {
            effect.GetCustomData(id, claimed, buffer.empty() ? nullptr : buffer.data(), &written);
            if (written > claimed)
                std::abort(); // wrote past what the caller gave
        }
    }
    return 0;
}
