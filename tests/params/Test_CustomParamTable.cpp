// The custom parameter table: the manager's own order, pinned parameters, bad lines and bounds.
#include "PreferenceTestSupport.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_Folders.h"
#include "TraceCapture.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Five automatable parameters of "Osc" published in order, and one that is not automatable.
struct TableFixture
{
    // The product name goes in before anything else because writeFile builds the file name from
    // it, so a case with a product name of its own reads a table file of its own.
    explicit TableFixture(const char* product)
    {
        QZ_STD::Strncpy(engine.man.getProcessDescription()->productName, product, 32);
        std::vector<FakeParam> params;
        for (const char* name : {"P0", "P1", "P2", "P3", "P4"})
            params.push_back({QZ_ParameterInfo(name, (std::string("Long ") + name).c_str(), k_float, 0, 1, 0, "")
                                  .withFlags(kPF_automatable)});
        // Made without flags, so it lacks kPF_automatable. The case with bad lines needs such a
        // parameter to have one refused.
        params.push_back({makeRecord("NoAuto", k_float, 0, 1, 0)});
        engine.addModule("Osc: Oscillator", params);
        engine.build();
        // Read after build, once the modules have their slots. The cases use it as the upper bound
        // of their loops.
        published = engine.paraMan->getPublishedCount();
    }
    // Finds the support folder as a user's file would be found, creates the file there, then asks
    // for its path on disk and writes the content with a plain stream. Call it before load(), or
    // the table will not see the lines.
    void writeFile(const std::string& content)
    {
        QZ_Directory folder;
        getFolder(folder, kFolderSupport, kFolderOptionNone, "zavo", nullptr);
        QZ_File file;
        const std::string name = std::string("com.zavo.") + engine.man.getProcessDescription()->productName +
                                 ".publicparams.txt";
        folder.createFile(QZ_String(name.c_str()), file, true);
        QZ_String diskPath;
        file.getPath(diskPath);
        char narrow[1024];
        diskPath.copyToBuffer(narrow, sizeof narrow - 1);
        std::ofstream(narrow) << content;
    }
    // Needs init first, which gives the table the parameter provider, and then load. With no file
    // written the result is the manager's own order, which the first case checks.
    void load()
    {
        table.init(engine.man.getParameterProvider());
        table.load(&engine.man);
    }
    // The manager's own answer for a slot, independent of the table, so the two orders can be
    // compared.
    int publishedId(int slot) { return engine.man.getParameterInfo(slot, true)->ParamID; }
    int id(const char* name) { return engine.idOf("Osc", name); }

    FakeEngine engine;
    CustomParamTable table;
    int published = 0;
};
} // namespace

BOOST_AUTO_TEST_SUITE(customParamTable)

BOOST_AUTO_TEST_CASE(noFile_keepsTheManagersOwnOrder)
{
    TableFixture fixture("CPNone");
    fixture.load();
    BOOST_TEST_REQUIRE(fixture.table.getCount() == fixture.published);
    for (int i = 0; i < fixture.published; ++i)
        BOOST_TEST(fixture.table.getInternalIDFromPublished(i) == fixture.publishedId(i));
    // Without a file the name comes from the manager too, not only the order.
    BOOST_TEST(std::string(fixture.table.getNameFromPublished(0)) == fixture.engine.man.getParameterInfo(0, true)->name);
}

