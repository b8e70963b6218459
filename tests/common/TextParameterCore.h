// The view-interface fake with text parameters besides its numbers: a text parameter's value
// pointer addresses its text (65 bytes, as the core keeps "GFile"), and setting it from the
// GUI copies the text. Made for the skin-choice tests.
#pragma once

#include "FakeViewInterface.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class TextParameterCore : public FakeViewInterface
{
public:
    struct alignas(4) Text
    {
        char text[65] = {};
    };

    int addTextParameter(const char* module, const char* shortName, const char* value = "")
    {
        const int index = addParameter(module, shortName, 0.0f, k_complexText);
        std::strncpy(texts[index].text, value, sizeof texts[index].text - 1);
        return index;
    }
    void setText(int index, const char* value)
    {
        Text& t = texts[index];
        std::memset(t.text, 0, sizeof t.text);
        std::strncpy(t.text, value, sizeof t.text - 1);
    }
    std::string text(int index) { return texts[index].text; }

    float* getParameterValuePointer(int index) override
    {
        auto found = texts.find(index);
        if (found != texts.end())
            return reinterpret_cast<float*>(found->second.text);
        return FakeViewInterface::getParameterValuePointer(index);
    }
    void view_setParameter(int index, const void* value) override
    {
        if (texts.count(index))
        {
            textSets.push_back(static_cast<const char*>(value));
            setText(index, static_cast<const char*>(value));
            return;
        }
        FakeViewInterface::view_setParameter(index, value);
    }

    std::map<int, Text> texts;
    std::vector<std::string> textSets;
};
