// Preset folders: name filters, scans, keys from paths and folder names.
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "LoopLinks.h"
#include "PresetTestTree.h"
#include "QZ_File.h"
#include "QZ_PlatformFolderWalk.h"
#include "ScopedUnreadable.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using PresetTest::LibraryTree;
using TestSupport::TraceCapture;

// Checks how a library on disk becomes a chain of folders, and how each folder lists its presets.
// The chain is flat: a folder is followed by its subfolders, and only the depth stored in each
// folder tells the nesting, so lookups by path, keys and visible counts all depend on order and
// depth being right. Tests of scanning use a LibraryTree with real files and links, while tests of
// the chain and of items build their objects by hand on paths that need not exist. The link tests
// compare the whole chain and all presets with expected lists, so a folder listed twice fails as
// surely as a missing one.
BOOST_AUTO_TEST_SUITE(preset_folder)

namespace
{
struct FilterRow
{
    // Passed to GetFilterFunc, which picks the filter. scanPresets takes the same numbers.
    int selector;
    const char* name;
    bool isFolder;
    bool accepted;
};
// A slash after the name marks the folder rows, which would otherwise print like files of the same
// name.
std::ostream& operator<<(std::ostream& out, const FilterRow& row)
{
    return out << row.selector << " " << row.name << (row.isFolder ? "/" : "");
}
// Selector 2 accepts zqp but refuses fxp and nksf, and 4 accepts tun but refuses zqp. Only the end
// of the name counts, so "Lead.zqp.bak" is refused, and upper case makes no difference. Folders
// with a fitting name are there because the name test alone would let them through.
const FilterRow kFilterRows[] = {
    {0, "Bass.FXP", false, true},     {1, "Bass.FXP", false, true},     {0, "Lead.zqp", false, true},
    {0, "Pad.vstpreset", false, true}, {0, "Pad.aupreset", false, true}, {1, "Keys.NKSF", false, true},
    {0, "x.zqp", true, false},        {1, "x.zqp", true, false},        {2, "x.zqp", true, false},
    {0, "notes.txt", false, false},   {2, "Lead.ZQP", false, true},     {2, "Bass.fxp", false, false},
    {2, "Keys.nksf", false, false},   {4, "Just.TUN", false, true},     {4, "Lead.zqp", false, false},
    {4, "scales.tun", true, false},   {1, "Lead.zqp.bak", false, false},
};

// Nothing is created on disk: the filters get only the name and the kind of object to judge by.
// The caller owns the result.
QZ_FileObject* entryNamed(const char* name, bool isFolder)
{
    const QZ_String path((std::string("/tmp/lib/") + name).c_str());
    if (isFolder)
        return new QZ_Directory(path);
    return new QZ_File(path);
}
} // namespace

BOOST_DATA_TEST_CASE(filters_testTheNameEndIgnoringCase_andRefuseFolders, boost::unit_test::data::make(kFilterRows), row)
{
    const QZ_DirectoryIterator::FilterFunc filter = GetFilterFunc(row.selector);
    BOOST_REQUIRE(filter != nullptr);
    std::unique_ptr<QZ_FileObject> entry(entryNamed(row.name, row.isFolder));
    BOOST_TEST(filter(entry.get()) == row.accepted);
}

BOOST_AUTO_TEST_CASE(unexpectedSelector_isTraced_andTheScanListsEveryEntry)
{
    LibraryTree tree;
    tree.file("Bass.zqp");
    tree.file("notes.txt");
    tree.folder("Pads");
    TraceCapture trace;
    BOOST_TEST(GetFilterFunc(3) == nullptr);
    BOOST_TEST(trace.contains("ALERT: QZ_DirectoryIterator::FilterFunc GetFilterFunc called with unexpected selector 3"));
    PresetFolder folder(tree.directory(), 0, nullptr);
    // A null filter means no filtering at all, so the preset, the text file and the subfolder are
    // all listed: 3 entries.
    folder.scanPresets(3);
    BOOST_REQUIRE(folder.getItems() != nullptr);
    BOOST_TEST(folder.getItems()->count(true) == 3);
}

