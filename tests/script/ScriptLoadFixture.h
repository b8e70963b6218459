// Fixture for the compiler tests: a driver that hands every "<? ... ?>" block of a preset-like
// text to QZ_PScript::runLine the way the preset loader does (machine made on the first block,
// read position advanced by the returned count plus one, line counter taken over), over a
// keyword table that resolves a few object paths, with trace capture.
#pragma once

#include "MachineFixture.h"

#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScript.h"
#include "QZ_PScriptVariable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A property over test-owned cells; an indexed path picks the cell by its first index.
struct TestProperty : QZM_ObjectProperty
{
    float* cells = nullptr;
    int count = 1;
    float spare = 0.0f;

    float& cell()
    {
        const int k = count > 1 ? indexValues[0] : 0;
        spare = 0.0f;
        return k >= 0 && k < count ? cells[k] : spare;
    }
    float getFloat() override { return cell(); }
    int getInt() override { return static_cast<int>(cell()); }
    void setFloat(float v) override { cell() = v; }
    void setInt(int v) override { cell() = static_cast<float>(v); }
};

// A method taking a float and an int: answers their product, with the first index added.
struct ScaleMethod : QZ_AudioObjectMethod
{
    ScaleMethod()
    {
        signatureLength = 3;
        resultType = 'F';
        argumentTypes[0] = 'F';
        argumentTypes[1] = 'I';
    }
    float getFloat(QZ_PScript*) override { return argumentFloat(0) * static_cast<float>(argumentInt(1)) + indexValues[0]; }
};

// Knows "Osc1.Gain" (float), "Osc1.Voices" (int) and "Osc@.Gain" (three cells by index), and
// the methods "Osc1.scale" and "Osc@.scale".
struct PathKeyWords : KeyWordMan
{
    QZ_AudioObjectMethod* resolveMethod(const char* path) override
    {
        asked.emplace_back(path);
        if (std::strcmp(path, "Osc1.scale") != 0 && std::strcmp(path, "Osc@.scale") != 0)
            return nullptr;
        auto* method = new ScaleMethod;
        addNode(method);
        return method;
    }

    float gain = 0.5f;
    float voices = 4.0f;
    float oscGains[3] = {};
    std::vector<std::string> asked;

    QZM_ObjectProperty* resolveProperty(const char* path) override
    {
        asked.emplace_back(path);
        auto* property = new TestProperty;
        if (std::strcmp(path, "Osc1.Gain") == 0)
            property->cells = &gain;
        else if (std::strcmp(path, "Osc1.Voices") == 0)
        {
            property->cells = &voices;
            property->valueType = 1;
        }
        else if (std::strcmp(path, "Osc@.Gain") == 0)
        {
            property->cells = oscGains;
            property->count = 3;
        }
        else
        {
            delete property;
            return nullptr;
        }
        addNode(property);
        return property;
    }
    int getReadPosition() override { return 0; }
    void setReadPosition(int) override {}
    bool readProperty(const char*, float*) override { return false; }
    bool writeProperty(const char*, float) override { return false; }
};

struct ScriptLoadFixture : TraceCapture
{
    PathKeyWords keyWords;
    std::unique_ptr<QZ_PScript> machine;
    std::vector<int> consumed;  // runLine's answer per block
    int line = 1;

    ~ScriptLoadFixture()
    {
        if (machine)
            machine->dumpVariables();
    }

    // Runs every script block of the text in order.
    void load(const std::string& text)
    {
        std::size_t position = 0;
        for (std::size_t open = text.find("<?", position); open != std::string::npos; open = text.find("<?", position))
        {
            for (std::size_t k = position; k < open; ++k)
                line += text[k] == '\n' ? 1 : 0;
            QZ_STD::trace("start Compile in line %d", line);
            if (!machine)
            {
                machine = std::make_unique<QZ_PScript>();
                machine->reset(&keyWords);
            }
            const int n = machine->runLine(text.c_str() + open + 2, line, 0);
            consumed.push_back(n);
            position = open + 2 + static_cast<std::size_t>(n) + 1;
            line = machine->line;
            if (position > text.size())
                break;
        }
    }
    // One block holding the statements.
    void run(const std::string& statements) { load("<? " + statements + " ?>"); }

    QZ_PScriptVariable* variable(const char* name)
    {
        BOOST_REQUIRE(machine);
        QZ_PScriptVariable* v = machine->findVariable(name, static_cast<int>(std::strlen(name)));
        BOOST_REQUIRE_MESSAGE(v != nullptr, "no variable " << name);
        return v;
    }
    float floatOf(const char* name) { return machine->floatVariables[variable(name)->slot]; }
    int intOf(const char* name) { return machine->intVariables[variable(name)->slot]; }
    float floatAt(const char* name, int k) { return machine->floatArrays[variable(name)->slot][k]; }
    int intAt(const char* name, int k) { return machine->intArrays[variable(name)->slot][k]; }

    // The code of the last "Error in Line %d: Code %d" trace, 0 when none.
    static int lastErrorCode()
    {
        const std::string text = all();
        const std::size_t at = text.rfind("Error in Line ");
        if (at == std::string::npos)
            return 0;
        int lineNumber = 0;
        int code = 0;
        std::sscanf(text.c_str() + at, "Error in Line %d: Code %d", &lineNumber, &code);
        return code;
    }
    static bool traced(const std::string& line) { return MachineFixture::traced(line); }
    static int countOf(const std::string& text) { return MachineFixture::countOf(text); }

    // The opcode names of the listing the last block traced ("eol" for an end of line).
    static std::vector<std::string> lastListing()
    {
        std::vector<std::string> names;
        const std::string text = all();
        std::size_t at = text.rfind("start Compile in line");
        for (at = text.find('\n', at); at != std::string::npos; at = text.find('\n', at + 1))
        {
            const std::size_t end = text.find('\n', at + 1);
            const std::string entry = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
            const std::size_t tab = entry.find(":\t ");
            if (tab == std::string::npos || entry.find_first_not_of("0123456789") != tab || tab == 0)
                continue;
            std::string rest = entry.substr(tab + 3);
            if (rest == "eol")
                names.push_back(rest);
            else if (!rest.empty() && rest.back() == ')')
                names.push_back(rest.substr(0, rest.rfind(' ', rest.rfind(' ') - 1)));  // name offset (target)
            else
                names.push_back(rest.substr(rest.find(' ') + 1, rest.rfind(' ') - rest.find(' ') - 1));  // B name A
        }
        return names;
    }
};
