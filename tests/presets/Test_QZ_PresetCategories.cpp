// Preset categories: two-level and flat tables, aliases, lookups and selections.
#include "QZ_PresetCategories.h"

#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

using TestSupport::TraceCapture;

// Builds QZ_PresetCategories from short text tables and checks parsing, lookup, selection and
// clean-up. In a table "|" parts the categories, ":" starts the subcategories of one, "," parts
// those, and "/" adds further names, the first being the canonical one. Selections go in through
// parseSelection or setSelected and come back as text from formatSelection, with canonical names
// whichever alias was given. A subcategory index of -1 stands for the category itself. The live
// tag count is static, so the tests on freeing compare it with its value beforehand.
BOOST_AUTO_TEST_SUITE(preset_categories)

namespace
{
const char* const kTable = "Basses/Bass:Acoustic, FX Bass|Other:Initialize, Templates";

// size covers the closing zero too. The buffer starts full of 'x', and the return copies up to the
// first zero, so the result is right only if formatSelection ends its text.
std::string formatted(const QZ_PresetCategories& categories, int size = 256)
{
    std::string out(static_cast<std::size_t>(size), 'x');
    categories.formatSelection(out.data(), size);
    return out.c_str();
}
} // namespace

// Alias numbers count from the canonical name at 0, so "Bass" is number 1. An index out of range
// gives 0 for a count and null for a name.
BOOST_AUTO_TEST_CASE(twoLevelTable_givesCategoriesSubcategoriesAndAliases)
{
    QZ_PresetCategories categories(kTable);
    BOOST_TEST(categories.getNumCategories() == 2);
    BOOST_TEST(categories.getNumSubCategories(0) == 2);
    BOOST_TEST(categories.getNumSubCategories(2) == 0);
    BOOST_TEST(categories.getNumSubCategories(-1) == 0);
    BOOST_TEST(categories.getMaxNumSubCategories() == 2);
    BOOST_TEST(categories.getCategoryName(0) == std::string("Basses"));
    BOOST_TEST(categories.getCategoryAlias(0, 1) == std::string("Bass"));
    BOOST_TEST(categories.getCategoryAlias(0, 2) == nullptr);
    BOOST_TEST(categories.getSubCategoryName(0, 1) == std::string("FX Bass"));
    BOOST_TEST(categories.getSubCategoryName(1, 0) == std::string("Initialize"));
    BOOST_TEST(categories.getSubCategoryName(1, 2) == nullptr);
    BOOST_TEST(categories.getCategoryName(2) == nullptr);
}

BOOST_AUTO_TEST_CASE(flatTable_givesCategoriesWithoutSubcategories)
{
    // Spaces around a name are dropped and runs inside it shrink to one, so the last item becomes
    // "Soft Attack".
    QZ_PresetCategories features("Mono | Chord/Chords |  Soft   Attack ");
    BOOST_TEST(features.getNumCategories() == 3);
    BOOST_TEST(features.getMaxNumSubCategories() == 0);
    BOOST_TEST(features.getCategoryName(2) == std::string("Soft Attack"));
    BOOST_TEST(features.getCategoryAlias(1, 1) == std::string("Chords"));
}

BOOST_AUTO_TEST_CASE(emptyTable_givesNoCategories)
{
    QZ_PresetCategories empty("");
    BOOST_TEST(empty.getNumCategories() == 0);
    BOOST_TEST(empty.getMaxNumSubCategories() == 0);
    QZ_PresetCategories none(nullptr);
    BOOST_TEST(none.getNumCategories() == 0);
    BOOST_TEST(formatted(none) == "");
}

// Everything from the second colon up to the next "|" is dropped, its comma included, so no third
// subcategory appears and Pads is still read.
BOOST_AUTO_TEST_CASE(textAfterASecondColon_isIgnored)
{
    QZ_PresetCategories categories("Leads:Mono, Poly:ignored, text|Pads");
    BOOST_TEST(categories.getNumSubCategories(0) == 2);
    BOOST_TEST(categories.getSubCategoryName(0, 1) == std::string("Poly"));
    BOOST_TEST(categories.getNumCategories() == 2);
}

// An alias is replaced in place by the canonical name. Matching is case-sensitive, and a failed
// lookup leaves the string as it was.
BOOST_AUTO_TEST_CASE(findCategory_givesTheCanonicalName)
{
    QZ_PresetCategories categories(kTable);
    std::string name = "Bass";
    BOOST_TEST(categories.findCategory(name));
    BOOST_TEST(name == "Basses");
    std::string unknown = "bass";
    BOOST_TEST(!categories.findCategory(unknown));
    BOOST_TEST(unknown == "bass");
}

BOOST_AUTO_TEST_CASE(findSubCategory_triesEveryCategoryOfThatName)
{
    QZ_PresetCategories categories("Keys:Piano|Keys/Organs:Drawbar/Tonewheel");
    // Two categories are called Keys, and the first has only Piano. The search must go on to the
    // second, where Tonewheel is an alias of Drawbar. When nothing matches, even the category
    // alias stays unchanged.
    std::string category = "Keys", sub = "Tonewheel";
    BOOST_TEST(categories.findSubCategory(category, sub));
    BOOST_TEST(category == "Keys");
    BOOST_TEST(sub == "Drawbar");
    std::string alias = "Organs", missing = "Harp";
    BOOST_TEST(!categories.findSubCategory(alias, missing));
    BOOST_TEST(alias == "Organs");
}