BOOST_AUTO_TEST_CASE(aPinnedParameter_movesTheOthersUpByOne)
{
    TableFixture fixture("CPPin");
    // The slot of P2 before the pin. It has to be taken now, since applying the table further down
    // changes publishedIndex to 0.
    const int e = fixture.engine.info(fixture.id("P2")).publishedIndex;
    std::vector<int> before;
    for (int i = 0; i < fixture.published; ++i)
        before.push_back(fixture.publishedId(i));
    // A line holds the slot, the module, the parameter and, in quotes, the name to show instead of
    // its own.
    fixture.writeFile("0:Osc:P2\"Pinned\" \n");
    fixture.load();
    BOOST_TEST(fixture.table.getInternalIDFromPublished(0) == fixture.id("P2"));
    BOOST_TEST(std::string(fixture.table.getNameFromPublished(0)) == "Pinned");
    // The pinned parameter leaves a gap at e, and the slots before it move along to close it. With
    // e at 2, slot 1 gets the old slot 0 and slot 2 the old slot 1, while slot 3 and those after
    // it keep theirs.
    for (int i = 1; i <= e; ++i)
        BOOST_TEST(fixture.table.getInternalIDFromPublished(i) == before[i - 1]);
    for (int i = e + 1; i < fixture.published; ++i)
        BOOST_TEST(fixture.table.getInternalIDFromPublished(i) == before[i]);

    // Applying carries the order into the parameter manager: its slot map, the parameter's own
    // index and its name all have to agree with the table afterwards.
    fixture.engine.paraMan->applyCustomParamTable(&fixture.table);
    BOOST_TEST(fixture.engine.paraMan->mapPublishedIndex(0) == fixture.id("P2"));
    BOOST_TEST(fixture.engine.info(fixture.id("P2")).publishedIndex == 0);
    BOOST_TEST(std::string(fixture.engine.info(fixture.id("P2")).name) == "Pinned");
}

BOOST_AUTO_TEST_CASE(badLines_areTracedAndLeftToTheFillStep)
{
    TraceCapture trace;
    TableFixture fixture("CPBad");
    // Slot 1 comes first where 0 is due, and 3 follows 1; both are traced but still assigned. The
    // third line finds slot 3 taken. The fourth has a free slot in the right order, but P1 already
    // sits in slot 1, so the message names slot 4. The last names a parameter that cannot be
    // automated.
    fixture.writeFile("1:Osc:P1\"One\" \n"
                      "3:Osc:P3\"Three\" \n"
                      "3:Osc:P4\"Again\" \n"
                      "4:Osc:P1\"Twice\" \n"
                      "5:Osc:NoAuto\"No\" \n");
    fixture.load();
    BOOST_TEST(trace.contains("Out Of order: Param 1 after -1"));
    BOOST_TEST(trace.contains("Out Of order: Param 3 after 1"));
    BOOST_TEST(trace.contains("Out Of order: Param 3 after 3"));
    BOOST_TEST(trace.contains("double assignemnt to Param 3 - ignored"));
    BOOST_TEST(trace.contains("double assignemnt to Param 4 - ignored"));
    BOOST_TEST(trace.contains("non-automatable parameter Osc NoAuto can not be assigned automation slot"));
    BOOST_TEST(fixture.table.getInternalIDFromPublished(1) == fixture.id("P1"));
    BOOST_TEST(fixture.table.getInternalIDFromPublished(3) == fixture.id("P3"));
    // Every parameter keeps exactly one slot.
    std::vector<int> seen;
    // Slots that no usable line claimed are filled from the remaining parameters. If the fill
    // overlooked that P1 and P3 are already placed, their IDs would turn up a second time here.
    for (int i = 0; i < fixture.published; ++i)
    {
        const int id = fixture.table.getInternalIDFromPublished(i);
        BOOST_TEST(std::count(seen.begin(), seen.end(), id) == 0);
        seen.push_back(id);
    }
}

BOOST_AUTO_TEST_CASE(outOfBoundsSlots_traceAndAnswerZero)
{
    TraceCapture trace;
    TableFixture fixture("CPBounds");
    fixture.load();
    // The count itself is the first slot past the end, and -1 lies just before the start, so both
    // edges are tried.
    BOOST_TEST(fixture.table.getInternalIDFromPublished(fixture.table.getCount()) == 0);
    BOOST_TEST(fixture.table.getNameFromPublished(-1) == nullptr);
    BOOST_TEST(trace.contains("CustomParamTable::getInternalIDFromPublished out of bounds!"));
}

BOOST_AUTO_TEST_SUITE_END()
