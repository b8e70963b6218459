// Value formatters: unit texts, references, buttons, capacities, fine adjustment and lookups.
#include "ServicesTestSupport.h"

#include "QZ_IValueFormatterOwner.h"
#include "QZ_ValueToStringKinds.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <memory>
#include <string>

BOOST_AUTO_TEST_SUITE(valueFormatters)

namespace
{
// Serves as both the formatter's owner and its focused control, handing out itself while hasFocus
// is set and null otherwise. That lets a test vary focus, modifiers and provider independently.
struct Owner : QZ_IValueFormatterOwner, QZ_IFocusControl
{
    QZ_IParameterProvider* getParameterProvider() override { return provider; }
    QZ_IFocusControl* getFocusControl() override { return hasFocus ? this : nullptr; }
    int getMouseModifiers() override { return modifiers; }

    QZ_IParameterProvider* provider = nullptr;
    bool hasFocus = true;
    int modifiers = 0;
};

// Holds the whole formatter chain through its head for the length of a test.
struct Formatters
{
    Formatters() : chain(QZ_createValueFormatters()) {}
    QZ_ValueToStringObject* find(const char* name)
    {
        // Gives null both when the name is unknown and when the object found is not a value
        // formatter, so callers check before using it.
        return dynamic_cast<QZ_ValueToStringObject*>(chain->findByName(name));
    }
    // Formats one value with a fresh record and owner. The record's range of -1000 to 1000 is the
    // same for each row, so differences in the text come from type, value and modifiers.
    std::string format(const char* name, int type, float value, bool fine = false,
                       QZ_IParameterProvider* provider = nullptr)
    {
        QZ_ValueToStringObject* formatter = find(name);
        BOOST_REQUIRE(formatter);
        QZ_ParameterInfo record("P", "P", type, -1000, 1000, 0, "");
        Owner owner;
        owner.provider = provider;
        // Bit 2 is set in both cases and only bit 0 differs, which shows that fine adjustment
        // tests that one bit and not for a nonzero mask.
        owner.modifiers = fine ? 0x5 : 0x4;
        // A formatter that writes nothing leaves this word, which tells "no output" apart from an
        // empty text.
        char text[64] = "untouched";
        formatter->valueToString(&owner, &record, &value, text, sizeof text);
        return text;
    }
    std::unique_ptr<QZ_ValueToStringObject> chain;
};

// One call of a named formatter with the text it must write; the type matters because the same
// value is rounded differently for floats and integers.
struct FormatRow
{
    const char* formatter;
    int type;
    float value;
    bool fine;
    const char* text;
};
std::ostream& operator<<(std::ostream& os, const FormatRow& r)
{
    return os << r.formatter << "(" << r.type << ", " << r.value << (r.fine ? ", fine" : "") << ")";
}
// The number of decimals is chosen before rounding for floats: 9.999 Hz is below 10, so it gets
// two decimals and prints as 10.00Hz, and 999.9 prints as 1000Hz, not in kHz. Integer hertz round
// first, so 999.6 becomes 1.00kHz. Percent also rounds integers, 33.5 to 34, but generic and onoff
// cut them: 3.7 gives 3 and 0.9 gives Off. Mix shows 100 - v against v. Balance doubles the weaker
// side and caps the other: 75 gives (100 - 75) * 2 = 50 against 100. An integer beyond the int
// range stops at 2147483647.
const FormatRow kFormats[] = {
    {"hertz", k_float, 1000.0f, false, "1.00kHz"},
    {"hertz", k_float, 9.999f, false, "10.00Hz"},
    {"hertz", k_float, 999.9f, false, "1000Hz"}, // "%.0f" rounds
    {"hertz", k_float, 100.5f, false, "100Hz"},  // ties to even
    {"hertz", k_float, 101.5f, false, "102Hz"},
    {"hertz", k_float, 50.0f, false, "50.0Hz"},
    {"hertz", k_float, -150.0f, false, "-150.00Hz"}, // signed thresholds
    {"hertz", k_integer, 999.6f, false, "1.00kHz"},
    {"hertz", k_integer, 440.4f, false, "440Hz"},
    {"hertz", k_meta, 20.0f, false, "20.0Hz"},
    {"hertz", k_meter, 20.0f, false, "unknown value"},
    {"msec", k_float, 0.5f, false, "0.50ms"},
    {"msec", k_float, 1.0f, false, "1.0ms"},
    {"msec", k_float, 1500.0f, false, "1.50s"},
    {"msec", k_float, 250.0f, false, "250ms"},
    {"msec", k_integer, 20.0f, false, "20ms"},
    {"msec", k_integer, 1500.0f, false, "1.50s"},
    {"percent", k_float, 5.0f, false, "5.0%"},
    {"percent", k_float, 50.0f, false, "50%"},
    {"percent", k_float, 50.0f, true, "50.00%"},
    {"percent", k_integer, 33.5f, false, "34%"},
    {"percent", k_integer, 33.0f, true, "33%"},
    {"mix", k_float, 25.0f, false, "75 : 25"},
    {"mix", k_float, 25.3f, false, "74.70 : 25.30"},
    {"mix", k_float, 25.0f, true, "75.00 : 25.00"},
    {"mix", k_integer, 40.0f, false, "60 : 40"},
    {"balance", k_float, 50.0f, false, "100 : 100"},
    {"balance", k_float, 0.0f, false, "100 : 0"},
    {"balance", k_float, 75.0f, false, "50 : 100"},
    {"balance", k_float, 75.0f, true, "50.0 : 100.0"},
    {"dbval", k_float, -100.0f, false, "-100dB"},
    {"dbval", k_float, -6.02f, false, "-6.02dB"},
    {"dbval", k_float, -12.5f, false, "-12.5dB"},
    {"dbval", k_integer, -6.0f, false, "-6dB"},
    {"ips", k_float, 60.0f, false, "60ips"},
    {"ips", k_float, -12.25f, false, "-12.2ips"},
    {"ips", k_float, 3.0f, false, "3.00ips"},
    {"ips", k_integer, 5.0f, false, "5ips"},
    {"ratio", k_float, 12.0f, false, "12 : 1"},
    {"ratio", k_float, 2.5f, false, "2.5 : 1"},
    {"ratio", k_float, 1.5f, false, "1.50 : 1"},
    {"ratio", k_integer, 4.0f, false, "4:1"},
    {"onoff", k_integer, 0.9f, false, "Off"},
    {"onoff", k_integer, 1.0f, false, "On"},
    {"onoff", k_float, 1.0f, false, "1.00"},
    {"onetwo", k_integer, 2.0f, false, "2"},
    {"bipolarUnipolar", k_integer, -3.0f, false, "Bipolar"},
    {"generic", k_integer, 3.7f, false, "3"},
    {"generic", k_float, 0.5f, false, "0.50"},
    {"generic", k_meter, 0.5f, false, "unknown value"},
    {"generic", k_complex, 0.5f, false, "unknown value"},
    {"generic", k_reference, -1.0f, false, "none"},
    {"generic", k_reference, 5.0f, false, "untouched"}, // no provider
    {"generic", k_integer, 3e10f, false, "2147483647"},
    {"empty", k_float, 5.0f, false, ""},
};
} // namespace

