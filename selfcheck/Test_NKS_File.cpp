// Self-check case of the NKS preset file container.
#include "NKS_File.h"
#include "QZ_STD.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckTmp.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

// Fills an NKS_Data, writes it to a RIFF file in a scratch folder, reads the file into a second,
// empty NKS_Data and compares the two. The writing and the reading RIFF objects each live in a
// scope of their own, so the first is destroyed before the file is opened again and the second
// before it is removed. The comparison rests on the length of the text form and on the size of the
// plugin chunk.
void fill(NKS_Data& data)
{
    data.setSoundInfoString(&SoundInfoChunkProperty::AUTHOR, "Zo");
    data.setSoundInfoString(&SoundInfoChunkProperty::NAME, "Glass Harp");
    data.setSoundInfoString(&SoundInfoChunkProperty::COMMENT, "bright pluck, long tail");
    data.setSoundInfoString(&SoundInfoChunkProperty::VENDOR, "zavo");
    data.setSoundInfoString(&SoundInfoChunkProperty::DEVICE_TYPE, "INST");
    data.setSoundInfoString(&SoundInfoChunkProperty::UUID, "1234abc");
    data.addBankChainEntry("Zelquorin");
    data.addBankChainEntry("Factory");
    data.addTypeWithSubtype("Synth Lead", "Pluck");
    data.addTypeWithSubtype("Piano / Keys", "Bell");
    data.addMode("Long Release");
    data.addMode("Bright");
    data.addMode("Stereo");
    for (unsigned page = 0; page < 2; ++page)
    {
        // The page must exist before getParameter can address it, so page 0 is added in the first
        // pass and page 1 in the second.
        data.controllerAssignments.addPage();
        for (int i = 0; i < 8; ++i)
        {
            ParameterAssignmetChunk* slot = data.controllerAssignments.getParameter(page, i);
            // Ids and names restart on each page and run from 1 to 8.
            slot->setIntValue(&ParameterAssignmetChunkProperty::ID, i + 1);
            slot->setStringValue(&ParameterAssignmetChunkProperty::NAME, "Param " + std::to_string(i + 1));
            // Only the first slot of a page opens a section. Equal sections on neighbouring slots
            // are what messUpControllerSections expects the chunk writer to refuse.
            if (i == 0)
                slot->setStringValue(&ParameterAssignmetChunkProperty::SECTION, page == 0 ? "Osc" : "Filter");
            slot->setBoolValue(&ParameterAssignmetChunkProperty::AUTONAME, false);
            slot->setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, true);
        }
    }
    // The lines count 16 + 13 + 16 bytes with their line ends. readWrite checks for this 45, so a
    // change of the text must change both.
    const std::string state = "#pgm=Glass Harp\n<? a = 1; ?>\nCSO1.Gain=0.525\n"; // 45 bytes
    data.setPluginChunkData(state.data(), static_cast<int>(state.size()));
}

void readWrite()
{
    const std::filesystem::path file = QZ_SelfCheck::freshTmpFolder("NKS_File") / "readWrite.nksf";
    try
    {
        NKS_Data written;
        fill(written);
        {
            RIFF::File riff(NKS_File::kFormType);
            // The new file has a form type but no chunks yet; they are created before write is
            // called.
            NKS_File::createChunks(&riff);
            NKS_File(&riff, &written).write(file.string());
        }
        NKS_Data read;
        {
            RIFF::File riff(file.string());
            NKS_File(&riff, &read).read();
        }
        BOOST_CHECK_EQUAL(read.toString().size(), written.toString().size());
        BOOST_CHECK_EQUAL(read.pluginChunkSize, 45);
    }
    catch (const std::exception& e)
    {
        QZ_STD::traceString("uncaught exception: %s", e.what());
        BOOST_ERROR("uncaught exception: " << e.what());
    }
    catch (const RIFF::Exception& e)
    {
        // RIFF::Exception carries its text in Message instead of what(), so it has a handler of
        // its own.
        QZ_STD::traceString("uncaught exception: %s", e.Message.c_str());
        BOOST_ERROR("uncaught exception: " << e.Message);
    }
    // This stands after the handlers so that the file goes away after a caught exception too. With
    // an error code, remove reports failure without throwing, and the check below then shows a
    // file left behind.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    BOOST_CHECK(!std::filesystem::exists(file));
}

} // namespace

namespace QZ_SelfCheck
{
void registerTest_NKS_File()
{
    addCase("NKS_File_readWrite", &readWrite);
}
} // namespace QZ_SelfCheck
