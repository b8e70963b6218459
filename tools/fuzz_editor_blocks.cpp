// libFuzzer harness for the data blocks the core hands to the step and envelope editors: the
// input states the parameters' sizes and ranges, fills the blocks and the integer settings,
// and then drives both editors through drawing, presses, drags, releases, double clicks,
// menu commands, layer changes and timer ticks. The core's blocks come from presets and
// host state: any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
//   (one command)
//   cmake --build build-fuzz --target zq_fuzz_editor_blocks
//   build-fuzz/tools/zq_fuzz_editor_blocks -timeout=10 -max_len=4096 corpus/
#include "BlockViewInterface.h"
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_MenuItem.h"
#include "QZ_MultiStageEnvelope.h"
#include "QZ_ViewMan.h"
#include "QZ_View_GenericStep.h"
#include "QZ_View_MultiStage.h"
#include "ViewTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Gives the editors a drawing context that lives in memory, so no window is needed. Both drivers
// paint into the same screen object that getContext hands out.
class FuzzViewMan : public QZ_ViewMan
{
public:
    explicit FuzzViewMan(QZ_View_Interface* core) : QZ_ViewMan(core)
    {
        // The screen member is constructed only after the base constructor has returned, so sizing
        // it and creating the default objects has to wait for this body.
        screen.setSize(240, 140);
        createDefaultObjects();
    }
    QZ_Context* getContext() override { return &screen; }
    QZ_Context screen;
};

// Uses up one input byte for each byte of the block and never resizes it, so a 560-byte block
// takes 560 bytes from whatever is read afterwards.
void fillBlock(std::vector<unsigned char>& block, FuzzBytes& in)
{
    for (unsigned char& b : block)
        b = static_cast<unsigned char>(in.nextByte());
}

QZ_Point nextPoint(FuzzBytes& in, const QZ_Rect& r)
{
    const float fx = static_cast<float>(in.nextByte()) / 255.0f;
    const float fy = static_cast<float>(in.nextByte()) / 255.0f;
    // Mostly inside the control, sometimes well outside it.
    const float spread = in.nextByte() < 32 ? 4.0f : 1.2f;
    // The spread widens the 0 to 1 range evenly around the middle: 1.2 gives -0.1 to 1.1 of the
    // width or height, 4.0 gives -1.5 to 2.5. A control of zero width collapses every x to r.x.
    return {r.x + (fx * spread - (spread - 1.0f) / 2.0f) * r.w, r.y + (fy * spread - (spread - 1.0f) / 2.0f) * r.h};
}

void menuCommand(QZ_ViewControl* control, int command, int extra)
{
    // The command sits above the low 16 bits and code 5 below them, so command 10 becomes 655365.
    // The entry lives on the stack and is valid only during the call.
    QZ_MenuItem entry{"fuzz", 0, (command << 16) | 5, nullptr, extra};
    control->handleMenuCommand(nullptr, 0, 1, &entry);
}

