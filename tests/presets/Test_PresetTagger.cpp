// The preset tagger: line ends, keys and entries, and adding entries.
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetTagger.h"
#include "PresetTestTree.h"
#include "TestSupport.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using PresetTest::LibraryTree;
using PresetTest::countOf;
using TestSupport::TraceCapture;
using namespace std::string_literals;

// Runs PresetTagger on tag files in a LibraryTree and checks what it reads, how entries change and
// what it writes back. A line starting with a slash or backslash opens a key, and the lines after
// it are that key's entries. Changes stay in memory until the last reference is released, so tests
// that check a write hold the tagger in an inner block or release it by hand, and read the file
// afterwards. The chain of taggers and its reference count are static: a test that kept a
// reference would delay the write-back of later tests and spoil their checks on the chain.
BOOST_AUTO_TEST_SUITE(preset_tagger)

namespace
{
// A root folder of the library and a tagger on it, given back at the end of the scope.
struct TaggerOnLibrary
{
    // The tag gives the file its name: "Junk" goes with Junk.db.txt, "Favourites" with
    // Favourites.db.txt. root is declared before tagger, so the folder already exists when
    // getTagger receives its pointer.
    TaggerOnLibrary(const LibraryTree& tree, const char* tag = "Junk")
        : root(new PresetFolder(tree.directory(), 0, nullptr)),
          tagger(PresetTagger::getTagger("Zelquorin", tag, root.get()))
    {
    }
    // The body runs before the members are destroyed, so the folder is still alive while the
    // release writes the file back.
    ~TaggerOnLibrary() { releaseIfHeld(); }
    // Gives back at most the one reference this object took. Clearing the pointer turns a later
    // call, such as the destructor's after an early release, into a no-op; a second release would
    // lower the shared count once too often.
    void releaseIfHeld()
    {
        if (tagger)
            PresetTagger::release();
        tagger = nullptr;
    }
    std::unique_ptr<PresetFolder> root;
    PresetTagger* tagger;
};

// Walks the top level of the tree only. A key whose entries have all been removed still counts.
int keyCount(const PresetTagger& tagger)
{
    int n = 0;
    for (const PresetTagger::Node* k = tagger.getTree(); k; k = k->next)
        ++n;
    return n;
}

struct LineEndRow
{
    const char* name;
    const char* end;
    // One trace is expected for each CR LF pair and none for a lone CR. The test text holds six
    // line ends, hence the 6.
    int carriageReturnTraces;
};
// Boost prints the row through this operator when it reports on a sample.
std::ostream& operator<<(std::ostream& out, const LineEndRow& row)
{
    return out << row.name;
}
const LineEndRow kLineEnds[] = {{"LF", "\n", 0}, {"CR LF", "\r\n", 6}, {"CR", "\r", 0}};
} // namespace

BOOST_DATA_TEST_CASE(everyLineEnd_readsTheSameKeysAndEntries, boost::unit_test::data::make(kLineEnds), row)
{
    LibraryTree tree;
    const std::string e = row.end;
    // The doubled line end makes a blank line, which must not add a third key to the two that
    // keyCount expects.
    tree.file("Junk.db.txt", "/" + e + "Bass.zqp" + e + e + "/Pads/Soft/" + e + "Warm.fxp" + e + "Air.nksf" + e);
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        BOOST_TEST(library.tagger->fileExisted());
        BOOST_TEST(library.tagger->hasEntry("/", "Bass.zqp"));
        BOOST_TEST(library.tagger->hasEntry("/Pads/Soft/", "Warm.fxp"));
        BOOST_TEST(library.tagger->hasEntry("/Pads/Soft/", "Air.nksf"));
        BOOST_TEST(!library.tagger->hasEntry("/", "Warm.fxp"));
        BOOST_TEST(keyCount(*library.tagger) == 2);
        BOOST_TEST(!library.tagger->isDirty());
    }
    BOOST_TEST(countOf(trace.text(), "Found carriare return at") == row.carriageReturnTraces);
}

// A line counts only once its line end has been read. The test rules out both the full last name
// and one short of its final character.
BOOST_AUTO_TEST_CASE(lastEntryWithoutLineEnd_isLost)
{
    LibraryTree tree;
    tree.file("Junk.db.txt", "/\nBass.zqp\nLead.zqp");
    TaggerOnLibrary library(tree);
    BOOST_TEST(library.tagger->hasEntry("/", "Bass.zqp"));
    BOOST_TEST(!library.tagger->hasEntry("/", "Lead.zqp"));
    BOOST_TEST(!library.tagger->hasEntry("/", "Lead.zq"));
}