BOOST_AUTO_TEST_CASE(scanPresets_keepsAcceptedFiles_withNameAndExtension)
{
    LibraryTree tree;
    tree.file("Bass.FXP");
    tree.file("Lead.zqp");
    tree.file("readme.txt");
    // A folder named like a preset, which must not show up in the list.
    tree.folder("x.zqp");
    PresetFolder folder(tree.directory(), 0, nullptr);
    folder.scanPresets(1);
    std::vector<std::string> names;
    for (PresetListItem* item = folder.getItems(); item; item = item->getNext(true))
    {
        BOOST_TEST(item->getFolder() == &folder);
        names.push_back(std::string(item->getName()) + "|" + item->getExtension());
    }
    // The names are sorted so that the test does not depend on the order in which the entries are
    // listed.
    std::sort(names.begin(), names.end());
    BOOST_TEST(names == (std::vector<std::string>{"Bass|FXP", "Lead|zqp"}), boost::test_tools::per_element());
    // A second scan replaces the list.
    tree.file("Pad.zqp");
    // Selector 2 leaves Lead.zqp and Pad.zqp, so the count is 2. If the scan added to the old list
    // instead of replacing it, the count would be 4.
    folder.scanPresets(2);
    BOOST_TEST(folder.getItems()->count(true) == 2);
}

namespace
{
struct KeyRow
{
    const char* relative;
    // Must match how deep the folder lies below the library, since the key is cut from the path by
    // this number.
    int depth;
    const char* key;
};
std::ostream& operator<<(std::ostream& out, const KeyRow& row)
{
    return out << row.relative << " depth " << row.depth;
}
// The key starts at the separator that is depth + 1 from the end of the path. For
// ".../Presets/Pads/Soft/" and depth 2 that is the third from the end, which gives "/Pads/Soft/";
// for depth 0 only the final "/" is left.
const KeyRow kKeyRows[] = {
    {"", 0, "/"},
    {"Pads", 1, "/Pads/"},
    {"Pads/Soft", 2, "/Pads/Soft/"},
    {"Pads/Soft/Warm", 3, "/Pads/Soft/Warm/"},
};
} // namespace

BOOST_DATA_TEST_CASE(key_isThePathTailFromDepthSeparatorsUp, boost::unit_test::data::make(kKeyRows), row)
{
    LibraryTree tree;
    tree.folder(row.relative);
    PresetFolder folder(tree.directory(row.relative), row.depth, nullptr);
    BOOST_TEST(folder.getKey() == std::string(row.key));
    // The rows below the root pass their path without a final slash. The folder has to add it,
    // because counting the separators of the key relies on it.
    BOOST_TEST(std::string(folder.getPath()).back() == '/');
    BOOST_TEST(folder.isCollapsed() == (row.depth > 0));
}

BOOST_AUTO_TEST_CASE(folderNames_areTheGivenOne_orTheDirectorysCutTo63)
{
    const std::string longName(80, 'n');
    PresetFolder own(new QZ_Directory(QZ_String(("/tmp/lib/" + longName + "/").c_str())), 1, nullptr);
    // The name comes from the last part of the path and is cut from 80 to 63 characters. Longer
    // directory names that agree in their first 63 characters therefore get the same folder name.
    BOOST_TEST(own.getName() == longName.substr(0, 63));
    PresetFolder given(new QZ_Directory(QZ_String("/tmp/lib/Pads/")), 1, "Favourite Pads");
    BOOST_TEST(given.getName() == std::string("Favourite Pads"));
}

BOOST_AUTO_TEST_CASE(folderWithoutDirectory_tracesWhenDeleted)
{
    TraceCapture trace;
    {
        // A folder may have no directory; its key is then a single backslash. The block ends its
        // life before the trace is read, because the message comes from the deletion.
        PresetFolder folder(nullptr, 1, "Nowhere");
        BOOST_TEST(folder.getKey() == std::string("\\"));
    }
    BOOST_TEST(trace.contains("deleting invalid File Object"));
}

