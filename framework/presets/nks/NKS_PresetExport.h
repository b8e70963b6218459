// Saving the current preset as an NKS preset file (".nksf"): the export sequence that the
// editor's view interface runs when the user saves in the NKS format. The sound info comes
// from the preset's meta block through the default mapping, the controller pages from the
// editor, the plug-in chunk is the "#pgm=" line and the state text. Editor's thread only.
#pragma once

#include "ControllerAssignmetChunk.h"

#include <string>

// What the export needs of the view interface.
class NKS_ExportHost
{
public:
    // The current state text (preset text with its data section), as the state export gives it.
    virtual std::string getStateText() = 0;
    virtual std::string getProductName() = 0;
    virtual std::string getVendorName() = 0;
    // The product's "Categories", "Features" or "Characters" table text; null when it has none.
    virtual const char* getPluginTags(const char* kind) = 0;
    // Adds the editor's controller pages (none is fine).
    virtual void fillControllerAssignments(ControllerAssignmetChunk& chunk) = 0;
    // The disk folder of the product's NKS presets, ending with "/"; empty when it cannot be
    // found or made (the view interface then has reported why).
    virtual std::string getNksPresetFolder() = 0;

protected:
    ~NKS_ExportHost() = default;
};

class NKS_PresetExport
{
public:
    // Writes "<folder><preset name as a file name>.nksf". Returns false when no file was
    // written; error (when given) then holds the reason, for the view interface to show.
    // Nothing is thrown.
    static bool exportPreset(NKS_ExportHost& host, const char* presetName, std::string* error = nullptr);
};
