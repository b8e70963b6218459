// Exporting a preset as an NKS file: sound info, pages, the program line and preset names.
#include "NKS_File.h"
#include "NKS_PresetExport.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <string>

using TestSupport::TraceCapture;
namespace fs = boost::filesystem;

// Runs preset exports against a fake host and checks what lands on disk. Each test sets up
// FakeViewInterface, calls NKS_PresetExport::exportPreset and then either reads the .nksf file
// back through readBack or checks the returned error and the captured trace. Every fake host has
// its own scratch folder, so a test can assert that the folder stayed empty after a refusal. The
// failing cases cover a bad name, incomplete sound info and a folder that is absent or
// unavailable.
BOOST_AUTO_TEST_SUITE(nks_preset_export)

namespace
{
// The view interface as the export sees it: a state text, tag tables, optional pages and a
// scratch folder below $ZELQUORIN_BASE.
struct FakeViewInterface : NKS_ExportHost
{
    std::string state = "/*@meta\n\nCategories:\n'Leads:Brass'\n\nFeatures:\n'Mono'\n\n*/\n\n#QZ=1\nCSO1.Gain=0.5\n";
    std::string product = "Zelquorin";
    const char* categories = "Leads: Brass";
    const char* features = "Mono|Poly";
    int pages = 0;
    fs::path root;
    fs::path folder;
    bool folderAvailable = true;

    FakeViewInterface()
    {
        // An unset and an empty variable both fall back to the system's temporary folder.
        // unique_path replaces each % with a random hex digit, so runs that share a base folder
        // don't meet in the same directory.
        const char* base = std::getenv("ZELQUORIN_BASE");
        root = fs::path(base != nullptr && *base != 0 ? base : fs::temp_directory_path().string()) /
               fs::unique_path("nks-export-%%%%%%%%");
        folder = root;
        fs::create_directories(folder);
    }
    // Removes root rather than folder, because a test may point folder at a path below root that
    // was never created.
    ~FakeViewInterface() { fs::remove_all(root); }

    std::string getStateText() override { return state; }
    std::string getProductName() override { return product; }
    std::string getVendorName() override { return "zavo"; }
    const char* getPluginTags(const char* kind) override
    {
        // The feature table offers Poly as well as Mono while the state text names only Mono. The
        // first test expects Monophonic and no polyphonic mode, so the modes have to follow the
        // state and not the whole table.
        return std::string(kind) == "Categories" ? categories : std::string(kind) == "Features" ? features : nullptr;
    }
    void fillControllerAssignments(ControllerAssignmetChunk& chunk) override
    {
        for (int p = 0; p < pages; ++p)
        {
            chunk.addPage();
            ParameterAssignmetChunk* slot = chunk.getParameter(static_cast<unsigned>(p), 0);
            // The ID carries the page number: page 0 gets 100 and page 1 gets 101, which lets a
            // test tell the pages apart after reading them back.
            slot->setIntValue(&ParameterAssignmetChunkProperty::ID, 100 + p);
            slot->setStringValue(&ParameterAssignmetChunkProperty::NAME, "Gain");
        }
    }
    // An empty string stands for a folder that can't be provided. Otherwise the path ends in a
    // slash, so a file name can be appended directly.
    std::string getNksPresetFolder() override { return folderAvailable ? folder.string() + "/" : std::string(); }
};

// Reads a written file back.
void readBack(const fs::path& path, NKS_Data& data)
{
    // The RIFF file is closed when this function returns, yet callers go on using data, so
    // whatever read() stores there must not depend on the open file.
    RIFF::File riff(path.string());
    NKS_File(&riff, &data).read();
}
} // namespace

BOOST_AUTO_TEST_CASE(export_writesTheSoundInfoPagesAndProgramLine)
{
    TraceCapture trace;
    FakeViewInterface view;
    view.pages = 2;
    std::string error;
    BOOST_TEST(NKS_PresetExport::exportPreset(view, "Brass Lead", &error));
    BOOST_TEST(error.empty());
    BOOST_TEST(trace.contains("converting state to NKSF Brass Lead"));
    BOOST_TEST(trace.contains("saving nks preset " + (view.folder / "Brass Lead.nksf").string()));

    NKS_Data data;
    readBack(view.folder / "Brass Lead.nksf", data);
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == "Brass Lead");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::VENDOR) == "zavo");
    BOOST_TEST(*data.soundInfo.getBankChain() == std::vector<std::string>{"Zelquorin"});
    BOOST_TEST(*data.soundInfo.getTypes() ==
               (std::vector<std::vector<std::string>>{
                   {"Brass", "Synthetic Brass"}, {"Synth Lead", "Classic Mono Lead"}, {"Synth Misc", "Classic Synth"}}));
    BOOST_TEST(*data.soundInfo.getModes() == (std::vector<std::string>{"Monophonic", "Synthetic"}));
    BOOST_TEST(data.controllerAssignments.getPageCount() == 2u);
    BOOST_TEST(data.controllerAssignments.getParameter(1, 0)->getIntProperty(&ParameterAssignmetChunkProperty::ID) == 101);
    // The program line goes in front and the state follows byte for byte. The comparison uses the
    // stored size, so extra bytes at the end would fail it too.
    BOOST_TEST(std::string(data.pluginChunkData, static_cast<std::size_t>(data.pluginChunkSize)) ==
               "#pgm=Brass Lead\n" + view.state);
}