BOOST_AUTO_TEST_CASE(scanSubfolders_isDepthFirst_andStopsBelowDepth7)
{
    LibraryTree tree;
    std::string deep;
    // Nine nested levels, two more than the scan follows, so that L8 and L9 must be missing.
    for (int level = 1; level <= 9; ++level)
        deep += "L" + std::to_string(level) + "/";
    tree.folder(deep);
    tree.folder("A/A1/A1x");
    tree.folder("B");
    // A file among the folders, which must not become a folder of the chain.
    tree.file("A/preset.zqp");
    std::unique_ptr<PresetFolder> root(tree.scan());

    int deepest = 0;
    int count = 0;
    for (PresetFolder* f = root.get(); f; f = f->getNext())
    {
        ++count;
        deepest = std::max(deepest, f->getDepth());
        // Every folder is directly followed by its subfolders.
        if (f->getNext() && f->getNext()->getDepth() > f->getDepth())
        {
            // Going down the chain, the depth may rise by one at most, and the deeper folder must
            // lie inside the one before it. The path ends in a slash, so "A/" cannot be taken for
            // the start of a sibling such as "AB/".
            BOOST_TEST(f->getNext()->getDepth() == f->getDepth() + 1);
            BOOST_TEST(std::string(f->getNext()->getPath()).rfind(f->getPath(), 0) == 0);
        }
        // One side searches from the root and the other reads the stored back link. Both must
        // agree for each folder, and both are null for the root.
        BOOST_TEST(PresetFolder::getPrevious(root.get(), f) == f->getPreviousFolder());
    }
    BOOST_TEST(deepest == 7);
    // The root, L1 to L7, the three folders A, A1 and A1x, and B: 12 in all.
    BOOST_TEST(count == 1 + 7 + 3 + 1);
    BOOST_REQUIRE(root->findByName("L7"));
    BOOST_TEST(root->findByName("L7")->getKey() == std::string("/L1/L2/L3/L4/L5/L6/L7/"));
    BOOST_TEST(root->findByName("L8") == nullptr);
    BOOST_TEST(PresetFolder::getLast(root.get())->getNext() == nullptr);
}

namespace
{
// The chain as "depth name" lines, and every preset of it by folder key.
std::vector<std::string> chainOf(PresetFolder* root)
{
    std::vector<std::string> lines;
    for (PresetFolder* f = root; f; f = f->getNext())
        lines.push_back(std::to_string(f->getDepth()) + " " + f->getName());
    return lines;
}
std::multimap<std::string, std::string> presetsOf(PresetFolder* root)
{
    // A multimap keeps equal pairs, so a preset that is listed twice under one key makes the
    // comparison fail; a set would hide it.
    std::multimap<std::string, std::string> presets;
    for (PresetFolder* f = root; f; f = f->getNext())
    {
        // This scan replaces the items of each folder, so item pointers taken earlier must not be
        // used after the call.
        f->scanPresets(0);
        for (PresetListItem* item = f->getItems(); item; item = item->getNext(true))
            presets.emplace(f->getKey(), item->getName());
    }
    return presets;
}
} // namespace

// Links into the library itself, to a sibling and to the folder above: each real folder comes
// once, in its own place, and so does each preset.
BOOST_AUTO_TEST_CASE(scanSubfolders_listsEveryRealFolderOnce_throughLinksThatLoop)
{
    LibraryTree tree;
    for (const char* file : {"Root.zqp", "A/a.zqp", "A/A1/a1.zqp", "B/b.zqp", "B/B1/b1.zqp"})
        tree.file(file);
    LoopLinks::make(tree.root, "A", "B");
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<PresetFolder> root(tree.scan());
    const std::multimap<std::string, std::string> presets = presetsOf(root.get());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // "Up" is the library's parent, a real folder outside it; what it holds is the library.
    const std::vector<std::string> folders = {"0 Presets", "1 A", "2 A1", "1 B", "2 B1", "1 Up"};
    BOOST_TEST(chainOf(root.get()) == folders, boost::test_tools::per_element());
    const std::multimap<std::string, std::string> expected = {
        {"/", "Root"}, {"/A/", "a"}, {"/A/A1/", "a1"}, {"/B/", "b"}, {"/B/B1/", "b1"}};
    BOOST_TEST((presets == expected));
    // The limit is generous and is there to catch a walk that goes round the links many times
    // before it ends.
    BOOST_TEST(seconds < 5.0);
}

