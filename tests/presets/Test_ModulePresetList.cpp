// Module preset lists: their host, taggers, list chains, junk tagging and long names.
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "PresetTagger.h"
#include "PresetTestTree.h"
#include "QZ_File.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <memory>
#include <string>

using PresetTest::LibraryTree;
using TestSupport::TraceCapture;

// Exercises a preset list against real files in a temporary library: the tags on items must agree
// with the tagger entries, with the tag files on disk and with what copying or moving does to a
// preset. The usual test puts its files in a LibraryTree, then builds a Library, which scans the
// tree and creates the taggers; show() then lists the presets of one folder. Locals are destroyed
// in reverse order, so the list goes before the tree, as it must: the tree's destructor checks
// that no tagger reference is left. Refused and failed transfers are recognised by their captured
// trace messages.
BOOST_AUTO_TEST_SUITE(module_preset_list)

namespace
{
// A scanned library list with its taggers, current folder the root.
struct Library
{
    explicit Library(const LibraryTree& tree, const char* listName = "Presets")
        : list(new ModulePresetList("Zelquorin", listName, 1))
    {
        // The folders must be set before the taggers are created, because a list without folders
        // gets no taggers. No presets are scanned here, so there are no items to tag until show()
        // is called.
        list->setPresetFolders(tree.scan());
        list->createTaggers();
    }
    // The search includes the root, so "Presets" gives the root folder itself. The result is null
    // when no folder has the name.
    PresetFolder* folder(const char* name) const { return list->getPresetFolders()->findByName(name); }
    // Makes the named folder current and scans it.
    void show(const char* name)
    {
        // The scan works on the current folder and tags need items to land on, so these three
        // calls must keep their order. Tests fetch their items afterwards, since a scan replaces
        // the folder's item list.
        list->setCurrentFolder(folder(name));
        list->scanCurrentFolder();
        list->applyTags();
    }
    PresetListItem* item(const char* name) const
    {
        // Passing true keeps junk items in the walk; without it a preset could no longer be looked
        // up once it is tagged as junk. Names are compared without extension and the first match
        // wins.
        for (PresetListItem* i = list->getCurrentItems(); i; i = i->getNext(true))
            if (i->getName() == std::string(name))
                return i;
        return nullptr;
    }
    // When the list is destroyed it gives back its tagger references and writes changed tags, so
    // the end of a Library's scope is a step of its own in several tests.
    std::unique_ptr<ModulePresetList> list;
};
} // namespace

// The third constructor argument comes back as the preset type, and the folders stay null until
// setPresetFolders is called.
BOOST_AUTO_TEST_CASE(newList_namesItsCurrentPresetHost)
{
    ModulePresetList list("Zelquorin", "Presets", 2);
    BOOST_TEST(list.getCurrentPresetName() == std::string("..."));
    BOOST_TEST(list.getCurrentPresetExtension() == std::string("host"));
    BOOST_TEST(list.getPresetType() == 2);
    BOOST_TEST(list.getPresetFolders() == nullptr);
}

BOOST_AUTO_TEST_CASE(listWithoutFolders_getsNoTaggers)
{
    TraceCapture trace;
    {
        // The list lives in an inner block so that messages from its destructor are in the trace
        // as well when it is checked.
        ModulePresetList list("Zelquorin", "Presets", 1);
        list.createTaggers();
        BOOST_TEST(list.getJunkTagger() == nullptr);
    }
    BOOST_TEST(trace.contains("oh... ModulePresetList::presetFolders still NULL"));
    BOOST_TEST(trace.contains("no junk tagger"));
    BOOST_TEST(trace.contains("no fave tagger"));
}

