// Preset names: cleaning, file names and the program line's length.
#include "QZ_PresetName.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

BOOST_AUTO_TEST_SUITE(presetName)

namespace
{
// One name with its two results: the cleaned text for display and storage, and the stricter form
// used as a file name.
struct NameCase
{
    const char* name;
    const char* cleaned;
    const char* fileName;
};
std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << c.cleaned;
}

// Cleaning turns each control character into an underscore, so "\r\n" becomes two, and leaves the
// rest alone. The file name also loses slashes, backslashes and paired dots: "../../etc/passwd"
// becomes "etcpasswd", while the single dot in "v1.2" stays. Names of dots and slashes alone end
// up empty. The literal with \x7f is split because a following "c" would be read as part of the
// hex escape.
const NameCase kNames[] = {
    {"Bright Pad", "Bright Pad", "Bright Pad"},
    {"Pad\r\n<?x?>", "Pad__<?x?>", "Pad__<?x?>"},
    {"a\tb\x7f" "c", "a_b_c", "a_b_c"},
    {"../../etc/passwd", "../../etc/passwd", "etcpasswd"},
    {"..\\..\\Windows", "..\\..\\Windows", "Windows"},
    {"Bass .. Lead", "Bass .. Lead", "Bass  Lead"},
    {"...", "...", ""},
    {"./.", "./.", ""},
    {"Über Päd é", "Über Päd é", "Über Päd é"},
    {"v1.2", "v1.2", "v1.2"},
    {"", "", ""},
};

// Runs one of the three functions and checks that its result is the text length without the
// terminator. The capacity must not exceed the 256 bytes of the local buffer.
std::string run(int (*f)(char*, int, const char*), const char* name, int capacity = 256)
{
    char out[256];
    const int n = f(out, capacity, name);
    BOOST_TEST(n == static_cast<int>(std::string(out).size()));
    return out;
}
} // namespace

BOOST_DATA_TEST_CASE(clean_andFileName, kNames, c)
{
    BOOST_TEST(run(QZ_PresetName::clean, c.name) == c.cleaned);
    BOOST_TEST(run(QZ_PresetName::toFileName, c.name) == c.fileName);
}

BOOST_AUTO_TEST_CASE(clean_cutsToTheCapacity)
{
    // The capacity includes the terminator, so 4 leaves room for three characters.
    BOOST_TEST(run(QZ_PresetName::clean, "abcdef", 4) == "abc");
    BOOST_TEST(run(QZ_PresetName::clean, nullptr) == "");
}

BOOST_AUTO_TEST_CASE(programLine_cutsTheNameTo58Characters)
{
    const std::string name(80, 'x');
    BOOST_TEST(run(QZ_PresetName::programLine, name.c_str()) == "#pgm=" + std::string(58, 'x'));
    BOOST_TEST(run(QZ_PresetName::programLine, "Pad\nLine") == "#pgm=Pad_Line");
    // Five characters of prefix and the terminator leave one for the name. With capacity 5 the
    // prefix itself no longer fits, and the result is empty rather than a cut prefix.
    BOOST_TEST(run(QZ_PresetName::programLine, "Pad", 7) == "#pgm=P");
    BOOST_TEST(run(QZ_PresetName::programLine, "Pad", 5) == "");
}

namespace
{
struct TypedName
{
    const char* name;
    const char* problem; // null: taken
};
// The quotes keep blank and empty names visible in the test report.
std::ostream& operator<<(std::ostream& os, const TypedName& c)
{
    return os << '"' << c.name << '"';
}
constexpr const char* kControls = "A name cannot hold line breaks or tabs.";
constexpr const char* kBlanksAndDots = "A name needs more than blanks and dots.";
constexpr const char* kFirstDot = "A name cannot begin with a dot.";
// The rows also fix which problem wins when several apply: "..\n" is reported for its line break,
// and "...." for being only dots, not for its first dot.
const TypedName kTypedNames[] = {
    {"Warm Pad", nullptr},
    {"v1.2", nullptr},
    {"Pad.", nullptr},
    {" Pad", nullptr},
    {" .Pad", nullptr},    // the file " .Pad.zqp" is listed
    {"Bass .. Lead", nullptr},
    {"-", nullptr},
    {"\xC9t\xE9", nullptr}, // Windows-1252 letters
    {"", nullptr},        // no name: the dialog's OK saves nothing
    {"....", kBlanksAndDots},
    {".", kBlanksAndDots},
    {"   ", kBlanksAndDots},
    {" . . ", kBlanksAndDots},
    {".Pad", kFirstDot},
    {"..Pad", kFirstDot},
    {"Pad\nLead", kControls},
    {"Pad\r", kControls},
    {"\tPad", kControls},
    {"Pad\x7F", kControls},
    {"..\n", kControls},
};
} // namespace

BOOST_DATA_TEST_CASE(typedNameProblem_refusesHiddenEmptyAndControlNames, kTypedNames, c)
{
    const char* problem = QZ_PresetName::typedNameProblem(c.name);
    // Null stands for a taken name. It is replaced by a text because a std::string cannot be built
    // from null, and both sides are then compared by content.
    BOOST_TEST(std::string(problem ? problem : "(taken)") == std::string(c.problem ? c.problem : "(taken)"));
}

BOOST_AUTO_TEST_CASE(typedNameProblem_takesNoNameAsNoProblem)
{
    BOOST_TEST(!QZ_PresetName::typedNameProblem(nullptr));
}

BOOST_AUTO_TEST_SUITE_END()