BOOST_AUTO_TEST_CASE(aLinkOutOfTheLibrary_isListed_onceWhateverLeadsThere)
{
    LibraryTree tree;
    tree.file("A/a.zqp");
    tree.file("../Shared/Strings/s.zqp");
    // A relative link target counts from the folder that holds the link. From Presets, "../Shared"
    // is the Shared folder beside the library; the link in A needs one more "..".
    std::filesystem::create_directory_symlink("../Shared", tree.root / "Linked");
    std::filesystem::create_directory_symlink("../../Shared/Strings", tree.root / "A" / "Strings");
    std::filesystem::create_directory_symlink("../Shared", tree.root / "Twin");
    std::unique_ptr<PresetFolder> root(tree.scan());
    // The walk goes through A first, so Strings is listed there and not again below Linked. Twin
    // leads to the same folder as Linked and comes later, so it is left out completely.
    const std::vector<std::string> folders = {"0 Presets", "1 A", "2 Strings", "1 Linked"};
    BOOST_TEST(chainOf(root.get()) == folders, boost::test_tools::per_element());
    // The key follows the way through the library, "/A/Strings/", and not the real place of the
    // folder.
    BOOST_TEST(presetsOf(root.get()).count("/A/Strings/") == 1u);
}

// A link to a system folder, however it is spelt or reached, brings in nothing: the library
// lists its own folders and presets, as fast as without it.
struct SystemLinkRow
{
    const char* target;
    bool throughALinkOutside; // Presets/System -> ../Hop, Hop -> target
};
std::ostream& operator<<(std::ostream& out, const SystemLinkRow& row)
{
    return out << row.target << (row.throughALinkOutside ? " through a link outside" : "");
}
// The first four targets are spellings of the root folder, whose parent is the root itself.
// Comparing the link text alone would miss some of them, and the rows with true hide the target
// behind a second link.
const SystemLinkRow kSystemLinkRows[] = {
    {"/", false},     {"/./", false},       {"//", false},    {"/../", false},       {"/", true},
    {"/proc", false}, {"/proc/self", false}, {"/sys/", false}, {"/sys/class", false}, {"/dev", false},
    {"/dev/", true},
};

BOOST_DATA_TEST_CASE(aLinkToASystemFolder_bringsInNothing_andTheLibraryListsWhole,
                     boost::unit_test::data::make(kSystemLinkRows), row)
{
    LibraryTree tree;
    for (const char* file : {"Root.zqp", "A/a.zqp", "A/A1/a1.zqp", "Z/z.zqp"})
        tree.file(file);
    if (row.throughALinkOutside)
    {
        // Hop lies beside the library, so the scan can reach it only through the System link.
        std::filesystem::create_directory_symlink(row.target, tree.top / "Hop");
        std::filesystem::create_directory_symlink("../Hop", tree.root / "System");
    }
    else
        std::filesystem::create_directory_symlink(row.target, tree.root / "System");
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<PresetFolder> root(tree.scan());
    const std::multimap<std::string, std::string> presets = presetsOf(root.get());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BOOST_TEST_MESSAGE("scan with a link to " << row << ": " << seconds << " s");

    // The link does not even get an empty entry. Z sorts after System, so its presence shows that
    // the walk goes on past the refused link.
    const std::vector<std::string> folders = {"0 Presets", "1 A", "2 A1", "1 Z"};
    BOOST_TEST(chainOf(root.get()) == folders, boost::test_tools::per_element());
    const std::multimap<std::string, std::string> expected = {
        {"/", "Root"}, {"/A/", "a"}, {"/A/A1/", "a1"}, {"/Z/", "z"}};
    BOOST_TEST((presets == expected));
    // Walking the system folder and throwing the result away would give the right lists too; the
    // time limit is what rules that out.
    BOOST_TEST(seconds < 1.0);
}

