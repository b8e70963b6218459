// Shared pieces of the pane and surface tests: a view manager whose offscreen images log what
// is composited where, controls that log which context they draw into, and an editor fixture
// with a visible 1000 x 1000 root out of edit mode.
#pragma once

#include "ControlDoubles.h"
#include "QZ_MenuItem.h"
#include "QZ_View_Pane.h"
#include "QZ_View_Surface.h"

#include <cstdio>
#include <string>
#include <vector>

namespace PaneTest
{
using ControlDoubles::drawLog;
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;

// An image that logs where it is composited and with which blend mode.
class LoggingImage : public QZ_Context
{
public:
    explicit LoggingImage(const char* text) { setName(text); }
    void drawInto(QZ_Context* target, QZ_Rect* rect, int mode) override
    {
        drawLog().push_back(std::string(getName()) + " into " + target->getName() + " mode " +
                            std::to_string(mode == 0 ? target->getBlendMode() : mode));
        QZ_Context::drawInto(target, rect, mode);
    }
};

class PaneViewMan : public ControlDoubles::DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;
    QZ_Context* createOffScreenContext(const QZ_Rect& rect) override
    {
        ++imagesMade;
        auto* image = new LoggingImage(("image " + std::to_string(imagesMade)).c_str());
        image->setSize(static_cast<int>(rect.w), static_cast<int>(rect.h));
        return image;
    }
    // Menus are not shown: the table stays for the test to read.
    bool runMenu() override
    {
        ++menusRun;
        return menuAnswer;
    }
    // "text|value|flags" of every entry after the main menu's, "-" for separators.
    std::vector<std::string> menuLines() const
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= getMenuItemCount(); ++i)
        {
            const QZ_MenuItem* item = getMenuItem(i);
            if (item->flags & QZ_MenuFlags::kSeparator)
                lines.push_back("-");
            else
            {
                char text[160];
                std::snprintf(text, sizeof text, "%s|%x|%x", item->text ? item->text : "", item->value, item->flags);
                lines.push_back(text);
            }
        }
        return lines;
    }
    void setSetupName(const char* text) { currentSetupName = text; }
    int imagesMade = 0;
    int menusRun = 0;
    bool menuAnswer = true;
};

// Logs "name@context" for every paint; flags make it a filter (0x8000) or a light (0x10000).
class Painter : public ControlDoubles::ProbeControl
{
public:
    Painter(QZ_ViewMan* v, const QZ_Rect& r, const char* text, std::uint32_t flags = 0) : ProbeControl(v, r, text)
    {
        if (flags)
            init(flags, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    void draw(QZ_Context* context) override
    {
        drawLog().push_back(std::string(getName()) + "@" + context->getName());
    }
};

// A pane whose own paint is logged as well.
class LoggedPane : public QZ_View_Pane
{
public:
    using QZ_View_Pane::QZ_View_Pane;
    using QZ_View_Pane::blendMode;
    using QZ_View_Pane::cacheValid;
    using QZ_View_Pane::highlightLayer;
    void draw(QZ_Context* context) override
    {
        drawLog().push_back(std::string(getName()) + "@" + context->getName());
        QZ_View_Pane::draw(context);
    }
};

struct Editor
{
    FakeViewInterface core;
    PaneViewMan viewMan{&core};
    ControlDoubles::ProbeControl* root = viewMan.makeRoot(1000, 1000);
    QZ_Rect everything{0, 0, 1000, 1000};

    Editor()
    {
        viewMan.context.setName("editor");
        drawLog().clear();
    }
    // A live pane (visible, out of edit mode) at absolute coordinates under the root.
    LoggedPane* pane(float x, float y, float w, float h, const char* text = "P")
    {
        auto* p = new LoggedPane(&viewMan, QZ_Rect{x, y, w, h});
        p->setName(text);
        root->addControl(p, kAll, false);
        p->setEditMode(false);
        return p;
    }
    // A child at absolute coordinates, out of edit mode.
    template <typename Control = Painter, typename... Extra>
    Control* child(QZ_ViewControl* parent, float x, float y, float w, float h, const char* text, Extra... extra)
    {
        auto* c = new Control(&viewMan, QZ_Rect{x, y, w, h}, text, extra...);
        parent->addControl(c, kAll, false);
        c->setEditMode(false);
        return c;
    }
    void paint(QZ_ViewControl* control)
    {
        drawLog().clear();
        control->drawTree(&viewMan.context, &everything, true, false, false);
    }
};

// What the control writes for one call of a skin writer.
template <typename Write>
std::string written(Write&& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}
} // namespace PaneTest
