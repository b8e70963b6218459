// The export of the current preset as an NKS file.
#include "NKS_PresetExport.h"

#include "NKS_DefaultMapping.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"
#include "QZ_Exception.h"
#include "QZ_PresetName.h"
#include "QZ_STD.h"

#include <climits>

namespace
{
// Assembles an NKS preset from what the host supplies and saves it in the host's folder, turning
// exceptions into an error text and a false result. exportPreset is the outer shell; write does
// the steps in order: names, state text, RIFF chunks, sound info, controller pages, plug-in chunk,
// file. The folder is asked for only when the data is complete. The converter and the later chunk
// step both set the plug-in chunk of the same NKS_Data, so their order matters.
constexpr int kNameCapacity = 1024;

// Returns false in every case, so that a caller can store the reason and leave with one return
// statement. A null error just drops the reason.
bool fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

bool write(NKS_ExportHost& host, const char* presetName, std::string* error)
{
    // The name reaches a state line and a file name: both get the sanitised forms.
    char programLine[kNameCapacity];
    QZ_PresetName::programLine(programLine, kNameCapacity, presetName);
    char fileName[kNameCapacity];
    if (QZ_PresetName::toFileName(fileName, kNameCapacity, presetName) == 0)
    {
        QZ_STD::traceString("Error while trying to write nks file! preset name \"%s\" gives no file name\n",
                            presetName != nullptr ? presetName : "");
        return fail(error, "The preset name is no file name.");
    }
    const std::string state = host.getStateText();
    // Leaves room for what is put in front of the state below: at most 1023 characters of program
    // line plus one line feed, 1024 in all. A state of INT_MAX - 1024 bytes thus still gives a
    // chunk whose size fits the int cast.
    if (state.size() > static_cast<std::size_t>(INT_MAX) - kNameCapacity)
        return fail(error, "The preset is too large.");

    RIFF::File riff(NKS_File::kFormType);
    NKS_File::createChunks(&riff);
    NKS_Data data;

    const std::string product = host.getProductName();
    NKS_PresetInfo info;
    info.name = presetName != nullptr ? presetName : "";
    info.vendor = host.getVendorName();
    info.deviceType = "INST";
    info.bankChain = {product};
    // product is a named local because the mapping receives a pointer into it; a temporary string
    // would be gone after this statement.
    NKS_DefaultMapping mapping(product.c_str(), host.getPluginTags("Categories"), host.getPluginTags("Features"),
                               host.getPluginTags("Characters"));

    QZ_STD::traceString("converting state to NKSF %s", info.name.c_str());
    if (!NKS_PresetConverter::convert(&data, info, &mapping, state.c_str(), static_cast<int>(state.size())))
        QZ_STD::traceString("NKS_PresetConverter::convert returned false with Preset %s", info.name.c_str());

    host.fillControllerAssignments(data.controllerAssignments);
    // NKS files need at least one controller page; an editor without pages gets one of
    // unassigned slots instead of a file that can never be written.
    if (data.controllerAssignments.getPageCount() == 0)
        data.controllerAssignments.addPage();

    const std::string chunk = std::string(programLine) + "\n" + state;
    // Has to follow convert, which sets the chunk to the bare state text; this call sets it again
    // with the program line in front.
    data.setPluginChunkData(chunk.data(), static_cast<int>(chunk.size()));

    NKS_File file(&riff, &data);
    const std::string folder = host.getNksPresetFolder();
    if (folder.empty())
        return fail(error, "The NKS preset folder is not available.");
    const std::string path = folder + fileName + ".nksf";
    QZ_STD::traceString("saving nks preset %s", path.c_str());
    // A preset of the user's that has this name is never written over.
    file.write(path, QZ_FileSaver::Existing::Keep);
    return true;
}
} // namespace

bool NKS_PresetExport::exportPreset(NKS_ExportHost& host, const char* presetName, std::string* error)
{
    // RIFF::Exception has its own handler because its text is read from Message, not from what().
    // The last handler takes whatever is left, so the caller still gets a reason.
    try
    {
        return write(host, presetName, error);
    }
    catch (const QZ_Exception& e)
    {
        QZ_STD::traceString("Error while trying to write nks file! %s\n", e.what());
        return fail(error, e.what());
    }
    catch (const RIFF::Exception& e)
    {
        QZ_STD::trace("Error while trying to write nks file!\n");
        QZ_STD::traceString("RIFF::Exception: %s", e.Message.c_str());
        return fail(error, e.Message);
    }
    catch (const std::exception& e)
    {
        QZ_STD::traceString("Error while trying to write nks file! %s\n", e.what());
        return fail(error, e.what());
    }
    catch (...)
    {
        QZ_STD::trace("Error while trying to write nks file!\n");
        return fail(error, "unknown error");
    }
}