// A library of thousands of folders that another program keeps, linked in: every folder and
// preset of it is listed, and the trace says nothing of a limit.
BOOST_AUTO_TEST_CASE(aLargeLibraryLinkedFromOutside_listsEveryFolderAndPreset)
{
    LibraryTree tree;
    tree.file("Own/own.zqp");
    constexpr int kBanks = 40;
    constexpr int kSounds = 60;
    for (int bank = 0; bank < kBanks; ++bank)
        for (int sound = 0; sound < kSounds; ++sound)
            tree.file("../Library/Bank " + std::to_string(bank) + "/Sound " + std::to_string(sound) + "/p.zqp");
    std::filesystem::create_directory_symlink("../Library", tree.root / "Library");
    TraceCapture trace;
    std::unique_ptr<PresetFolder> root(tree.scan());
    const std::multimap<std::string, std::string> presets = presetsOf(root.get());
    // The root, Own and Library, then 40 banks and 40 * 60 = 2400 sounds: 2443 folders, and 2401
    // presets with the one in Own.
    BOOST_TEST(chainOf(root.get()).size() == std::size_t(1 + 1 + 1 + kBanks + kBanks * kSounds));
    BOOST_TEST(presets.size() == std::size_t(1 + kBanks * kSounds));
    BOOST_TEST(presets.count("/Library/Bank 39/Sound 59/") == 1u);
    // The linked folders must stay below the limit tested in the next case. If that limit is
    // lowered, the counts here have to follow.
    BOOST_TEST(!trace.contains("folders outside it"));
}

// Links out of the library to more folders than a walk takes: the links bring in exactly that
// many, the library's own folders are listed whole, before and after them, and the trace says
// so in one line naming the library.
BOOST_AUTO_TEST_CASE(linksOutOfTheLibrary_bringInAtMostTheLimit_andSaySoInOneLine)
{
    LibraryTree tree;
    tree.file("A/a.zqp");
    tree.file("Z/z.zqp");
    const int limit = QZ_Platform::FolderWalk::kMaxFoldersOutOfTree;
    const int perFolder = 100;
    const std::filesystem::path disk = tree.top / "Disk";
    std::filesystem::create_directory(disk);
    // The loop runs once more than limit / perFolder, so the inner folders alone exceed the limit
    // whatever its value. For a limit of 250 it would run 3 times and make 300 of them.
    for (int outer = 0; outer <= limit / perFolder; ++outer)
    {
        const std::filesystem::path folder = disk / ("D" + std::to_string(outer));
        std::filesystem::create_directory(folder);
        for (int inner = 0; inner < perFolder; ++inner)
            std::filesystem::create_directory(folder / ("F" + std::to_string(inner)));
    }
    tree.folder("../More/M");
    std::filesystem::create_directory_symlink("../Disk", tree.root / "B Disk");
    std::filesystem::create_directory_symlink("../More", tree.root / "C More");
    TraceCapture trace;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<PresetFolder> root(tree.scan());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BOOST_TEST_MESSAGE("scan up to the limit: " << seconds << " s");
    // The root, A and Z, plus exactly the limit. The "B Disk" folder itself is one of those that
    // count against it.
    BOOST_TEST(chainOf(root.get()).size() == std::size_t(1 + 2 + limit));
    // "B Disk" comes first and uses up the limit, so the second link gets no entry at all.
    BOOST_TEST(root->findByName("C More") == nullptr);
    // Z comes after both links in the chain, which shows that reaching the limit stops only what
    // the links bring in.
    PresetFolder* own = root->findByName("Z");
    BOOST_REQUIRE(own);
    BOOST_TEST(own->getDepth() == 1);
    own->scanPresets(0);
    BOOST_TEST((own->getItems() && own->getItems()->count(true) == 1));
    const std::string line = "links in " + tree.root.string() + "/ lead to more than " + std::to_string(limit) +
                             " folders outside it: the first " + std::to_string(limit) +
                             " are listed, the others left out";
    BOOST_TEST(PresetTest::countOf(trace.text(), line) == 1);
    // The first count finds the full line; this one makes sure that no differently worded line
    // about the same limit was traced, for example one for the second link.
    BOOST_TEST(PresetTest::countOf(trace.text(), "folders outside it") == 1);
}