BOOST_DATA_TEST_CASE(valueToString_writesTheUnitText, boost::unit_test::data::make(kFormats), row)
{
    Formatters f;
    BOOST_TEST(f.format(row.formatter, row.type, row.value, row.fine) == row.text);
}

BOOST_AUTO_TEST_CASE(reference_namesTheTargetsModuleAndParameter)
{
    FakeEngine e;
    e.addModule("OSCILLA: Osc1", {named("Gain", "Osc Gain", k_float, 0, 1, 0)});
    e.build();
    Formatters f;
    // A reference holds the target's parameter index as its value. The index exists only after
    // build, so it is looked up here and converted to float.
    const int gain = e.idOf("OSCILLA", "Gain");
    // The text joins the module name up to its colon with the parameter's long name, and the
    // reference type takes precedence over the hertz unit.
    BOOST_TEST(f.format("hertz", k_reference, static_cast<float>(gain), false, &e.man) ==
               "OSCILLA: Osc Gain");
    // An index past the table writes nothing, so the starting text remains.
    BOOST_TEST(f.format("generic", k_reference, 100000.0f, false, &e.man) == "untouched");
}

BOOST_AUTO_TEST_CASE(button_showsItsTextsLiterally)
{
    // The off text comes first and the on text second. The percent signs would be taken as
    // conversions if the texts were used as a format, so they must be copied as they are.
    QZ_BtnValueToStringObject button("pct", "100%", "%s%d%%");
    QZ_ParameterInfo record("B", "B", k_integer, 0, 1, 0, "");
    char text[32] = {};
    const float on = 1.0f;
    const float off = 0.0f;
    button.valueToString(nullptr, &record, &on, text, sizeof text);
    BOOST_TEST(std::string(text) == "%s%d%%");
    button.valueToString(nullptr, &record, &off, text, sizeof text);
    BOOST_TEST(std::string(text) == "100%");
}

