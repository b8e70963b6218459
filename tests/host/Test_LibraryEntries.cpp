// The plug-in library as a host and the system see it: its exports, the VST 3 factory and
// its class, and the bundle layout.
#include "AAX_HostStub.h"
#include "DescriptorCapture.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "Vst3PluginFactory.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <elf.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace vst3host;

namespace
{
std::string pluginLibrary()
{
    return ZQ_PLUGIN_LIBRARY;
}

// These names are looked up in the loaded library through the loader. The list further down,
// kTableEntries, is checked against the symbol table in the file itself, without loading anything.
const char* const kExports[] = {"GetPluginFactory", "ModuleEntry", "ModuleExit",     "InitDll",
                                "ExitDll",          "getPlugName", "getBuildNo",     "Function1",
                                "Function2",        "resolveShortcut", "UnitTestMain", "main"};
} // namespace

namespace
{
// The defined, default-visible function names of an ELF64 library's dynamic symbol table, read
// from the file as a loader reads it.
std::set<std::string> exportedFunctions(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory and everything below works on offsets into it. A path
    // that cannot be opened gives an empty buffer, which the size check stops.
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    BOOST_TEST_REQUIRE(file.size() >= sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    // The structures are copied out with memcpy because a char buffer promises no alignment for
    // them.
    std::memcpy(&header, file.data(), sizeof header);
    BOOST_TEST_REQUIRE(std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0);
    // The 32-bit ELF structures have other sizes and offsets, so reading on with the Elf64 types
    // would give nonsense.
    BOOST_TEST_REQUIRE(header.e_ident[EI_CLASS] == ELFCLASS64);
    // The section headers must lie inside the file before they are copied. With 30 sections of 64
    // bytes, 1920 bytes have to follow e_shoff.
    BOOST_TEST_REQUIRE(header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) <= file.size());
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& table : sections)
    {
        // For a dynamic symbol table, sh_link is the index of the section that holds its names. A
        // table whose link points past the last section is skipped.
        if (table.sh_type != SHT_DYNSYM || table.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        BOOST_TEST_REQUIRE(table.sh_offset + table.sh_size <= file.size());
        BOOST_TEST_REQUIRE(strings.sh_offset + strings.sh_size <= file.size());
        // The loop bound leaves out an incomplete record at the end. A table of 72 bytes holds
        // three symbols of 24 bytes, at 0, 24 and 48.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + table.sh_offset + at, sizeof symbol);
            // Skips what the library imports rather than defines, what is not a function, what is
            // not of default visibility, and names that would start outside the string table.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT || symbol.st_name >= strings.sh_size)
                continue;
            // Names in the string table end with a zero byte, which is where the string stops;
            // st_name is an offset into that table, not a length.
            names.insert(std::string(file.data() + strings.sh_offset + symbol.st_name));
        }
    }
    return names;
}

// Every entry a host or the system looks up by name, mangled where it is a member.
const char* const kTableEntries[] = {
    "InitDll", "ExitDll", "GetPluginFactory", "VSTPluginMain", "getPlugName", "getBuildNo", "Function1",
    "Function2", "resolveShortcut", "UnitTestMain", "main", "ACFRegisterPlugin", "ACFRegisterComponent",
    "ACFGetClassFactory", "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion",
    "_ZN17QZ_VST3_Processor11process4598ERN9Steinberg3Vst11ProcessDataE",
    "_ZN11QZ_VST_base20processReplacing4598EPPfS1_i"};
} // namespace

BOOST_AUTO_TEST_SUITE(library_entries)

BOOST_DATA_TEST_CASE(theDynamicSymbolTable_exportsEveryEntry, boost::unit_test::data::make(kTableEntries), name)
{
    // Being static, the set is built on the first row and shared by the others. If a requirement
    // inside the reader fails, the initialisation is left unfinished and the next row tries again.
    static const std::set<std::string> exported = exportedFunctions(pluginLibrary());
    BOOST_TEST(exported.count(name) == 1u, name << " is not exported");
}

// The AAX export layer describes the library's effects into the host's collection.
BOOST_AUTO_TEST_CASE(acfRegisterPlugin_describesTheEffectsIntoTheHostsCollection)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    using Register = AAX_Result (*)(void*, void**);
    // The lambda below has no captures, and it can still name a static local. The value is
    // assigned in a separate statement, so that a further run of this case would take the address
    // from its own freshly loaded module.
    static Register registerPlugin = nullptr;
    registerPlugin = reinterpret_cast<Register>(module.symbol("ACFRegisterPlugin"));
    BOOST_TEST_REQUIRE(registerPlugin != nullptr);
    AAX_HostStub host;
    BOOST_TEST(host.describe([](AAX_ICollection* collection) -> AAX_Result {
        void* definition = nullptr;
        const AAX_Result result = registerPlugin(collection, &definition);
        // The entry must hand the collection back through its second argument. Folding that into
        // the result lets the one comparison with kAAX_Success cover both.
        return definition == collection ? result : kAAX_Failed;
    }) == kAAX_Success);
    BOOST_TEST_REQUIRE(host.effects().size() == 1u);
    BOOST_TEST(host.effects()[0].name == "Zelquorin");
    // Starts as something other than null, so the last check proves that a refused call clears it.
    void* definition = &host;
    BOOST_TEST(registerPlugin(nullptr, &definition) == kAAX_NullObject);
    BOOST_TEST(definition == nullptr);
}

