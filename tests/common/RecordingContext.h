// A drawing context that logs the calls controls and the view manager make, one text line
// per call with its rectangle or values, for tests that check geometry rather than pixels.
// The clip operations still run the base so its state stays right.
#pragma once

#include "QZ_Context.h"

#include <cstdio>
#include <string>
#include <vector>

class RecordingContext : public QZ_Context
{
public:
    static std::string rectText(const QZ_Rect* r)
    {
        if (!r)
            return "null";
        char text[128];
        std::snprintf(text, sizeof text, "%g %g %g %g", static_cast<double>(r->x), static_cast<double>(r->y),
                      static_cast<double>(r->w), static_cast<double>(r->h));
        return text;
    }

    void beginPaint() override { log.push_back("beginPaint"); }
    void endPaint() override { log.push_back("endPaint"); }
    void setTextOversampling(bool on) override
    {
        log.push_back(on ? "oversampling YES" : "oversampling NO");
        QZ_Context::setTextOversampling(on);
    }
    void pushClip() override
    {
        log.push_back("pushClip");
        QZ_Context::pushClip();
    }
    int popClip() override
    {
        log.push_back("popClip");
        return QZ_Context::popClip();
    }
    void clipRect(QZ_Rect* r) override
    {
        log.push_back("clipRect " + rectText(r));
        QZ_Context::clipRect(r);
    }
    void present(QZ_Rect* r, bool swapped) override
    {
        log.push_back("present " + rectText(r) + (swapped ? " swapped" : ""));
        presented.push_back(r ? *r : QZ_Rect{});
    }
    void setFont(QZ_Font* f) override
    {
        ++fontResets;
        QZ_Context::setFont(f);
    }
    void setFontSize(float size) override
    {
        log.push_back("fontSize " + std::to_string(static_cast<int>(size)));
        QZ_Context::setFontSize(size);
    }
    QZ_Colour* setColourHex(unsigned rgba) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "colour %08x", rgba);
        log.push_back(text);
        return QZ_Context::setColourHex(rgba);
    }
    void setPaint(QZ_Colour* c) override
    {
        log.push_back(std::string("paint ") + (c ? c->getName() : "null"));
        QZ_Context::setPaint(c);
    }
    void fillRect(QZ_Rect* r) override { log.push_back("fillRect " + rectText(r)); }
    int strokeRect(QZ_Rect* r, float width) override
    {
        log.push_back("strokeRect " + rectText(r) + " w" + std::to_string(static_cast<int>(width)));
        return 0;
    }
    void fillArc(QZ_Point* c, float inner, float outer, float from, float to, int) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "fillArc %g %g %g %g %g %g", static_cast<double>(c->x),
                      static_cast<double>(c->y), static_cast<double>(inner), static_cast<double>(outer),
                      static_cast<double>(from), static_cast<double>(to));
        log.push_back(text);
    }
    int strokeCircle(QZ_Point* c, float radius, float width) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "strokeCircle %g %g %g w%g", static_cast<double>(c->x),
                      static_cast<double>(c->y), static_cast<double>(radius), static_cast<double>(width));
        log.push_back(text);
        return 0;
    }
    void drawText(const char* text, QZ_Rect* r, int hAlign, int vCentre) override
    {
        log.push_back(std::string("drawText ") + text + " " + rectText(r) + " " + std::to_string(hAlign) + " " +
                      std::to_string(vCentre));
    }
    void setScale(float s, float w, float h) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "setScale %g %g %g", static_cast<double>(s), static_cast<double>(w),
                      static_cast<double>(h));
        log.push_back(text);
        QZ_Context::setScale(s, w, h);
    }

    // Lines of the log that begin with the prefix.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    void clearLog()
    {
        log.clear();
        presented.clear();
        fontResets = 0;
    }

    std::vector<std::string> log;
    std::vector<QZ_Rect> presented;
    int fontResets = 0;
};