// Two lists hold a junk and a favourites tagger each, which makes 4 references. The lists have
// different owners, so they must not share a tagger.
BOOST_AUTO_TEST_CASE(taggerOwner_isTheProductForThePatchLibrary_elseTheListName)
{
    LibraryTree tree;
    Library patches(tree);
    Library oscillators(tree, "CombOsc");
    BOOST_TEST(patches.list->getJunkTagger()->getOwner() == std::string("Zelquorin"));
    BOOST_TEST(oscillators.list->getFavouritesTagger()->getOwner() == std::string("CombOsc"));
    BOOST_TEST(patches.list->getJunkTagger() != oscillators.list->getJunkTagger());
    // A repeated call must not take references again; if it did, the count below would be 6 and
    // two would be left over at the end.
    patches.list->createTaggers(); // only once
    BOOST_TEST(PresetTagger::getReferenceCount() == 4);
}

BOOST_AUTO_TEST_CASE(listChain_findsListsAndFolders)
{
    LibraryTree tree;
    tree.folder("Pads");
    auto* head = new ModulePresetList("Zelquorin", "Presets", 1);
    head->setPresetFolders(tree.scan());
    head->append(new ModulePresetList("Zelquorin", "CombOsc", 2));
    head->append(new ModulePresetList("Zelquorin", "CombFX", 2));
    BOOST_TEST(ModulePresetList::findList(head, "CombFX") == head->getNext()->getNext());
    BOOST_TEST(ModulePresetList::findList(head, "Envelope") == nullptr);
    // This is a new directory object for the same path, so findFolder has to match by path and not
    // by pointer. It does not take ownership.
    std::unique_ptr<QZ_Directory> pads(tree.directory("Pads"));
    BOOST_TEST(head->findFolder(pads.get()) == head->getPresetFolders()->findByName("Pads"));
    std::unique_ptr<QZ_Directory> other(tree.directory("Leads"));
    BOOST_TEST(head->findFolder(other.get()) == nullptr);
    delete head;
}

BOOST_AUTO_TEST_CASE(taggingJunk_clearsFavouriteAndSelection)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    Library library(tree);
    library.show("Pads");
    PresetListItem* warm = library.item("Warm");
    BOOST_REQUIRE(warm);
    // A tag is kept in two places, as a flag on the item and as an entry in the tagger, and each
    // change has to reach both. The tagger entry is the folder key plus the file name with
    // extension, "/Pads/" and "Warm.zqp", while the item is looked up as "Warm".
    library.list->setTag(warm, "Favourites", true);
    BOOST_TEST(warm->isFavourite());
    BOOST_TEST(library.list->getTag(warm) == std::string("Favourites"));
    warm->setSelected(1);
    library.list->setTag(warm, "Junk", true);
    BOOST_TEST(warm->isJunk());
    BOOST_TEST(!warm->isFavourite());
    BOOST_TEST(!warm->isSelected());
    BOOST_TEST(!library.list->getFavouritesTagger()->hasEntry("/Pads/", "Warm.zqp"));
    BOOST_TEST(library.list->getJunkTagger()->hasEntry("/Pads/", "Warm.zqp"));
    BOOST_TEST(library.list->getTag(warm) == std::string("Junk"));
    library.list->setTag(warm, "Junk", false);
    // An item without a tag gives a null pointer here, not an empty string.
    BOOST_TEST(library.list->getTag(warm) == nullptr);
    library.list->setTag(warm, "Keep", true); // unknown tags do nothing
    BOOST_TEST(warm->getTagFlags() == 0);
}

namespace
{
struct LongNameRow
{
    // Length without the dot and the extension.
    int nameLength;
    const char* extension;
    bool taggable;
};
// Boost prints the row of a data test through this operator. It sits in the namespace of the row
// type so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const LongNameRow& row)
{
    return out << row.nameLength << "." << row.extension;
}
// The rows fit two limits. The name alone may have 70 characters: 71 is refused with "zqp"
// although the whole is only 75 long. The whole file name may have 79: 69 + 1 + 9 passes with
// "vstpreset", 70 + 1 + 9 = 80 does not.
const LongNameRow kLongNameRows[] = {
    {70, "zqp", true}, {71, "zqp", false}, {70, "vstpreset", false}, {69, "vstpreset", true},
};
} // namespace