// An entry goes to the key above it, and Early.zqp has none. The key also shows that a backslash
// opens a key just as a slash does and is stored as written, not turned into a slash.
BOOST_AUTO_TEST_CASE(entriesBeforeTheFirstKey_areIgnored)
{
    LibraryTree tree;
    tree.file("Junk.db.txt", "Early.zqp\n\\Pads\\\nLate.zqp\n");
    TaggerOnLibrary library(tree);
    BOOST_TEST(keyCount(*library.tagger) == 1);
    BOOST_TEST(library.tagger->hasEntry("\\Pads\\", "Late.zqp"));
    BOOST_TEST(!library.tagger->hasEntry("\\Pads\\", "Early.zqp"));
}

BOOST_AUTO_TEST_CASE(zeroBytes_endTheText)
{
    LibraryTree tree;
    // The length is given because a string built from the bare literal would stop at the first
    // zero. It adds up as 2 for the key line, 9 for Bass.zqp, 2 zeros and 11 for Hidden.zqp, 24 in
    // all.
    tree.file("Junk.db.txt", std::string("/\nBass.zqp\n\0\0Hidden.zqp\n", 24));
    TaggerOnLibrary library(tree);
    BOOST_TEST(library.tagger->hasEntry("/", "Bass.zqp"));
    BOOST_TEST(!library.tagger->hasEntry("/", "Hidden.zqp"));
}

// The dirty flag follows real changes, not calls: a duplicate leaves it unset, and the first new
// entry sets it.
BOOST_AUTO_TEST_CASE(addingAnExistingEntry_leavesTheTaggerClean)
{
    LibraryTree tree;
    tree.file("Junk.db.txt", "/\nBass.zqp\n");
    TaggerOnLibrary library(tree);
    library.tagger->addEntry("/", "Bass.zqp", true);
    BOOST_TEST(!library.tagger->isDirty());
    library.tagger->addEntry("/", "Lead.zqp", true);
    BOOST_TEST(library.tagger->isDirty());
    BOOST_TEST(library.tagger->hasEntry("/", "Lead.zqp"));
}

// Both a missing entry under a known key and a known entry under a missing key give false and
// change nothing. After the last entry goes, its key node stays in the tree, so the count is still
// 1.
BOOST_AUTO_TEST_CASE(removingAMissingEntry_leavesTheTaggerClean)
{
    LibraryTree tree;
    tree.file("Junk.db.txt", "/\nBass.zqp\n");
    TaggerOnLibrary library(tree);
    BOOST_TEST(!library.tagger->removeEntry("/", "Lead.zqp"));
    BOOST_TEST(!library.tagger->removeEntry("/Pads/", "Bass.zqp"));
    BOOST_TEST(!library.tagger->isDirty());
    BOOST_TEST(library.tagger->removeEntry("/", "Bass.zqp"));
    BOOST_TEST(library.tagger->isDirty());
    BOOST_TEST(keyCount(*library.tagger) == 1);
}

// Keys without entries are not written, so nothing is left to save here, yet the file is neither
// deleted nor shortened: all of its 100 bytes become zeros.
BOOST_AUTO_TEST_CASE(removingEveryEntry_rewritesTheFileAsZeros)
{
    LibraryTree tree;
    // 100 bytes: keys and entries.
    const std::string text = "/\nBass One.zqp\nBass Two.zqp\n/Pads/\nWarm Pad.zqp\nCold Pad.zqp\n/Leads/Mono/\nSaw Lead 01.fxp\nSqr01.zqp\n";
    BOOST_REQUIRE(text.size() == 100);
    tree.file("Junk.db.txt", text);
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        // Only the first pair spells out its type; the braced ones after it take theirs from it.
        for (const auto& [key, entry] : {std::pair{"/", "Bass One.zqp"}, {"/", "Bass Two.zqp"}, {"/Pads/", "Warm Pad.zqp"},
                                         {"/Pads/", "Cold Pad.zqp"}, {"/Leads/Mono/", "Saw Lead 01.fxp"},
                                         {"/Leads/Mono/", "Sqr01.zqp"}})
            BOOST_TEST(library.tagger->removeEntry(key, entry));
    }
    BOOST_TEST(tree.read("Junk.db.txt") == std::string(100, '\0'));
    BOOST_TEST(!trace.contains("deleting tag file"));
}