BOOST_DATA_TEST_CASE(library_exportsEntry, boost::unit_test::data::make(kExports), name)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    BOOST_TEST(module.symbol(name) != nullptr);
}

BOOST_AUTO_TEST_CASE(library_exportsProcessEntryNamedAfterBuildNumber)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    // The member entry's mangled name carries the number getBuildNo answers.
    BOOST_TEST(module.symbol("_ZN17QZ_VST3_Processor11process4598ERN9Steinberg3Vst11ProcessDataE") != nullptr);
    auto getBuildNo = reinterpret_cast<int (*)()>(module.symbol("getBuildNo"));
    // The build number stands in this check, in the mangled name above and in two names of
    // kTableEntries, so these change together. The mangled names also carry lengths: 11 counts the
    // letters of process4598, and a five-digit number would make it 12.
    BOOST_TEST(getBuildNo() == 4598);
}

struct PlugNameCase
{
    int index;
    const char* name; // null: none
};
// Index 0 is the one row with a name. The others, among them a negative index and one far too
// large, must be answered with null.
const PlugNameCase kPlugNames[] = {{0, "Zelquorin"}, {1, nullptr}, {31, nullptr},
                                   {32, nullptr},    {-1, nullptr}, {100000, nullptr}};
// Boost prints each sample of a data test, which needs this operator. It leaves the name out,
// since that may be null.
std::ostream& operator<<(std::ostream& out, const PlugNameCase& c)
{
    return out << c.index;
}

BOOST_DATA_TEST_CASE(getPlugName_answersOnlyFilledRows, boost::unit_test::data::make(kPlugNames), c)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    auto getPlugName = reinterpret_cast<const char* (*)(int)>(module.symbol("getPlugName"));
    const char* name = getPlugName(c.index);
    // A null answer is turned into "(null)" before it becomes a std::string, which cannot be built
    // from null; the case then fails with a readable text instead of crashing.
    if (c.name)
        BOOST_TEST(std::string(name ? name : "(null)") == c.name);
    else
        BOOST_TEST(name == nullptr);
}

BOOST_AUTO_TEST_CASE(function1_logsHelloWorld)
{
    // The variable is set before the library loads, so it is there for whatever the load reads.
    ScopedEnv trace("ZELQUORIN_TRACE", "1");
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    auto function1 = reinterpret_cast<void (*)()>(module.symbol("Function1"));
    // Descriptor 2 is the standard error stream. The capture begins after the load, so what the
    // load itself printed is not in the text searched below.
    DescriptorCapture err(2);
    function1();
    BOOST_TEST(err.text().find("HELLO WORLD!") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(moduleEntries_answerTrue)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    // These three are called without arguments and answer a bool. ModuleEntry is not among them:
    // on Linux, VST 3 passes it the library's handle.
    for (const char* name : {"InitDll", "ExitDll", "ModuleExit"})
        BOOST_TEST(reinterpret_cast<bool (*)()>(module.symbol(name))(), name);
}

BOOST_AUTO_TEST_CASE(resolveShortcut_ofAPlainFileIsEmptyAndSharesItsBuffer)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    auto resolve = reinterpret_cast<const char* (*)(const char16_t*)>(module.symbol("resolveShortcut"));
    const char* first = resolve(u"/");
    const char* second = resolve(u"/no/such/link");
    // Both calls answer the same address, so a result lasts until the next call and first now
    // reads as the second answer. A caller that wants to keep a text must copy it.
    BOOST_TEST(first == second);
    BOOST_TEST(std::string(second).empty());
}

BOOST_AUTO_TEST_CASE(factory_describesTheVendorAndItsOneInstrument)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const PFactoryInfo& info = module.getFactoryInfo();
    BOOST_TEST(std::string(info.vendor) == "zavo");
    BOOST_TEST(info.flags == PFactoryInfo::kUnicode);
    BOOST_REQUIRE(module.getClasses().size() == 1u);
    const ClassEntry& entry = module.getClasses()[0];
    BOOST_TEST(entry.category == "Audio Module Class");
    BOOST_TEST(entry.name == "Zelquorin");
    BOOST_TEST(entry.classFlags == 2u);
    BOOST_TEST(entry.subCategories == "Instrument|zavo");
    BOOST_TEST(entry.version == "1.2.1");
    BOOST_TEST(entry.sdkVersion == "VST 3.6.5");
    // The vendor is named in the factory's information and left empty in the class entry.
    BOOST_TEST(entry.vendor.empty());
    BOOST_TEST(entry.cardinality == 0x7FFFFFFF);
    // Non-COM byte order: every word most significant byte first.
    const unsigned char expected[16] = {0x7A, 0x51, 0xC0, 0xE3, 0x4B, 0x2F, 0x9D, 0x16,
                                        0x12, 0x34, 0x56, 0x78, 0x64, 0x69, 0x5A, 0x6F};
    // In COM byte order the first four bytes would be E3 C0 51 7A. Hosts find a plug-in again by
    // this id, so a change here would cut off projects that were saved with it.
    BOOST_TEST(std::memcmp(entry.cid.data, expected, 16) == 0);
}

