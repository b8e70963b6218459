// libFuzzer harness for the waveset editor and its order strip. The curve and table blocks
// come from the core (presets, host state) with a size the core's parameter gives, so the
// input chooses both sizes, fills the core's blocks and the Select and Mode values, and then
// drives the editor and the strip with presses, drags, menu commands and strip operations.
// Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_waveset
//   build-fuzz/tools/zq_fuzz_waveset -timeout=10 -max_len=20000 corpus/
#include "ControlTestEditor.h"
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_MenuItem.h"
#include "QZ_Platform.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_View_Multipoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Reads one byte, and a float only when that byte is 200 or more, so about four inputs in five
// keep the usual size. The clamp bounds the allocation made from the result and keeps its
// conversion to int defined; NaN and infinities fall back to the usual size.
float sizeFrom(FuzzBytes& in, float usual)
{
    const int choice = in.nextByte();
    if (choice < 200)
        return usual;
    const float v = in.nextFloat();
    return std::isfinite(v) ? std::clamp(v, -100.0f, 20000.0f) : usual;
}

// Each coordinate lands in -10..245, so points fall inside the 210 by 110 editor as well as
// outside it. The braces fix the order: x takes the first byte, y the second.
QZ_Point pointFrom(FuzzBytes& in)
{
    return QZ_Point{static_cast<float>(in.nextByte()) - 10.0f, static_cast<float>(in.nextByte()) - 10.0f};
}
// Uses three bytes: the y that pointFrom read is replaced by 195..226, a band reaching a little
// past the strip, which starts at y 200 and is 16 high.
QZ_Point stripPoint(FuzzBytes& in)
{
    QZ_Point p = pointFrom(in);
    p.y = 195.0f + static_cast<float>(in.nextByte() % 32);
    return p;
}
} // namespace

// The input is read in a fixed order: the two sizes, the Select and Mode start values, the block
// contents, then the steps. Changing that order gives every saved corpus file another meaning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;
    FuzzBytes in{data, size};
    ControlTest::Editor e;
    const float curveSize = sizeFrom(in, 8196.0f);
    const float tableSize = sizeFrom(in, 8192.0f);
    // The capacity stays above the size value passed last: 8196 gives 8197, 20000 gives 20001, and
    // -100 still gets 8196.
    const int curve = e.core.addBlock("Wave", "Curve", 0x204, std::max(8196, int(curveSize) + 1), curveSize);
    const int tables = e.core.addBlock("Wave", "Tables", 0x404, std::max(8192, int(tableSize) + 1), tableSize);
    const int select = e.core.addParameter("Wave", "Select", in.nextFloat(), k_float, 0.0f, 15.0f);
    const int mode = e.core.addParameter("Wave", "Mode", in.nextFloat(), k_integer, 0.0f, 3.0f);
    for (int i : {select, mode})
        e.core.parameters[std::size_t(i)].curve = 0.5f;
    for (int block : {curve, tables})
    {
        auto& bytes = e.core.block(block);
        // The inner min stops the unsigned subtraction from wrapping once the cursor has passed
        // the end. Each block takes at most half of what is left, so with 1000 bytes the curve
        // gets 500, the tables 250, and 250 remain for the steps.
        const std::size_t n = std::min(bytes.size(), size - std::min(size, in.at));
        std::memcpy(bytes.data(), data + in.at, n / 2);
        in.at += n / 2;
    }
    // Run after the blocks are filled, so the controls are bound to data that already comes from
    // the input.
    e.run("CONTROL type='MultiPoint' name='W' bounds='0 0 210 110'\n"
          "CONTROL type='MultiOrder' name='S' bounds='0 200 200 16'\n"
          "PROPERTY control='S' name='clientmultipoint' id='1' value='W'\n"
          "PARAMETER control='W' port='Curve' module='Wave' parameter='Curve'\n"
          "PARAMETER control='W' port='Wavetables' module='Wave' parameter='Tables'\n"
          "PARAMETER control='W' port='Select' module='Wave' parameter='Select'\n"
          "PARAMETER control='W' port='Mode' module='Wave' parameter='Mode'\n");
    auto* editor = e.find<QZ_View_Multipoint>("W");
    auto* strip = e.find<QZ_View_MultiOrder>("S");
    QZ_Context context;
    for (int step = 0; step < 64 && in.at < size; ++step)
    {
        const int op = in.nextByte();
        switch (op % 12)
        {
        case 0:
            // Drag and release follow only a press the editor accepted.
            if (editor && editor->mouseDown(pointFrom(in), in.nextByte() & 15))
            {
                editor->mouseDrag(pointFrom(in));
                editor->mouseUp(pointFrom(in));
            }
            break;
        case 1:
            if (editor)
            {
                // The low half of the command stays 5 while the high half varies over 0..255; a
                // byte of 3 gives 196613.
                QZ_MenuItem item{"", 0, (in.nextByte() << 16) | 5, nullptr, 0};
                editor->handleMenuCommand(nullptr, 0, 1, &item);
            }
            break;
        case 2:
            // The value is stored before the change is announced, and is not held to the declared
            // 0..15.
            e.core.value(select) = in.nextFloat();
            e.core.changeFromCore(select);
            break;
        case 3:
            e.core.value(mode) = in.nextFloat();
            e.core.changeFromCore(mode);
            break;
        case 4:
            // Announces a block whose contents have not changed since the last step.
            e.core.changeFromCore(in.nextByte() & 1 ? curve : tables);
            break;
        case 5:
            if (editor)
                editor->moveWave(in.nextInt(), in.nextInt());
            break;
        case 6:
            if (editor)
            {
                editor->copyWave(in.nextInt(), in.nextInt());
                editor->interpolateWaves(in.nextInt(), in.nextInt());
            }
            break;
        case 7:
            if (editor)
                editor->getWaveThumbnail(in.nextInt(), in.nextInt());
            break;
        case 8:
            if (strip && strip->mouseDown(stripPoint(in), in.nextByte() & 15))
            {
                strip->mouseDrag(stripPoint(in));
                strip->mouseUp(stripPoint(in));
            }
            break;
        case 9:
            if (strip)
                for (int t = in.nextByte() & 31; t > 0; --t)
                    strip->timer();
            break;
        case 10:
            // Bytes 10, 7 remove the strip; 10, 0, 9 remove the editor while the strip that names
            // it as client lives on. Once the strip is gone, the editor's test reads the first
            // byte instead. Clearing the pointer makes later steps skip the deleted control.
            if (strip && in.nextByte() == 7)
            {
                strip->unlink();
                delete strip;
                strip = nullptr;
            }
            else if (editor && in.nextByte() == 9)
            {
                editor->unlink();
                delete editor;
                editor = nullptr;
            }
            break;
        default:
            if (editor)
                editor->draw(&context);
            if (strip)
                strip->draw(&context);
            break;
        }
    }
    return 0;
}