// A folder without read permission shows no presets and says why, once.
BOOST_AUTO_TEST_CASE(aFolderThatCannotBeRead_isTracedOnceWithItsReason)
{
    LibraryTree tree;
    tree.file("Locked/hidden.zqp");
    tree.file("Open/seen.zqp");
    ScopedUnreadable locked(tree.path("Locked"));
    // Where the folder cannot be made unreadable there is nothing to check, so the test ends with
    // a message instead of a failure.
    if (!locked.ok())
    {
        BOOST_TEST_MESSAGE("skipped: " << locked.reason());
        return;
    }
    TraceCapture trace;
    std::unique_ptr<PresetFolder> root(tree.scan());
    PresetFolder* folder = root->findByName("Locked");
    BOOST_REQUIRE(folder);
    // Looking for subfolders has to open the folder as well, so the scan of the tree already
    // traces the reason once.
    BOOST_TEST(PresetTest::countOf(trace.text(), "cannot list folder " + tree.path("Locked") + "/: Permission denied") == 1);
    // Cleared so that the next count covers scanPresets alone; otherwise the line from the tree
    // scan would make it 2.
    trace.clear();
    folder->scanPresets(0);
    BOOST_TEST(folder->getItems() == nullptr);
    BOOST_TEST(PresetTest::countOf(trace.text(), "cannot list folder " + tree.path("Locked") + "/: Permission denied") == 1);
    root->findByName("Open")->scanPresets(0);
    BOOST_TEST(root->findByName("Open")->getItems() != nullptr);
}

// Appending goes to the end of the chain, also after folders were appended through another one.
BOOST_AUTO_TEST_CASE(append_findsTheEnd_whereverTheChainGrew)
{
    std::unique_ptr<PresetFolder> root = std::make_unique<PresetFolder>(new QZ_Directory(QZ_String("/tmp/lib/Presets/")), 0, nullptr);
    auto* a = new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/a/")), 1, "A");
    auto* b = new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/b/")), 1, "B");
    auto* c = new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/c/")), 1, "C");
    root->append(a);
    // This append goes through a and not through the root. An end remembered by the root would now
    // be out of date, and appending c there would cut b out of the chain.
    a->append(b);
    BOOST_TEST(PresetFolder::getLast(root.get()) == b);
    root->append(c);
    BOOST_TEST(b->getNext() == c);
    BOOST_TEST(c->getPreviousFolder() == b);
    BOOST_TEST(PresetFolder::getLast(a) == c);
}

namespace
{
struct PathRow
{
    const char* path;
    // Null means that the path must not be found.
    const char* found; // folder name, or null
};
std::ostream& operator<<(std::ostream& out, const PathRow& row)
{
    return out << row.path;
}
// The first component has to be the root's name, and each further one must name a folder one level
// deeper. "Presets/Soft" fails because Soft is not at depth 1, and a final or doubled slash fails
// because it makes an empty component.
const PathRow kPathRows[] = {
    {"Presets", "Presets"},
    {"Presets/Pads", "Pads"},
    {"Presets/Pads/", nullptr},
    {"Presets/Pads/Soft", "Soft"},
    {"Presets/Leads/Soft", "Soft"},
    {"Presets/Leads", "Leads"},
    {"Presets//Pads", nullptr},
    {"Presets/Soft", nullptr},
    {"Presets/Pads/Hard", nullptr},
    {"Pads", nullptr},
    {"", nullptr},
    {"/Presets", nullptr},
};
} // namespace