BOOST_DATA_TEST_CASE(longNames_cannotBeTagged, boost::unit_test::data::make(kLongNameRows), row)
{
    LibraryTree tree;
    const std::string name(std::size_t(row.nameLength), 'n');
    tree.file(name + "." + row.extension);
    Library library(tree);
    library.show("Presets");
    PresetListItem* item = library.item(name.c_str());
    BOOST_REQUIRE(item);
    library.list->setTag(item, "Favourites", true);
    // The flag and the tagger lookup are checked together, because a refused tag must not leave
    // the item marked without an entry behind it.
    BOOST_TEST(item->isFavourite() == row.taggable);
    BOOST_TEST((library.list->getTag(item) != nullptr) == row.taggable);
}

BOOST_AUTO_TEST_CASE(setTagOfSelected_tagsOnlySelectedItems)
{
    LibraryTree tree;
    tree.file("Bass.zqp");
    tree.file("Lead.zqp");
    Library library(tree);
    TraceCapture trace;
    // Nothing has been shown yet, so there are no current items; the call must only trace this.
    library.list->setTagOfSelected("Junk", true);
    BOOST_TEST(trace.contains("no presets available for tagging"));
    library.show("Presets");
    library.item("Lead")->setSelected(1);
    library.list->setTagOfSelected("Junk", true);
    BOOST_TEST(library.item("Lead")->isJunk());
    BOOST_TEST(!library.item("Bass")->isJunk());
}

BOOST_AUTO_TEST_CASE(applyTags_readsTheTagFiles)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    tree.file("Pads/Cold.fxp");
    tree.file("Pads/Dull.zqp");
    tree.file("Warm.zqp");
    // A tag file holds a folder key on one line and below it the file names tagged in that folder,
    // with extension.
    tree.file("Favourites.db.txt", "/Pads/\nWarm.zqp\n");
    tree.file("Junk.db.txt", "/Pads/\nCold.fxp\n");
    Library library(tree);
    library.show("Pads");
    BOOST_TEST(library.item("Warm")->isFavourite());
    BOOST_TEST(library.item("Cold")->isJunk());
    BOOST_TEST(library.item("Dull")->getTagFlags() == 0);
    library.show("Presets");
    // The root holds a Warm.zqp too, but under the key "/", so the entry for "/Pads/" must not
    // reach it.
    BOOST_TEST(library.item("Warm")->getTagFlags() == 0);
}

BOOST_AUTO_TEST_CASE(rescan_dropsItemsOfTheOldChain)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    Library library(tree);
    library.show("Pads");
    // The new chain makes its root the current folder and leaves no items listed until the next
    // show(). The taggers stay usable without another createTaggers call.
    library.list->setPresetFolders(tree.scan());
    BOOST_TEST(library.list->getCurrentItems() == nullptr);
    BOOST_TEST(library.list->getCurrentFolder() == library.list->getPresetFolders());
    library.show("Pads");
    library.list->setTag(library.item("Warm"), "Favourites", true);
    BOOST_TEST(library.list->getFavouritesTagger()->hasEntry("/Pads/", "Warm.zqp"));
}

BOOST_AUTO_TEST_CASE(tagsOfAList_areWrittenWhenTheListGoes)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    {
        Library library(tree);
        library.show("Pads");
        library.list->setTag(library.item("Warm"), "Favourites", true);
    }
    // The file is read after the block because the list writes its tags when it is destroyed. A
    // tagger without entries writes no file.
    BOOST_TEST(tree.read("Favourites.db.txt") == "/Pads/\nWarm.zqp\n");
    BOOST_TEST(!tree.exists("Junk.db.txt"));
}

