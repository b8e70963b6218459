// Fixture for the script machine tests: a fresh machine over a keyword table without
// resolvers, trace capture, and helpers that hand-assemble instructions at IP.
#pragma once

#include "TraceCapture.h"

#include <boost/test/unit_test.hpp>

#include "KeyWordMan.h"
#include "QZ_PScript.h"
#include "QZ_PScriptOpcode.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

struct TestKeyWords : KeyWordMan
{
    int getReadPosition() override { return 0; }
    void setReadPosition(int) override {}
    bool readProperty(const char*, float*) override { return false; }
    bool writeProperty(const char*, float) override { return false; }
};

struct MachineFixture : TraceCapture
{
    std::unique_ptr<QZ_PScript> machine = std::make_unique<QZ_PScript>();
    TestKeyWords keyWords;
    QZ_PScript& m = *machine;

    MachineFixture() { m.reset(&keyWords); }

    // Appends an instruction with the table's handler; returns its position.
    int emit(int opcode, int b = 0, int a = 0, std::intptr_t value = 0)
    {
        return emitWith(QZ_PScriptOpcodes[opcode].handler, opcode, b, a, value);
    }
    int emitWith(QZ_PScriptHandler handler, int opcode, int b, int a, std::intptr_t value)
    {
        QZ_PScriptInstruction in;
        in.opcode = static_cast<std::uint8_t>(opcode);
        in.registerB = static_cast<std::uint8_t>(b);
        in.registerA = static_cast<std::uint8_t>(a);
        in.value = value;
        in.handler = handler;
        const int at = m.IP;
        BOOST_REQUIRE(m.addInstruction(in));
        return at;
    }
    int emitLoadF(int b, float v) { return emit(op_loadConstF, b, 0, std::bit_cast<std::uint32_t>(v)); }
    int emitLoadI(int b, int v) { return emit(op_loadConstI, b, 0, v); }
    // A branch at `from` that lands on `to`.
    void setTarget(int from, int to) { m.code[from].value = to - from; }

    // Ends the block with "end of line" and runs it from `first`.
    void run(int first = 0)
    {
        emit(op_endOfLine);
        m.runInstructions(first, m.IP);
    }

    static bool traced(const std::string& line) { return all().find(line + "\n") != std::string::npos; }
    static int countOf(const std::string& text)
    {
        const std::string everything = all();
        int n = 0;
        for (std::size_t at = everything.find(text); at != std::string::npos; at = everything.find(text, at + 1))
            ++n;
        return n;
    }
};