// "/" loses its only entry before Sub.zqp arrives, but its node stays, so it is still written
// first. The new key /Leads/ comes after the old ones. The old text has 53 bytes and the new one
// 51, so two zeros fill the rest.
BOOST_AUTO_TEST_CASE(writeBack_keepsKeyOrderAndPadsToTheOldLength)
{
    LibraryTree tree;
    const std::string old = "/\nBass.zqp\n/Pads/\nWarm.zqp\nCold.zqp\nIce.zqp\nSnow.zqp\n";
    tree.file("Favourites.db.txt", old);
    {
        TaggerOnLibrary library(tree, "Favourites");
        library.tagger->removeEntry("/Pads/", "Warm.zqp");
        library.tagger->removeEntry("/Pads/", "Ice.zqp");
        library.tagger->removeEntry("/", "Bass.zqp");
        library.tagger->addEntry("/Leads/", "Saw.fxp", true);
        library.tagger->addEntry("/", "Sub.zqp", true);
    }
    std::string expected = "/\nSub.zqp\n/Pads/\nCold.zqp\nSnow.zqp\n/Leads/\nSaw.fxp\n";
    BOOST_REQUIRE(expected.size() < old.size());
    expected.append(old.size() - expected.size(), '\0');
    BOOST_TEST(tree.read("Favourites.db.txt") == expected);
}

BOOST_AUTO_TEST_CASE(unchangedTagger_doesNotTouchTheFile)
{
    LibraryTree tree;
    // The line before the first key, the CR LF and the blank line at the end must all come back
    // byte for byte.
    const std::string text = "noise\r\n/\nBass.zqp\n\n";
    tree.file("Junk.db.txt", text);
    { TaggerOnLibrary library(tree); }
    BOOST_TEST(tree.read("Junk.db.txt") == text);
}

BOOST_AUTO_TEST_CASE(taggerWithoutFileOrEntries_createsNothing)
{
    LibraryTree tree;
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        BOOST_TEST(!library.tagger->fileExisted());
        BOOST_TEST(library.tagger->getTree() == nullptr);
    }
    BOOST_TEST(!tree.exists("Junk.db.txt"));
    BOOST_TEST(!trace.contains("creating tag file"));
}

// With no older file there is no length to keep, so the text ends without zeros.
BOOST_AUTO_TEST_CASE(taggerWithoutFile_createsItForItsFirstEntry)
{
    LibraryTree tree;
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree, "Favourites");
        library.tagger->addEntry("/Pads/", "Warm.zqp", true);
    }
    BOOST_TEST(trace.contains("creating tag file"));
    BOOST_TEST(tree.read("Favourites.db.txt") == "/Pads/\nWarm.zqp\n");
}

// A file of zero length is removed on release although no entry was touched. A file that holds
// even a byte-order mark or bare line ends is kept, as the unread text rows check.
BOOST_AUTO_TEST_CASE(emptyFile_isDeleted)
{
    LibraryTree tree;
    tree.file("Junk.db.txt", "");
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        BOOST_TEST(library.tagger->fileExisted());
    }
    BOOST_TEST(trace.contains("deleting tag file"));
    BOOST_TEST(!tree.exists("Junk.db.txt"));
}

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

// Flattens the two levels into key and entry pairs in tree order. A key without entries leaves no
// pair.
Entries entriesOf(const PresetTagger& tagger)
{
    Entries entries;
    for (const PresetTagger::Node* key = tagger.getTree(); key; key = key->next)
        for (const PresetTagger::Node* entry = key->firstChild; entry; entry = entry->next)
            entries.emplace_back(key->text, entry->text);
    return entries;
}

