// The editor the skin harnesses fuzz: a view manager without a core that paints into a plain
// software image of 320 x 240 (or one of the harness's own context type), with the built-in
// types and a root pane; and a tree written back as skin text, to be read again.
#pragma once

#include "QZ_Context.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Pane.h"

#include <cstdint>
#include <cstdio>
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