// Registers all parameters first, then binds the editor to their records, then plays rounds.
// Adding a parameter after the binding would break that order.
void driveStep(FuzzBytes& in)
{
    BlockViewInterface core;
    // Two bytes give any size from 0 to 4095, not just whole records: 2 and 5 state 37 bytes.
    const int stated = in.nextByte() * 16 + in.nextByte() % 16;
    const int steps = core.addBlockParameter("Step", "Stps", k_complexLevels, stated, 4096);
    const int meter = core.addParameter("Step", "Run", 0.0f, k_meter, 0.0f, 127.0f);
    const int num = core.addParameter("Step", "Num", 0.0f, k_integer, 0.0f, static_cast<float>(in.nextByte()));
    const int style = core.addParameter("Step", "Styl", 0.0f, k_integer, 0.0f, 10.0f);
    const int wave = core.addParameter("Step", "Wave", 1.0f, k_meter, 0.0f, 3.0f);
    const int value = core.addParameter("Step", "Out", 0.0f, k_meter, in.nextFloat(), in.nextFloat());
    fillBlock(core.block(steps), in);
    // Written straight into the core's value, so it can lie outside the range declared above.
    core.value(num) = in.nextFloat();
    core.value(style) = static_cast<float>(in.nextByte() % 5);

    FuzzViewMan viewMan(&core);
    const QZ_Rect bounds{10.0f, 10.0f, static_cast<float>(in.nextByte() % 200), static_cast<float>(in.nextByte() % 120)};
    auto* editor = new QZ_View_GenericStep(&viewMan, bounds);
    // The view manager owns its root control.
    viewMan.registerControl(editor, false);
    editor->setEditMode(false);
    editor->setVisible(true, QZ_ViewControl::kAllLayers, false);
    // The position in this array is the port number. The steps block must stay first, because the
    // rounds below pass its data to port 0.
    const int ports[] = {steps, meter, num, style, wave, value};
    for (int i = 0; i < 6; ++i)
        if (in.nextByte() & 1)
            editor->connectParameterPort(i, core.getParameterInfo(ports[i], false));

    // Twelve rounds at most keep the time for one input bounded, and an input used up by the setup
    // plays none.
    for (int round = 0; round < 12 && in.at < in.size; ++round)
    {
        core.value(meter) = in.nextFloat();
        core.value(wave) = static_cast<float>(in.nextByte() % 2);
        core.value(value) = in.nextFloat();
        editor->timer();
        // Actions 2 and 3 both lead to the mouse branch, so half of the action values are presses.
        const int action = in.nextByte() % 4;
        if (action == 0)
        {
            static const int kCommands[] = {1,  2,  10, 11, 12, 13, 14, 15, 16, 17, 20, 25, 50, 51, 52,
                                            53, 54, 55, 60, 61, 62, 63, 64, 70, 71, 72, 73, 74, 76, 105, 117};
            menuCommand(editor, kCommands[in.nextByte() % (sizeof kCommands / sizeof kCommands[0])], 0);
        }
        else if (action == 1)
        {
            fillBlock(core.block(steps), in);
            // Announces the refilled block on port 0 directly, even when the coin toss above left
            // that port unconnected.
            editor->setParameterValue(0, core.getParameterValuePointer(steps));
        }
        else
        {
            // Keeps bits 0, 2 and 3 and drops bit 1, so 0xF arrives as 0xD.
            const int modifiers = in.nextByte() & 0xD;
            if (editor->mouseDown(nextPoint(in, bounds), modifiers))
            {
                // Counts down to and including zero, so an accepted press is followed by one to
                // four drags before its release.
                for (int k = in.nextByte() % 4; k >= 0; --k)
                    editor->mouseDrag(nextPoint(in, bounds));
                editor->mouseUp(nextPoint(in, bounds));
            }
        }
        editor->draw(&viewMan.screen);
    }
}