// --- copying and moving -------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(copyIntoAFolderWithThatName_takesTheNextFreeNumber)
{
    LibraryTree tree;
    tree.file("Lead.zqp", "new");
    tree.file("Leads/Lead.zqp", "old");
    tree.file("Leads/Lead 1.zqp", "old 1");
    Library library(tree);
    // The first argument holds full paths, one per line, and the last newline may be missing. The
    // final argument is true to copy and false to move.
    library.list->copyPresets((tree.path("Lead.zqp") + "\n").c_str(), library.folder("Leads"), true);
    BOOST_TEST(tree.read("Leads/Lead 2.zqp") == "new");
    BOOST_TEST(tree.read("Leads/Lead.zqp") == "old");
    BOOST_TEST(tree.read("Leads/Lead 1.zqp") == "old 1");
    BOOST_TEST(tree.exists("Lead.zqp"));
}

BOOST_AUTO_TEST_CASE(copiedFavourite_isAFavourite_andTheSourceIsUntagged)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    tree.folder("Keep");
    tree.file("Favourites.db.txt", "/Pads/\nWarm.zqp\n");
    {
        Library library(tree);
        // A favourite tag follows the new file even when the source stays on disk, so there is
        // still one entry afterwards, now under "/Keep/".
        library.list->copyPresets(tree.path("Pads/Warm.zqp").c_str(), library.folder("Keep"), true);
        BOOST_TEST(tree.exists("Pads/Warm.zqp"));
        BOOST_TEST(tree.exists("Keep/Warm.zqp"));
        PresetTagger* favourites = library.list->getFavouritesTagger();
        BOOST_TEST(favourites->hasEntry("/Keep/", "Warm.zqp"));
        BOOST_TEST(!favourites->hasEntry("/Pads/", "Warm.zqp"));
    }
    BOOST_TEST(tree.read("Favourites.db.txt") == "/Keep/\nWarm.zqp\n");
}

BOOST_AUTO_TEST_CASE(movedJunk_takesItsTagAndNewNameAlong)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp", "moved");
    tree.file("Keep/Warm.zqp", "stays");
    tree.file("Junk.db.txt", "/Pads/\nWarm.zqp\n");
    Library library(tree);
    // The line ends in "\r\n" to show that the carriage return is not taken as part of the path.
    library.list->copyPresets((tree.path("Pads/Warm.zqp") + "\r\n").c_str(), library.folder("Keep"), false);
    BOOST_TEST(!tree.exists("Pads/Warm.zqp"));
    BOOST_TEST(tree.read("Keep/Warm 1.zqp") == "moved");
    BOOST_TEST(tree.read("Keep/Warm.zqp") == "stays");
    PresetTagger* junk = library.list->getJunkTagger();
    // The name was taken, so the file arrived as "Warm 1.zqp" and the tag must use that name. The
    // preset already called Warm.zqp must not inherit it.
    BOOST_TEST(junk->hasEntry("/Keep/", "Warm 1.zqp"));
    BOOST_TEST(!junk->hasEntry("/Keep/", "Warm.zqp"));
    BOOST_TEST(!junk->hasEntry("/Pads/", "Warm.zqp"));
}

BOOST_AUTO_TEST_CASE(moveWithinTheSameFolder_doesNothing)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    Library library(tree);
    TraceCapture trace;
    library.list->copyPresets(tree.path("Pads/Warm.zqp").c_str(), library.folder("Pads"), false);
    BOOST_TEST(trace.contains("copying '" + tree.path("Pads/Warm.zqp") + "'"));
    BOOST_TEST(trace.contains("copy within same folder, nothing to do here..."));
    // Without the same-folder check the preset would collide with itself and be renamed to the
    // next free number.
    BOOST_TEST(!tree.exists("Pads/Warm 1.zqp"));
    BOOST_TEST(tree.exists("Pads/Warm.zqp"));
}