// Text the reader does not take, and what a write-back of one more entry makes of it.
struct UnreadTextRow
{
    const char* what;
    std::string text;
    Entries entries;
    std::string afterAdding; // "New.zqp" under "/"
};
std::ostream& operator<<(std::ostream& out, const UnreadTextRow& row)
{
    return out << row.what;
}
// Has to stand above the table: both are built at start-up in the order they appear, and the rows
// copy this string.
const std::string kMark = "\xEF\xBB\xBF";
// Unread text before the first key stays in front, and unread text after the last whole line stays
// behind, so the new entry lands between them: "A.zqp", then "New.zqp", then the zeros or the
// unfinished "B". Line ends within the part that was read come back as LF, even where they were CR
// LF. The s suffix keeps the zeros inside a literal.
const UnreadTextRow kUnreadText[] = {
    {"only a byte-order mark", kMark, {}, kMark + "/\nNew.zqp\n"},
    {"only line ends", "\n\r\n\r", {}, "\n\r\n\r/\nNew.zqp\n"},
    {"a byte-order mark and CR LF", kMark + "\\Pads\\\r\nWarm.zqp\r\n", {{"\\Pads\\", "Warm.zqp"}},
     kMark + "\\Pads\\\nWarm.zqp\n/\nNew.zqp\n"},
    {"lines before the first key", "Early.zqp\n/Pads/\nLate.zqp\n", {{"/Pads/", "Late.zqp"}},
     "Early.zqp\n/Pads/\nLate.zqp\n/\nNew.zqp\n"},
    {"text after zeros", "/\nA.zqp\n\0\0B.zqp\n"s, {{"/", "A.zqp"}}, "/\nA.zqp\nNew.zqp\n\0\0B.zqp\n"s},
    {"a last line without line end", "/\nA.zqp\nB", {{"/", "A.zqp"}}, "/\nA.zqp\nNew.zqp\nB"},
};
} // namespace

BOOST_DATA_TEST_CASE(unreadText_staysAsWritten_andUnread, boost::unit_test::data::make(kUnreadText), row)
{
    LibraryTree tree;
    tree.file("Favourites.db.txt", row.text);
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree, "Favourites");
        BOOST_TEST(entriesOf(*library.tagger) == row.entries);
    }
    // The first tagger changed nothing, so its release must leave the file alone, even where no
    // entry was found in it.
    BOOST_TEST(tree.read("Favourites.db.txt") == row.text);
    BOOST_TEST(!trace.contains("deleting tag file"));
    {
        TaggerOnLibrary library(tree, "Favourites");
        library.tagger->addEntry("/", "New.zqp", true);
    }
    BOOST_TEST(tree.read("Favourites.db.txt") == row.afterAdding);
    // Read again: the old entries and the new one, and still nothing of the unread text.
    Entries expected = row.entries;
    expected.emplace_back("/", "New.zqp");
    TaggerOnLibrary again(tree, "Favourites");
    Entries read = entriesOf(*again.tagger);
    // Both sides are sorted so that only the set of entries counts, not the place where the new
    // one was written.
    std::sort(expected.begin(), expected.end());
    std::sort(read.begin(), read.end());
    BOOST_TEST(read == expected);
}

BOOST_AUTO_TEST_CASE(unreadableTagFile_isNeverOverwritten)
{
    LibraryTree tree;
    tree.folder("Junk.db.txt"); // a folder where the file should be
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        BOOST_TEST(!library.tagger->fileExisted());
        // Makes the tagger dirty, so the release at the end of the block has to try a save and
        // fail.
        library.tagger->addEntry("/", "Bass.zqp", true);
    }
    BOOST_TEST(trace.contains("PresetTagger e: 2"));
    // The second argument is what Boost prints if the check fails, here the whole captured trace.
    BOOST_TEST(trace.contains("Junk.db.txt not saved: open failed: File exists"), trace.text());
    BOOST_TEST(trace.contains("PresetTagger couldn't write the tag file: it stays as it was"));
    BOOST_TEST(PresetTest::fs::is_directory(tree.root / "Junk.db.txt"));
}

// Without a folder the tagger works in memory only. Its entry can be looked up until the release,
// which drops it without writing.
BOOST_AUTO_TEST_CASE(taggerWithoutDirectory_touchesNoFile)
{
    TraceCapture trace;
    PresetTagger* tagger = PresetTagger::getTagger("Zelquorin", "Junk", nullptr);
    tagger->addEntry("/", "Bass.zqp", true);
    BOOST_TEST(tagger->hasEntry("/", "Bass.zqp"));
    PresetTagger::release();
    BOOST_TEST(!trace.contains("creating tag file"));
    BOOST_TEST(PresetTagger::getChainHead() == nullptr);
}

