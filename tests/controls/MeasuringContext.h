// A recording context that measures text: every character is 6 pixels wide and a wrapped
// text reports a height the test sets. Logs wrapped texts like drawn ones.
#pragma once

#include "RecordingContext.h"

#include <cstring>
#include <string>

class MeasuringContext : public RecordingContext
{
public:
    static constexpr float kCharWidth = 6.0f;

    float getTextWidth(const char* text) override
    {
        return text ? kCharWidth * static_cast<float>(std::strlen(text)) : 0.0f;
    }
    float drawTextWrapped(const char* text, QZ_Rect* r, int hAlign, float lineHeight) override
    {
        log.push_back(std::string("drawTextWrapped ") + text + " " + rectText(r) + " " + std::to_string(hAlign) +
                      " " + std::to_string(static_cast<int>(lineHeight)));
        return wrappedHeight;
    }

    float wrappedHeight = 20.0f;
};