BOOST_AUTO_TEST_CASE(factory_unicodeInfoMatchesTheClass)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    IPluginFactory3* factory3 = nullptr;
    BOOST_REQUIRE(module.getFactory()->queryInterface(IPluginFactory3::iid.data, reinterpret_cast<void**>(&factory3)) ==
                  kResultOk);
    PClassInfoW info{};
    BOOST_TEST(factory3->getClassInfoUnicode(0, &info) == kResultOk);
    BOOST_TEST(narrow(info.name) == "Zelquorin");
    BOOST_TEST(narrow(info.version) == "1.2.1");
    // There is one class, so index 1 is the first one out of range.
    BOOST_TEST(factory3->getClassInfoUnicode(1, &info) == kInvalidArgument);
    // Gives back the reference that queryInterface added.
    factory3->release();
}

// Hosts read the factory's 8-bit texts as UTF-8: the Unicode class information is the same
// letters, not one unit a byte.
BOOST_AUTO_TEST_CASE(factory_unicodeInfoDecodesTheUtf8OfTheClassTexts)
{
    // This factory is made by the test itself and starts with one reference, which the release at
    // the end gives up.
    CPluginFactory* factory = new CPluginFactory(PFactoryInfo{});
    PClassInfo2 entry{};
    copyToString8(entry.category, PClassInfo::kCategorySize, "Audio Module Class");
    // These 11 letters take 16 bytes in UTF-8, for the accented ones need two and the euro sign
    // three. Widening byte by byte would give 16 units and fail the comparison below.
    std::strcpy(entry.name, "\u00C9t\u00E9 Ch\u0153ur \u20AC");
    std::strcpy(entry.vendor, "\u0160\u017E\u0178");
    std::strcpy(entry.version, "1.0");
    // The creator may answer null because the test reads the class information and makes no
    // instance.
    BOOST_REQUIRE(factory->registerClass(entry, [](void*) -> FUnknown* { return nullptr; }));
    PClassInfoW info{};
    BOOST_TEST(factory->getClassInfoUnicode(0, &info) == kResultOk);
    BOOST_TEST((std::u16string(info.name) == u"\u00C9t\u00E9 Ch\u0153ur \u20AC"));
    BOOST_TEST((std::u16string(info.vendor) == u"\u0160\u017E\u0178"));
    BOOST_TEST((std::u16string(info.version) == u"1.0"));
    factory->release();
}

BOOST_AUTO_TEST_CASE(getPluginFactory_againGivesTheSameFactoryWithOneMoreReference)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(module.symbol("GetPluginFactory"));
    IPluginFactory* again = getFactory();
    BOOST_TEST(again == module.getFactory());
    // addRef answers the new count: the module's reference, the second call's, this one.
    BOOST_TEST(again->addRef() == 3u);
    // The two releases undo the addRef above and the second GetPluginFactory call; the remaining
    // reference is the module's own.
    again->release();
    again->release();
}

BOOST_AUTO_TEST_CASE(factory_refusesUnknownClassesAndInterfaces)
{
    Module module(pluginLibrary());
    BOOST_REQUIRE(module.ok());
    // Starts as a pointer that is not null, so the check after the first refusal proves that the
    // factory cleared it.
    void* obj = reinterpret_cast<void*>(1);
    const FUID unknown(1, 2, 3, 4);
    BOOST_TEST(module.getFactory()->createInstance(unknown.data, Vst::IComponent::iid.data, &obj) == kNoInterface);
    BOOST_TEST(obj == nullptr);
    const ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);
    // The other way round: the class is known and the interface is not.
    BOOST_TEST(module.getFactory()->createInstance(entry->cid.data, unknown.data, &obj) == kNoInterface);
    BOOST_TEST(obj == nullptr);
}

BOOST_AUTO_TEST_CASE(bundle_hasTheLinuxLayoutWithTheDataFolderBesideTheLibrary)
{
    const std::string binary = std::string(ZQ_VST3_BUNDLE) + "/Contents/x86_64-linux/";
    struct stat info{};
    BOOST_TEST(::stat((binary + "Zelquorin.so").c_str(), &info) == 0);
    // lstat looks at the link itself, where stat would follow it and report the folder it points
    // to, so S_ISLNK could not hold.
    BOOST_TEST(::lstat((binary + "Zelquorin.data").c_str(), &info) == 0);
    BOOST_TEST(S_ISLNK(info.st_mode));
    BOOST_TEST(Module::resolveLibrary(ZQ_VST3_BUNDLE) == binary + "Zelquorin.so");
}

BOOST_AUTO_TEST_CASE(module_refusesAFileThatIsNoModule)
{
    Module missing("/no/such/Thing.vst3");
    BOOST_TEST(!missing.ok());
    BOOST_TEST(missing.error().find("cannot load") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