// Follows the same course as driveStep, with four envelope blocks and a phase meter for each.
void driveEnvelope(FuzzBytes& in)
{
    BlockViewInterface core;
    int mseg[4] = {}, phase[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const char* names[] = {"MSEG1", "MSEG2", "MSEG3", "MSEG4"};
        const char* phases[] = {"Ph1", "Ph2", "Ph3", "Ph4"};
        // 200 of the 256 byte values state 560 bytes; the others state a multiple of 8, from 1600
        // to 2040 when the same byte is reused, but here a second byte gives 0 to 2040.
        const int stated = in.nextByte() < 200 ? 560 : in.nextByte() * 8;
        mseg[i] = core.addBlockParameter("Env", names[i], 0x504, stated, 4096);
        phase[i] = core.addParameter("Env", phases[i], 0.0f, k_meter, 0.0f, 128.0f);
        fillBlock(core.block(mseg[i]), in);
        if (in.nextByte() & 1)
        {
            // Mostly plausible envelopes, so that the edits get somewhere.
            auto* env = core.blockAs<QZ_MultiStageEnvelope>(mseg[i]);
            // Counts and loop ends run from -2 to 37, independently of each other, so a loop may
            // end before it starts.
            env->numSegments = in.nextByte() % 40 - 2;
            env->loopStart = in.nextByte() % 40 - 2;
            env->loopEnd = in.nextByte() % 40 - 2;
            // Each point scales its index by its own byte, so the first field need not rise: point
            // 4 with byte 32 gets 8.0, point 5 with byte 16 gets 5.0.
            for (int p = 0; p < QZ_MultiStageEnvelope::kMaxPoints; ++p)
                env->points[p] = {static_cast<float>(p) * static_cast<float>(in.nextByte()) / 16.0f,
                                  static_cast<float>(in.nextByte()) / 255.0f, in.nextFloat(), in.nextFloat()};
        }
    }

    FuzzViewMan viewMan(&core);
    // Unlike the step editor's, these bounds can pass the 240 by 140 screen: 10 + 255 reaches 265.
    const QZ_Rect bounds{10.0f, 10.0f, static_cast<float>(in.nextByte()), static_cast<float>(in.nextByte() % 140)};
    auto* editor = new QZ_View_MultiStage(&viewMan, bounds);
    // The view manager owns its root control.
    viewMan.registerControl(editor, false);
    editor->setEditMode(false);
    editor->setVisible(true, QZ_ViewControl::kAllLayers, false);
    // Ports 0 to 3 take the envelope blocks and 4 to 7 the phases, so port 5 gets phase[1].
    for (int i = 0; i < 8; ++i)
        if (in.nextByte() & 1)
            editor->connectParameterPort(i, core.getParameterInfo(i < 4 ? mseg[i] : phase[i - 4], false));

    for (int round = 0; round < 12 && in.at < in.size; ++round)
    {
        core.value(phase[in.nextByte() % 4]) = in.nextFloat();
        editor->timer();
        const int action = in.nextByte() % 6;
        if (action == 0)
        {
            static const int kCommands[] = {1, 2, 10, 11, 12, 20, 21, 22, 23, 24, 25, 30, 31, 32};
            menuCommand(editor, kCommands[in.nextByte() % (sizeof kCommands / sizeof kCommands[0])], in.nextByte());
        }
        else if (action == 1)
        {
            const int i = in.nextByte() % 4;
            fillBlock(core.block(mseg[i]), in);
            editor->setParameterValue(i, core.getParameterValuePointer(mseg[i]));
        }
        else if (action == 2)
        {
            // Six chars hold five letters and the terminator. Arrays, not literals, give the
            // message writable storage.
            char names[][6] = {"MSEG1", "MSEG2", "MSEG3", "MSEG4"};
            editor->receiveMessage(nullptr, 28, in.nextByte() & 1, names[in.nextByte() % 4]);
            editor->setProperty("layerOffset", 0, in.nextByte() & 1 ? "1" : "0");
            // Shows or hides the editor on a single layer bit; the unsigned 1 keeps a shift by 31
            // well defined.
            editor->setVisible((in.nextByte() & 1) != 0, 1u << (in.nextByte() % 32), false);
        }
        else if (action == 3)
            editor->mouseDoubleClick(nextPoint(in, bounds), 0);
        else
        {
            const int modifiers = in.nextByte() & 0xF;
            if (editor->mouseDown(nextPoint(in, bounds), modifiers))
            {
                for (int k = in.nextByte() % 4; k >= 0; --k)
                    editor->mouseDrag(nextPoint(in, bounds));
                editor->mouseUp(nextPoint(in, bounds));
            }
        }
        editor->draw(&viewMan.screen);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzBytes in{data, size};
    // The lowest bit of the first byte picks the editor: 3 drives the steps, 2 the envelopes. The
    // reader is passed by reference, so the driver goes on from the second byte.
    if (in.nextByte() & 1)
        driveStep(in);
    else
        driveEnvelope(in);
    return 0;
}