// Owner and tag together pick the tagger, and new ones join the end of the chain.
BOOST_AUTO_TEST_CASE(getTagger_sharesOneTaggerPerOwnerAndTag)
{
    LibraryTree tree;
    std::unique_ptr<PresetFolder> root(new PresetFolder(tree.directory(), 0, nullptr));
    PresetTagger* a = PresetTagger::getTagger("Zelquorin", "Junk", root.get());
    PresetTagger* b = PresetTagger::getTagger("Zelquorin", "Junk", root.get());
    PresetTagger* c = PresetTagger::getTagger("Zelquorin", "Favourites", root.get());
    PresetTagger* d = PresetTagger::getTagger("Osc", "Junk", root.get());
    BOOST_TEST(a == b);
    BOOST_TEST(a != c);
    BOOST_TEST(a != d);
    BOOST_TEST(PresetTagger::getChainHead() == a);
    BOOST_TEST(a->getNext() == c);
    BOOST_TEST(c->getNext() == d);
    // The count is one for the whole chain and goes up with each getTagger call: four calls,
    // though only three taggers exist.
    BOOST_TEST(PresetTagger::getReferenceCount() == 4);
    // Three releases leave one reference, which keeps the whole chain alive; the fourth empties
    // it, and a, c and d must not be used after that.
    for (int i = 0; i < 3; ++i)
        PresetTagger::release();
    BOOST_TEST(PresetTagger::getChainHead() == a);
    PresetTagger::release();
    BOOST_TEST(PresetTagger::getChainHead() == nullptr);
}

BOOST_AUTO_TEST_CASE(twoListsOfOneOwner_shareTheirTaggers_writtenWhenTheLastGoes)
{
    LibraryTree tree;
    auto makeList = [&] {
        auto* list = new ModulePresetList("Zelquorin", "Presets", 1);
        list->setPresetFolders(tree.scan());
        list->createTaggers();
        return list;
    };
    ModulePresetList* first = makeList();
    ModulePresetList* second = makeList();
    BOOST_TEST(first->getJunkTagger() == second->getJunkTagger());
    BOOST_TEST(first->getFavouritesTagger() == second->getFavouritesTagger());
    first->getJunkTagger()->addEntry("/", "Bass.zqp", true);
    TraceCapture trace;
    // The second list still holds references, so the changed entry stays in memory. Deleting that
    // list writes it, and the Favourites tagger, with neither file nor entries, creates nothing,
    // which leaves one trace.
    delete first;
    BOOST_TEST(!tree.exists("Junk.db.txt"));
    delete second;
    BOOST_TEST(countOf(trace.text(), "creating tag file") == 1);
    BOOST_TEST(tree.read("Junk.db.txt") == "/\nBass.zqp\n");
}

// The count must stay at 0 and not go negative, or the next getTagger would start from a wrong
// count.
BOOST_AUTO_TEST_CASE(releaseOfAnEmptyChain_isTraced)
{
    TraceCapture trace;
    PresetTagger::release();
    BOOST_TEST(trace.contains("deleting non-exitent taglist"));
    BOOST_TEST(PresetTagger::getReferenceCount() == 0);
}

struct TagFileRow
{
    const char* what;
    const char* existing; // null: no tag file yet
    std::int64_t bytes;   // the disk takes this many more bytes
};
std::ostream& operator<<(std::ostream& out, const TagFileRow& row)
{
    return out << row.what << " after " << row.bytes << " bytes";
}
// A full write needs 11 bytes for the new file and 28 for the user's, so each limit runs out
// before the end.
const TagFileRow kTagFileRows[] = {
    {"a new tag file", nullptr, 0},
    {"a new tag file", nullptr, 4},
    {"the user's tag file", "/\nLead.zqp\nPad.zqp\n", 0},
    {"the user's tag file", "/\nLead.zqp\nPad.zqp\n", 9},
};

BOOST_DATA_TEST_CASE(aWriteBackFailingMidway_leavesTheOldTagFileWhole, boost::unit_test::data::make(kTagFileRows), row)
{
    LibraryTree tree;
    if (row.existing)
        tree.file("Junk.db.txt", row.existing);
    TraceCapture trace;
    {
        TaggerOnLibrary library(tree);
        library.tagger->addEntry("/", "Bass.zqp", true);
        // Starts after the entry is added, so that only the write-back meets the full disk. The
        // release is called by hand because full is declared after library and is destroyed first:
        // left to the destructor, the write would run with the fault already gone.
        WriteFault full(row.bytes);
        library.releaseIfHeld();
    }
    if (row.existing)
        BOOST_TEST(tree.read("Junk.db.txt") == row.existing);
    // Counting the matching names also catches a partly written file left beside the old one.
    BOOST_TEST(folderNames(tree.path(), "Junk").size() == (row.existing ? 1u : 0u));
    BOOST_TEST(trace.contains("Junk.db.txt not saved: write failed: No space left on device"), trace.text());
    BOOST_TEST(trace.contains("PresetTagger couldn't write the tag file: it stays as it was"));
}

BOOST_AUTO_TEST_SUITE_END()