BOOST_AUTO_TEST_CASE(selection_roundTripsWithCanonicalNames)
{
    QZ_PresetCategories categories(kTable);
    categories.parseSelection("Bass:Acoustic, Other", true);
    // Selecting a subcategory marks its category as well, though only Acoustic was named.
    BOOST_TEST(categories.isSelected(0, -1) == 1);
    BOOST_TEST(categories.isSelected(0, 0) == 1);
    BOOST_TEST(categories.isSelected(0, 1) == 0);
    BOOST_TEST(categories.isSelected(1, -1) == 1);
    BOOST_TEST(formatted(categories) == "Basses:Acoustic, Other");
    // Eight bytes hold the seven characters of "Basses:" and the closing zero.
    BOOST_TEST(formatted(categories, 8) == "Basses:");
}

// The bare category is written only while none of its subcategories is selected; otherwise each of
// them is written with the category in front.
BOOST_AUTO_TEST_CASE(selectedSubcategories_replaceTheBareCategory)
{
    QZ_PresetCategories categories(kTable);
    categories.setSelected(1, 0, -1);
    categories.setSelected(1, 0, 0);
    categories.setSelected(1, 0, 1);
    BOOST_TEST(formatted(categories) == "Basses:Acoustic, Basses:FX Bass");
    categories.setSelected(1, 5, 0); // out of range: nothing
    BOOST_TEST(categories.isSelected(5, 0) == 0);
    categories.clearSelection();
    BOOST_TEST(formatted(categories) == "");
}

BOOST_AUTO_TEST_CASE(unknownItems_areTracedAndTheRestSelected)
{
    TraceCapture trace;
    QZ_PresetCategories categories(kTable);
    // An unknown category is traced and skipped, while an unknown subcategory still selects its
    // known category: "Basses:Nothing" comes out as "Basses".
    categories.parseSelection("Strings:Solo, Basses:Nothing, Other:Templates", false);
    BOOST_TEST(trace.contains("unknown category: Strings"));
    BOOST_TEST(formatted(categories) == "Basses, Other:Templates");
}

// The second argument of parseSelection says whether the old selection is cleared first.
BOOST_AUTO_TEST_CASE(parseWithoutClearing_addsToTheSelection)
{
    QZ_PresetCategories categories(kTable);
    categories.parseSelection("Other", true);
    categories.parseSelection("Bass", false);
    BOOST_TEST(formatted(categories) == "Basses, Other");
    categories.parseSelection("Bass", true);
    BOOST_TEST(formatted(categories) == "Basses");
}

// Forty names go in, n0 to n39, and 32 are kept, so number 31 is the last that can be read.
BOOST_AUTO_TEST_CASE(moreThan32Names_areCutWithAnAlert)
{
    TraceCapture trace;
    std::string names = "n0";
    for (int i = 1; i < 40; ++i)
        names += "/n" + std::to_string(i);
    QZ_PresetCategories categories(names.c_str());
    BOOST_TEST(categories.getCategoryAlias(0, 31) == std::string("n31"));
    BOOST_TEST(categories.getCategoryAlias(0, 32) == nullptr);
    BOOST_TEST(trace.contains("ALERT: Tag n0 has more than 32 alternatives!"));
}

struct BufferRow
{
    int size;
    const char* text;
};
std::ostream& operator<<(std::ostream& os, const BufferRow& r)
{
    return os << r.size;
}
// Each text is one character shorter than its size at most, as the closing zero takes a byte: size
// 15 leaves 14 for "Basses, Other:". The cut may fall inside an item.
const BufferRow kBufferRows[] = {
    {1, ""}, {2, "B"}, {7, "Basses"}, {8, "Basses,"}, {9, "Basses, "}, {15, "Basses, Other:"}, {64, "Basses, Other:Templates"},
};

BOOST_DATA_TEST_CASE(formatSelection_neverWritesPastItsBuffer, boost::unit_test::data::make(kBufferRows), row)
{
    QZ_PresetCategories categories(kTable);
    categories.parseSelection("Basses, Other:Templates", true);
    std::string buffer(80, 'x');
    categories.formatSelection(buffer.data(), row.size);
    BOOST_TEST(std::string(buffer.c_str()) == row.text);
    // The first byte beyond the allowed size must keep its 'x'. The buffer has 80 bytes and the
    // largest size is 64, so this index stays inside it.
    BOOST_TEST(buffer[static_cast<std::size_t>(row.size)] == 'x');
}

BOOST_AUTO_TEST_CASE(destroyingTheTree_freesEveryNode)
{
    const int before = QZ_PresetCategories::getLiveTagCount();
    {
        QZ_PresetCategories categories(kTable);
        // Two categories and four subcategories make six; the alias "Bass" adds no tag of its own.
        BOOST_TEST(QZ_PresetCategories::getLiveTagCount() == before + 6);
    }
    BOOST_TEST(QZ_PresetCategories::getLiveTagCount() == before);
}

// Freeing a list this long with one nested call per neighbour could overflow the stack. The "|" at
// the end of the table adds no empty category, so the count is exactly 200000.
BOOST_AUTO_TEST_CASE(longFlatList_isFreedWithoutDeepRecursion)
{
    std::string table;
    for (int i = 0; i < 200000; ++i)
        table += "t|";
    const int before = QZ_PresetCategories::getLiveTagCount();
    {
        QZ_PresetCategories categories(table.c_str());
        BOOST_TEST(categories.getNumCategories() == 200000);
    }
    BOOST_TEST(QZ_PresetCategories::getLiveTagCount() == before);
}

BOOST_AUTO_TEST_SUITE_END()
