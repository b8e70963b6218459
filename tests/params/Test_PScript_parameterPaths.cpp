// Preset script blocks reaching the parameters through the parameter manager's keyword table,
// as the preset loader runs them: object paths compile into accessors, indexed paths pass
// their index registers, and the release empties the table again.
#include "ServicesTestSupport.h"
#include "TraceCapture.h"

#include "ParamKeyWords.h"
#include "QZ_PScript.h"
#include "QZ_PScriptErrors.h"
#include "QZ_PScriptVariable.h"
#include "QZ_ParaMan.h"

#include <boost/test/unit_test.hpp>

#include <cstring>
#include <memory>

BOOST_AUTO_TEST_SUITE(script_parameterPaths)

namespace
{
// Modules Osc1 and Osc2, each with a float Gain (0..2) and an integer Voices (1..8).
struct ScriptOnParameters : TraceCapture
{
    // The modules are added and built before the script machine gets the parameter manager's
    // keyword table, through which a path such as Osc1.Gain finds its parameter.
    ScriptOnParameters()
    {
        for (const char* name : {"OSC1: Osc1", "OSC2: Osc2"})
            osc.push_back(e.addModule(name, {named("Gain", "Gain", k_float, 0, 2, 0),
                                             named("Voices", "Voices", k_integer, 1, 8, 1)}));
        e.build();
        machine->reset(e.paraMan->getKeyWords());
    }
    // Releases the script's entries while the engine, and with it the keyword table, still exists;
    // the members are destroyed only after this body.
    ~ScriptOnParameters() { machine->dumpVariables(); }

    // Runs a block and returns 0, or the error code read from the trace. The last error line
    // counts, and the 5 steps over the word Code and its blank to the digits.
    int run(const char* block)
    {
        machine->runLine(block, 1, 0);
        const std::string text = all();
        const std::size_t at = text.rfind("Error in Line ");
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + text.find("Code ", at) + 5);
    }
    // A parameter's ID is the module's offset plus its port: 0 for Gain, 1 for Voices.
    float value(int module, int parameter) { return e.paraMan->getParameterValue(osc[module]->getParameterOffset() + parameter, false); }
    float floatOf(const char* name)
    {
        QZ_PScriptVariable* v = machine->findVariable(name, static_cast<int>(std::strlen(name)));
        // Ends the case here if the script declared no such variable, before the pointer is used.
        BOOST_REQUIRE(v != nullptr);
        return machine->floatVariables[v->slot];
    }

    FakeEngine e;
    std::vector<FakeModule*> osc;
    std::unique_ptr<QZ_PScript> machine = std::make_unique<QZ_PScript>();
};
} // namespace

BOOST_FIXTURE_TEST_CASE(scriptWritesAndReadsParametersByPath, ScriptOnParameters)
{
    // Voices is an integer parameter, so 3.7 arrives as 3, cut and not rounded. The max suffix
    // reads the upper end of the range, 2 for Gain.
    BOOST_TEST(run("Osc1.Gain = 1.5; Osc2.Voices = 3.7; float top = Osc1.Gain.max; ?>") == 0);
    BOOST_TEST(value(0, 0) == 1.5f);
    BOOST_TEST(value(1, 1) == 3.0f);
    BOOST_TEST(floatOf("top") == 2.0f);
}

BOOST_FIXTURE_TEST_CASE(indexedModulePath_choosesTheModuleAtRunTime, ScriptOnParameters)
{
    // One compiled assignment serves both modules: k = 1 writes 0.5 to Osc1 and k = 2 writes 1.0
    // to Osc2.
    BOOST_TEST(run("for (int k = 1; k <= 2; k++) Osc[k].Gain = 0.5 * k; ?>") == 0);
    BOOST_TEST(value(0, 0) == 0.5f);
    BOOST_TEST(value(1, 0) == 1.0f);
}

BOOST_FIXTURE_TEST_CASE(unknownParameter_stopsTheBlockAtCompileTime, ScriptOnParameters)
{
    BOOST_TEST(run("Osc1.Gain = 1; Osc1.Nothing = 1; ?>") == err_unresolvedObjectPath);
    // The first assignment is valid, yet Gain keeps its default of 0, because the whole block must
    // compile before any of it runs.
    BOOST_TEST(value(0, 0) == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(release_emptiesTheParameterManagersKeywordTable, ScriptOnParameters)
{
    // Defines a function and uses a path, so there is something to release; the value of 1 proves
    // that the block really ran.
    run("float dbl(float x) { return x * 2; } Osc1.Gain = dbl(0.5); ?>");
    BOOST_TEST(value(0, 0) == 1.0f);
    machine->dumpVariables();
    BOOST_TEST(e.paraMan->getKeyWords()->getSymbols() == nullptr);
    BOOST_TEST(e.paraMan->getKeyWords()->getAccessors() == nullptr);
    // The fixture's destructor releases the machine once more, so it is given a new one bound to
    // the same keyword table.
    machine = std::make_unique<QZ_PScript>();
    machine->reset(e.paraMan->getKeyWords());
}

BOOST_AUTO_TEST_SUITE_END()
