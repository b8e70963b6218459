// libFuzzer harness for the preset script: hands every "<? ... ?>" block of the input to
// QZ_PScript::runLine the way the preset loader does (one machine per input, read position
// advanced by the returned count plus one), over a keyword table that resolves a few object
// paths and methods, then releases the machine. Any crash, sanitizer report or slow input is
// a fault: preset text comes from untrusted files.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_pscript
//   build-fuzz/tools/zq_fuzz_pscript -timeout=5 -max_len=4096 corpus/
#include "KeyWordMan.h"
#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScript.h"
#include "QZ_Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{

// Keeps what is written; reads it back with the first index added, as a module array would.
struct EchoProperty : QZM_ObjectProperty
{
    float stored = 0.0f;

    float getFloat() override { return stored + static_cast<float>(indexValues[0]); }
    int getInt() override { return static_cast<int>(stored) + indexValues[0]; }
    void setFloat(float v) override { stored = v; }
    void setInt(int v) override { stored = static_cast<float>(v); }
};

// Signature "FFIi": the int array argument arrives as its slot number.
struct SumMethod : QZ_AudioObjectMethod
{
    SumMethod()
    {
        constexpr char kSignature[] = "FFIi";
        signatureLength = static_cast<int>(sizeof kSignature) - 1;
        resultType = kSignature[0];
        std::memcpy(argumentTypes, kSignature + 1, sizeof kSignature - 2);
    }
    float getFloat(QZ_PScript*) override { return argumentFloat(0) + static_cast<float>(argumentInt(1)); }
};

bool oneOf(const char* path, const char* a, const char* b)
{
    return std::strcmp(path, a) == 0 || std::strcmp(path, b) == 0;
}

// Resolves "Osc1.Gain" and "Osc@.Gain" (float), "Osc1.Voices" (int), "Osc1.sum" and "Osc@.sum".
struct FuzzKeyWords : KeyWordMan
{
    QZ_AudioObjectMethod* resolveMethod(const char* path) override
    {
        if (!oneOf(path, "Osc1.sum", "Osc@.sum"))
            return nullptr;
        auto* method = new SumMethod;
        addNode(method);
        return method;
    }
    QZM_ObjectProperty* resolveProperty(const char* path) override
    {
        const bool isInt = std::strcmp(path, "Osc1.Voices") == 0;
        if (!isInt && !oneOf(path, "Osc1.Gain", "Osc@.Gain"))
            return nullptr;
        auto* property = new EchoProperty;
        property->valueType = isInt ? 1 : 0;
        addNode(property);
        return property;
    }
    int getReadPosition() override { return 0; }
    void setReadPosition(int) override {}
    bool readProperty(const char*, float*) override { return false; }
    bool writeProperty(const char*, float) override { return false; }
};

void discardTrace(const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (QZ_Platform::setDebugSink(&discardTrace), true);
    (void)silenced;

    // The loader hands the machine NUL-terminated text; a buffer of exactly that size lets
    // the sanitizer see any read behind the terminator.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<char[]> exact(new char[size + 1]);
    std::memcpy(exact.get(), text.c_str(), size + 1);
    FuzzKeyWords keyWords;
    // One storage for every input's machine: a fresh heap block of this size per input costs
    // the sanitizer's allocator more than the script does.
    alignas(QZ_PScript) static unsigned char storage[sizeof(QZ_PScript)];
    QZ_PScript* machine = nullptr;
    int line = 1;
    std::size_t position = 0;
    for (std::size_t open = text.find("<?"); open != std::string::npos; open = text.find("<?", position))
    {
        if (!machine)
        {
            machine = new (storage) QZ_PScript();
            machine->reset(&keyWords);
        }
        const int n = machine->runLine(exact.get() + open + 2, line, 0);
        if (n < 0)
            __builtin_trap();  // the loader relies on a count, never a code
        line = machine->line;
        position = open + 2 + static_cast<std::size_t>(n) + 1;
        if (position > text.size())
            break;
    }
    if (machine)
    {
        machine->dumpVariables();
        machine->~QZ_PScript();
    }
    return 0;
}
