// The editor the skin harnesses fuzz: a view manager without a core that paints into a plain
// software image of 320 x 240 (or one of the harness's own context type), with the built-in
// types and a root pane; a tree written back as skin text, to be read again; and the input
// split and gestures that the control harnesses share.
#pragma once

#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Pane.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

template <class Screen = QZ_Context>
class FuzzSkinViewMan : public QZ_ViewMan
{
public:
    // Offscreen images are software images too unless the harness wants the real ones.
    explicit FuzzSkinViewMan(bool softwareOffscreen = true)
        : QZ_ViewMan(nullptr), softwareOffscreen(softwareOffscreen)
    {
        screen.setSize(320, 240);
    }
    QZ_Context* getContext() override { return &screen; }
    QZ_Context* createOffScreenContext(const QZ_Rect& rect) override
    {
        if (!softwareOffscreen)
            return QZ_ViewMan::createOffScreenContext(rect);
        auto* image = new QZ_Context();
        image->setSize(static_cast<int>(rect.w), static_cast<int>(rect.h));
        return image;
    }

    QZ_View_Pane* makeRoot()
    {
        createDefaultObjects();
        auto* root = new QZ_View_Pane(this, QZ_Rect{0, 0, 320, 240});
        root->setName("root");
        registerControl(root, false);
        return root;
    }

    Screen screen;

private:
    bool softwareOffscreen;
};

// The controls and properties of a tree as the skin writer puts them.
inline std::string writtenSkin(QZ_ViewControl* root)
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return {};
    root->writeControls(file);
    root->writeAllProperties(file);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// A small generator, so one input drives the same gestures every run.
inline std::uint32_t nextSeed(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Traces and printed output go nowhere: a harness runs a great many inputs.
inline void quietFuzzOutput()
{
    static const bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;
}

// An input of the control harnesses: the text up to the first NUL is skin text, run once the
// controls exist; the bytes after that NUL drive the controls.
struct FuzzSkinInput
{
    FuzzSkinInput(const std::uint8_t* data, std::size_t size)
        : skin(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size)),
          in{data, size, std::min(size, skin.size() + 1)}
    {
        quietFuzzOutput();
    }

    std::string skin;
    FuzzBytes in;
};

// Up to 48 rounds while the input lasts: each picks a control by one byte (`pick`, which may
// give none), a point by two more (times `scale`, less 20 pixels, so presses also land
// outside) and plays `play(control, point)`.
template <class Pick, class Play>
void playFuzzRounds(FuzzBytes& in, Pick pick, QZ_Point scale, Play play)
{
    for (int round = 0; round < 48 && in.at < in.size; ++round)
    {
        QZ_ViewControl* control = pick(in.nextByte());
        const QZ_Point point{static_cast<float>(in.nextByte()) * scale.x - 20.0f,
                             static_cast<float>(in.nextByte()) * scale.y - 20.0f};
        play(control, point);
    }
}

// The same, picking from a fixed list of controls.
template <std::size_t N, class Play>
void playFuzzRounds(FuzzBytes& in, QZ_ViewControl* const (&controls)[N], QZ_Point scale, Play play)
{
    playFuzzRounds(in, [&](int byte) { return controls[std::size_t(byte) % N]; }, scale, play);
}

// A press with the input's modifier keys; when the control takes it, `drag` moves it (reading
// its own bytes) and it is released where it began.
template <class Drag>
void fuzzPress(QZ_ViewControl* control, FuzzBytes& in, QZ_Point point, Drag drag)
{
    if (control && control->mouseDown(point, in.nextByte() & 15))
    {
        drag();
        control->mouseUp(point);
    }
}

// A wheel turn by the input's amount, with its modifier keys.
inline void fuzzWheel(QZ_ViewControl* control, FuzzBytes& in)
{
    if (control)
        control->mouseWheel(in.nextFloat(), in.nextByte() & 15);
}

inline void fuzzDoubleClick(QZ_ViewControl* control, QZ_Point point)
{
    if (control)
        control->mouseDoubleClick(point, 0);
}

inline void fuzzTimer(QZ_ViewControl* control)
{
    if (control)
        control->timer();
}

// Every control of the list that exists paints into `context`.
template <class Controls>
void fuzzDrawAll(const Controls& controls, QZ_Context* context)
{
    for (QZ_ViewControl* control : controls)
        if (control)
            control->draw(context);
}