BOOST_DATA_TEST_CASE(findByPath_walksOneComponentPerDepth, boost::unit_test::data::make(kPathRows), row)
{
    LibraryTree tree;
    tree.folder("Pads/Soft");
    tree.folder("Leads/Soft");
    std::unique_ptr<PresetFolder> root(tree.scan());
    PresetFolder* found = root->findByPath(row.path);
    if (!row.found)
    {
        BOOST_TEST(found == nullptr);
        return;
    }
    BOOST_REQUIRE(found != nullptr);
    BOOST_TEST(found->getName() == std::string(row.found));
    const std::string path = row.path;
    // Two folders are called Soft, so the name alone does not prove the right one was found. For
    // "Presets/Leads/Soft" the rest after "Presets" plus a slash is "/Leads/Soft/", which must be
    // the key.
    BOOST_TEST(std::string(found->getKey()) == path.substr(std::string("Presets").size()) + "/");
}

BOOST_AUTO_TEST_CASE(findByPath_readsOnly256Characters)
{
    const std::string longName(300, 'p');
    PresetFolder root(new QZ_Directory(QZ_String("/tmp/lib/Presets/")), 0, nullptr);
    // The folder gets the longest name a folder keeps, 63 characters, given directly so that the
    // directory name "p" is not used.
    root.append(new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/Presets/p/")), 1, longName.substr(0, 63).c_str()));
    BOOST_TEST(root.findByPath(("Presets/" + longName.substr(0, 63)).c_str()) != nullptr);
    // The path has 8 + 300 = 308 characters, more than is read. It must give null and must not
    // match the folder whose 63 letters it begins with.
    BOOST_TEST(root.findByPath(("Presets/" + longName).c_str()) == nullptr);
}

namespace
{
// root(0) A(1) A1(2) A2(2) B(1) B1(2) B1a(3) C(1), built by hand.
std::unique_ptr<PresetFolder> handChain()
{
    // The order is that of a depth-first scan, with each folder directly after its parent or after
    // its parent's earlier descendants. Depth and order alone make the tree here, as all folders
    // share one dummy path.
    const std::pair<const char*, int> layout[] = {{"A", 1}, {"A1", 2}, {"A2", 2}, {"B", 1},
                                                  {"B1", 2}, {"B1a", 3}, {"C", 1}};
    std::unique_ptr<PresetFolder> root(new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/Presets/")), 0, nullptr));
    for (const auto& [name, depth] : layout)
        root->append(new PresetFolder(new QZ_Directory(QZ_String("/tmp/lib/x/")), depth, name));
    return root;
}
} // namespace

BOOST_AUTO_TEST_CASE(countVisible_skipsOnlyDescendantsOfCollapsedFolders)
{
    std::unique_ptr<PresetFolder> root = handChain();
    BOOST_TEST(PresetFolder::countVisible(root.get(), true) == 8);
    // Folders start collapsed below the root: root, A, B, C.
    BOOST_TEST(PresetFolder::countVisible(root.get(), false) == 4);
    // B1 appears but is itself still collapsed, so B1a stays hidden: root, A, B, B1 and C make 5.
    root->findByName("B")->setCollapsed(false);
    BOOST_TEST(PresetFolder::countVisible(root.get(), false) == 5); // B1 shows, B1a not
    root->findByName("B1")->setCollapsed(false);
    BOOST_TEST(PresetFolder::countVisible(root.get(), false) == 6);
    root->setCollapsed(true);
    // A collapsed root hides everything below it, although B and B1 are still expanded.
    BOOST_TEST(PresetFolder::countVisible(root.get(), false) == 1);
}

BOOST_AUTO_TEST_CASE(chainNeighbours_andPrint)
{
    std::unique_ptr<PresetFolder> root = handChain();
    PresetFolder* a1 = root->findByName("A1");
    BOOST_TEST(PresetFolder::getPrevious(root.get(), a1) == root->findByName("A"));
    BOOST_TEST(PresetFolder::getPrevious(root.get(), root.get()) == nullptr);
    PresetFolder stranger(new QZ_Directory(QZ_String("/tmp/x/")), 1, "X");
    // A folder that is not in the chain gives null, not the last folder that the search passed.
    BOOST_TEST(PresetFolder::getPrevious(root.get(), &stranger) == nullptr);
    BOOST_TEST(PresetFolder::getLast(root.get()) == root->findByName("C"));
    BOOST_TEST(root->findByName("C")->getPreviousFolder() == root->findByName("B1a"));
    TraceCapture trace;
    root->print();
    BOOST_TEST(trace.contains("0 - Presets"));
    BOOST_TEST(trace.contains("3 - B1a"));
}

// --- items -------------------------------------------------------------------------------

namespace
{
// Items a..e; the caller marks some junk.
std::unique_ptr<PresetListItem> itemList(std::vector<PresetListItem*>& items)
{
    const char* const names[] = {"a.zqp", "b.zqp", "c.zqp", "d.zqp", "e.zqp"};
    for (const char* name : names)
    {
        // The items have no folder, which is enough for linking, counting and tagging flags. The
        // vector only gives the tests direct access by index; the head is owned by the returned
        // pointer.
        items.push_back(new PresetListItem(new QZ_File(QZ_String((std::string("/tmp/lib/") + name).c_str())), nullptr));
        // Links the item before the new one to it, so with two items items[0] gets items[1] as its
        // next.
        if (items.size() > 1)
            items[items.size() - 2]->setNext(items.back());
    }
    return std::unique_ptr<PresetListItem>(items.front());
}
} // namespace

BOOST_AUTO_TEST_CASE(junkItems_areSkippedUnlessIncluded)
{
    std::vector<PresetListItem*> items;
    std::unique_ptr<PresetListItem> head = itemList(items);
    // With b and e as junk, a, c and d are left. The pair covers junk in the middle, which has to
    // be stepped over, and junk at the end, after which nothing follows.
    items[1]->setJunk(true);
    items[4]->setJunk(true);
    BOOST_TEST(head->count(true) == 5);
    BOOST_TEST(head->count(false) == 3);
    BOOST_TEST(items[0]->getNext(false) == items[2]);
    BOOST_TEST(items[0]->getNext(true) == items[1]);
    BOOST_TEST(items[3]->getNext(false) == nullptr);
    BOOST_TEST(PresetListItem::getPrevious(head.get(), items[2], false) == items[0]);
    BOOST_TEST(PresetListItem::getPrevious(head.get(), items[2], true) == items[1]);
    BOOST_TEST(PresetListItem::getPrevious(head.get(), head.get(), true) == nullptr);
    BOOST_TEST(PresetListItem::getLast(head.get()) == items[4]);

    // The second argument says whether junk is included, so b stays unselected here.
    head->selectAll(true, false);
    BOOST_TEST(!items[1]->isSelected());
    BOOST_TEST(items[3]->isSelected());
    int calls = 0;
    auto counter = [](PresetListItem*, void* argument, void*) { ++*static_cast<int*>(argument); };
    // The last argument of forEach has the opposite sense to that of count and getNext: true
    // leaves the junk out. That gives 3 calls here and 5 on the next line, 8 together.
    BOOST_TEST(head->forEach(counter, &calls, nullptr, true) == 3);
    BOOST_TEST(head->forEach(counter, &calls, nullptr, false) == 5);
    BOOST_TEST(calls == 8);
    head->selectAll(true, true);
    // Marking an item as junk clears its selection, but a junk item can be selected again
    // afterwards.
    BOOST_TEST(items[1]->isSelected());
}

BOOST_AUTO_TEST_CASE(tagFlags_holdAtMostOneTag)
{
    PresetListItem item(new QZ_File(QZ_String("/tmp/lib/Lead.zqp")), nullptr);
    BOOST_TEST(item.getName() == std::string("Lead"));
    BOOST_TEST(item.getExtension() == std::string("zqp"));
    item.setSelected(1);
    item.setFavourite(true);
    BOOST_TEST(item.isFavourite());
    // Setting one tag removes the other, in both directions, and junk also drops the selection.
    // Clearing the favourite at the end must not bring the earlier junk tag back.
    item.setJunk(true);
    BOOST_TEST(item.isJunk());
    BOOST_TEST(!item.isFavourite());
    BOOST_TEST(!item.isSelected());
    item.setFavourite(true);
    BOOST_TEST(!item.isJunk());
    item.setFavourite(false);
    BOOST_TEST(item.getTagFlags() == 0);
}

BOOST_AUTO_TEST_SUITE_END()
