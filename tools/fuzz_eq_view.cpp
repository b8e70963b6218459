// libFuzzer harness for the EQ view's values from the core: any frequencies, gains, widths,
// output gains, meter values and mode ids (NaN, infinities, huge and negative values), any
// bounds, then a draw into a real drawing context and a press, drag and release. The band
// shapes must keep to their points and nothing may crash or trip a sanitizer.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_hdrop.cpp):
//   build-fuzz/tools/zq_fuzz_eq_view -timeout=5 -max_len=1024 corpus/
#include "FuzzBytes.h"
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_View_GenericEQ_View.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes bytes{data, size};
    const float w = 6.0f + static_cast<float>(bytes.nextByte() * 4);
    const float h = 6.0f + static_cast<float>(bytes.nextByte() * 2);
    QZ_View_GenericEQ_View view(nullptr, QZ_Rect{3.0f, 5.0f, w, h});
    QZ_Colour colour;
    colour.setRGBA(0x80c0ffc0u);
    for (int slot = 0; slot < view.getNumColours(); ++slot)
        if (bytes.nextByte() & 1)
            view.setColour(&colour, slot);

    const int writes = bytes.nextByte();
    for (int i = 0; i < writes; ++i)
    {
        const int port = bytes.nextByte() % 60;
        float value = bytes.nextFloat();
        view.setParameterValue(port, &value);
    }
    view.addFilterConfigurationForName(bytes.nextInt(), "LP-BP-BP-HP");
    view.switchEqMode(bytes.nextInt());

    QZ_AGG_Context context(static_cast<int>(w) + 8, static_cast<int>(h) + 8);
    view.draw(&context);
    const float px = bytes.nextFloat(), py = bytes.nextFloat();
    view.mouseDown(QZ_Point{px, py}, bytes.nextByte() & 3);
    view.mouseDrag(QZ_Point{bytes.nextFloat(), bytes.nextFloat()});
    view.mouseUp(QZ_Point{bytes.nextFloat(), bytes.nextFloat()});
    view.draw(&context);
    return 0;
}