BOOST_AUTO_TEST_CASE(editorWithoutPages_stillGetsAFile)
{
    FakeViewInterface view;
    BOOST_TEST(NKS_PresetExport::exportPreset(view, "Plain"));
    NKS_Data data;
    readBack(view.folder / "Plain.nksf", data);
    // The host added no pages, yet the file has one, filled up to at least its eighth slot with
    // the name "unassigned".
    BOOST_TEST(data.controllerAssignments.getPageCount() == 1u);
    BOOST_TEST(data.controllerAssignments.getParameter(0, 7)->getStringProperty(&ParameterAssignmetChunkProperty::NAME) ==
               "unassigned");
}

BOOST_AUTO_TEST_CASE(presetName_isSanitisedForTheFileAndTheProgramLine)
{
    FakeViewInterface view;
    BOOST_TEST(NKS_PresetExport::exportPreset(view, "../../evil\r\n<? x = 1; ?>"));
    // The file name loses the leading "../../" and turns \r and \n into one underscore each, which
    // gives the two underscores after "evil".
    const fs::path written = view.folder / "evil__<? x = 1; ?>.nksf";
    BOOST_TEST(fs::exists(written));
    NKS_Data data;
    readBack(written, data);
    const std::string chunk(data.pluginChunkData, static_cast<std::size_t>(data.pluginChunkSize));
    // The program line keeps the "../../" but not the line breaks, since a raw one would end the
    // #pgm line early and push the rest of the name into the state text. If the chunk had no
    // newline, npos + 1 would wrap to 0 and the comparison would fail on an empty string.
    BOOST_TEST(chunk.substr(0, chunk.find('\n') + 1) == "#pgm=../../evil__<? x = 1; ?>\n");
    // Nothing was written outside the folder.
    BOOST_TEST(!fs::exists(view.folder.parent_path().parent_path() / "evil__<? x = 1; ?>.nksf"));
}

BOOST_AUTO_TEST_CASE(longName_isCutInTheProgramLineOnly)
{
    FakeViewInterface view;
    const std::string name(80, 'n');
    BOOST_TEST(NKS_PresetExport::exportPreset(view, name.c_str()));
    NKS_Data data;
    readBack(view.folder / (name + ".nksf"), data);
    // The whole line is held to 64 characters: 5 for "#pgm=", 58 of the 80 name characters and 1
    // for the newline. The file name and the sound info keep all 80.
    BOOST_TEST(std::string(data.pluginChunkData).substr(0, 64) == "#pgm=" + std::string(58, 'n') + "\n");
    BOOST_TEST(data.soundInfo.getStringProperty(&SoundInfoChunkProperty::NAME) == name);
}

BOOST_AUTO_TEST_CASE(nameWithoutFileName_isRefused)
{
    TraceCapture trace;
    FakeViewInterface view;
    std::string error;
    // The last path component is "..", so no file name is left once the folders are dropped.
    BOOST_TEST(!NKS_PresetExport::exportPreset(view, "../..", &error));
    BOOST_TEST(!error.empty());
    BOOST_TEST(fs::is_empty(view.folder));
}

BOOST_AUTO_TEST_CASE(invalidInfo_failsOnTheMissingName)
{
    TraceCapture trace;
    FakeViewInterface view;
    view.product = ""; // no bank chain entry: the converter stores nothing
    std::string error;
    BOOST_TEST(!NKS_PresetExport::exportPreset(view, "Lost", &error));
    BOOST_TEST(trace.contains("NKS_PresetConverter::convert returned false with Preset Lost"));
    // A failed conversion doesn't end the export by itself. The writer still runs, and its
    // validation stops at the name, the first property it finds missing, although the cause was
    // the empty product name.
    BOOST_TEST(trace.contains("Error while trying to write nks file! Error! doValidateState missing required property \"name\""));
    BOOST_TEST(error == "Error! doValidateState missing required property \"name\"\n\n");
    BOOST_TEST(fs::is_empty(view.folder));
}

BOOST_AUTO_TEST_CASE(unwritableFolder_reportsWhyNothingWasSaved)
{
    TraceCapture trace;
    FakeViewInterface view;
    // Nothing creates this subfolder, so opening the file for writing fails, while root still
    // exists for the destructor to remove.
    view.folder /= "missing/deeper";
    std::string error;
    BOOST_TEST(!NKS_PresetExport::exportPreset(view, "Lost", &error));
    BOOST_TEST(trace.contains("Lost.nksf not saved: open failed: No such file or directory"), trace.text());
    BOOST_TEST(trace.contains("Error while trying to write nks file! NKS file not saved: "));
    // Only the start of the message is fixed here; the second argument prints the full text if the
    // check fails.
    BOOST_TEST(error.find("NKS file not saved: ") == 0u, error);
}

BOOST_AUTO_TEST_CASE(unavailableFolder_writesNothing)
{
    FakeViewInterface view;
    view.folderAvailable = false;
    std::string error;
    BOOST_TEST(!NKS_PresetExport::exportPreset(view, "Lost", &error));
    BOOST_TEST(!error.empty());
}

BOOST_AUTO_TEST_SUITE_END()