BOOST_AUTO_TEST_CASE(filesFromOuterSpace_areCopied_alsoTheFollowingOnes)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    tree.folder("Keep");
    // The file lies beside the library folder, not in it. It comes first in the list so that its
    // effect on the path after it can be seen.
    const std::string outside = (tree.top / "Stray.zqp").string();
    std::ofstream(outside) << "stray";
    Library library(tree);
    TraceCapture trace;
    library.list->copyPresets((outside + "\n" + tree.path("Pads/Warm.zqp") + "\n").c_str(), library.folder("Keep"), false);
    BOOST_TEST(trace.contains("file comes from outer space - we duplicate anyway!"));
    BOOST_TEST(PresetTest::fs::exists(outside));
    BOOST_TEST(tree.read("Keep/Stray.zqp") == "stray");
    // The move became a copy for the rest of the call.
    BOOST_TEST(tree.exists("Pads/Warm.zqp"));
    BOOST_TEST(tree.exists("Keep/Warm.zqp"));
}

BOOST_AUTO_TEST_CASE(copyIntoAFolderWithoutDirectory_isRefused)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp");
    Library library(tree);
    PresetFolder nowhere(nullptr, 1, "Nowhere");
    TraceCapture trace;
    library.list->copyPresets(tree.path("Pads/Warm.zqp").c_str(), &nowhere, true);
    BOOST_TEST(trace.contains("couldn't copy files into non-existing directory!"));
    // The target is checked before any path is handled, so not even the first "copying" message
    // appears.
    BOOST_TEST(!trace.contains("copying"));
}

namespace
{
struct FailedTransferRow
{
    bool copy;
    const char* message;
};
std::ostream& operator<<(std::ostream& out, const FailedTransferRow& row)
{
    return out << (row.copy ? "copy" : "move");
}
const FailedTransferRow kFailedTransfers[] = {{true, "CopyFile says 2"}, {false, "MoveFileEx says 2"}};
} // namespace

// The target folder vanished from the disk after the scan: the transfer fails, and the
// tags stay with the source.
BOOST_DATA_TEST_CASE(failedTransfer_keepsTheTagsWhereTheyWere, boost::unit_test::data::make(kFailedTransfers), row)
{
    LibraryTree tree;
    tree.file("Pads/Warm.zqp", "warm");
    tree.folder("Gone");
    tree.file("Favourites.db.txt", "/Pads/\nWarm.zqp\n");
    {
        Library library(tree);
        // The directory goes after the scan, so the chain still has a folder "Gone" to pass as
        // target and only the transfer itself can fail.
        PresetTest::fs::remove(tree.root / "Gone");
        TraceCapture trace;
        library.list->copyPresets(tree.path("Pads/Warm.zqp").c_str(), library.folder("Gone"), row.copy);
        BOOST_TEST(trace.contains(row.message));
        PresetTagger* favourites = library.list->getFavouritesTagger();
        BOOST_TEST(favourites->hasEntry("/Pads/", "Warm.zqp"));
        BOOST_TEST(!favourites->hasEntry("/Gone/", "Warm.zqp"));
        // A failed transfer must not count as a change, or the tag file would be rewritten for
        // nothing.
        BOOST_TEST(!favourites->isDirty());
        BOOST_TEST(tree.read("Pads/Warm.zqp") == "warm");
    }
    BOOST_TEST(tree.read("Favourites.db.txt") == "/Pads/\nWarm.zqp\n");
}

BOOST_AUTO_TEST_CASE(failedCopyOfAMissingFile_keepsItsTag)
{
    LibraryTree tree;
    tree.folder("Pads");
    tree.folder("Keep");
    // The tag file names a preset that is not on disk. The failed copy must neither drop this
    // entry nor add one for the target.
    tree.file("Junk.db.txt", "/Pads/\nGhost.zqp\n");
    Library library(tree);
    TraceCapture trace;
    library.list->copyPresets(tree.path("Pads/Ghost.zqp").c_str(), library.folder("Keep"), true);
    BOOST_TEST(trace.contains("CopyFile says 2"));
    BOOST_TEST(library.list->getJunkTagger()->hasEntry("/Pads/", "Ghost.zqp"));
    BOOST_TEST(!library.list->getJunkTagger()->hasEntry("/Keep/", "Ghost.zqp"));
    BOOST_TEST(!tree.exists("Keep/Ghost.zqp"));
}

BOOST_AUTO_TEST_SUITE_END()