BOOST_AUTO_TEST_CASE(valueToString_withoutRecordWritesNothingAndCutsAtTheCapacity)
{
    Formatters f;
    char text[8] = "keep";
    const float v = 5.0f;
    for (const char* name : {"generic", "hertz", "mix", "balance", "onoff", "empty"})
    {
        // Without a record there is no type to go by, and the buffer must keep its old text, even
        // for "empty", which otherwise writes an empty string.
        f.find(name)->valueToString(nullptr, nullptr, &v, text, sizeof text);
        BOOST_TEST(std::string(text) == "keep");
    }
    QZ_ParameterInfo meter("M", "M", k_meter, 0, 1, 0, "");
    // The passed capacity counts, not the array's size: 4 leaves three characters of "unknown
    // value" and the terminator.
    f.find("dbval")->valueToString(nullptr, &meter, &v, text, 4);
    BOOST_TEST(std::string(text) == "unk");
}

BOOST_AUTO_TEST_CASE(fineAdjustment_needsAFocusedControlWithBit0)
{
    QZ_PercentValueToStringObject percent;
    QZ_ParameterInfo record("P", "P", k_float, 0, 100, 0, "");
    const float v = 50.0f;
    char text[16] = {};
    Owner owner;
    // Bit 0 is set throughout, so the first call shows that the modifier alone is not enough while
    // no control has the focus.
    owner.modifiers = 1;
    owner.hasFocus = false;
    percent.valueToString(&owner, &record, &v, text, sizeof text);
    BOOST_TEST(std::string(text) == "50%");
    owner.hasFocus = true;
    percent.valueToString(&owner, &record, &v, text, sizeof text);
    BOOST_TEST(std::string(text) == "50.00%");
}

BOOST_AUTO_TEST_CASE(findByName_searchesTheChainAndChildren)
{
    Formatters f;
    const char* const kNames[] = {"generic", "ratio", "hertz", "msec",   "percent",         "mix",  "balance",
                                  "dbval",   "ips",   "onoff", "onetwo", "bipolarUnipolar", "empty"};
    for (const char* name : kNames)
    {
        // Checking the found object's own name guards against a search that returns some other
        // formatter, such as the head of the chain.
        QZ_ValueToStringObject* found = f.find(name);
        BOOST_REQUIRE(found);
        BOOST_TEST(std::string(found->getName()) == name);
    }
    BOOST_TEST(f.find("nothing") == nullptr);
    // Built without a name, it carries a default one. It hangs below "msec" and not in the chain
    // itself, so finding it proves that the search goes down into children.
    auto* unnamed = new QZ_ValueToStringObject;
    f.find("msec")->addChild(unnamed);
    BOOST_TEST(f.find("noSetATValueToStringObject") == unnamed);
    const std::string longName(40, 'n');
    // Names are cut to 31 characters instead of being refused.
    QZ_ValueToStringObject cut(longName.c_str());
    BOOST_TEST(std::string(cut.getName()) == longName.substr(0, 31));
}

BOOST_AUTO_TEST_SUITE_END()
