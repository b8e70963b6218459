// A view-interface side for the preset lists: a few PCore parameters (PFile, PFold, PName,
// 0Instnc, a tuning table), a state text to save, scripted answers for the "preset exists"
// question and the junk query, and logs of every import, message and undo push. Plus a fresh
// data folder per test (ZELQUORIN_BASE) and file helpers.
#pragma once

#include "ControllerAssignmetChunk.h"
#include "PresetTagger.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_View_PresetLists.h"
#include "ScopedEnv.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Parameters live in two parallel vectors, descriptions and raw value blocks, where a parameter's
// id is its position in both. The preset lists read and write those blocks through the host
// interface, and each call worth checking leaves an entry in a public log. Public fields script
// the replies, including questions answered at once or held back until the test answers them. The
// rig ties this to the disk: it makes a temporary base folder, points the environment at it, then
// builds the lists over the host, and takes them down before deleting the folder.
class PresetHostDouble : public QZ_View_PresetHost
{
public:
    // Holds copies, so a test can look at an import after the caller has released its buffer.
    struct Import
    {
        std::string data;
        std::string module;
    };
    struct Sent
    {
        int type;
        std::string module;
    };

    PresetHostDouble()
    {
        // The order of these calls fixes the ids: PFile 0, PFold 1, PName 2, 0Instnc 3, then the
        // two tables at 4 and 5.
        addText("PFile", 64);
        addText("PFold", 256);
        addFloat("PName", 0.0f);
        addFloat("0Instnc", 0.0f);
        QZ_ModuleRecord osc{};
        std::strcpy(osc.shortName, "Osc1");
        std::strcpy(osc.longName, "Osc 1");
        osc.index = 1;
        modules.push_back(osc);
        QZ_ParameterInfo tuning{};
        std::strcpy(tuning.shortName, "Tune");
        tuning.type = k_complex;
        tuning.maxValue = 512.0f;
        tuning.moduleIndex = 1;
        // This index is that of the first table; the receiving one follows at tuningIndex + 1.
        // Both carry the short name "Tune", so a lookup by name finds the first.
        tuningIndex = add(tuning, 512);
        add(tuning, 512); // the table that receives loaded tunings
    }

    int addText(const char* shortName, int capacity)
    {
        QZ_ParameterInfo info{};
        // The record starts zeroed and the last byte is never written, so a name that is too long
        // is cut and still terminated.
        std::strncpy(info.shortName, shortName, sizeof info.shortName - 1);
        info.type = k_complexText;
        // For text parameters the maximum value carries the capacity in bytes, equal to the size
        // of the value block.
        info.maxValue = static_cast<float>(capacity);
        return add(info, capacity);
    }
    int addFloat(const char* shortName, float value)
    {
        QZ_ParameterInfo info{};
        std::strncpy(info.shortName, shortName, sizeof info.shortName - 1);
        info.type = k_float;
        info.maxValue = 1.0f;
        const int index = add(info, 4);
        // Values are stored as raw bytes, so floats go in and out through memcpy with the 4 bytes
        // reserved above.
        std::memcpy(values[static_cast<std::size_t>(index)].data(), &value, 4);
        return index;
    }
    int indexOf(const char* shortName) const
    {
        // The first match wins, and -1 means unknown. Hidden parameters are still found here;
        // hiding affects findParameter alone.
        for (const QZ_ParameterInfo& p : parameters)
            if (std::strcmp(p.shortName, shortName) == 0)
                return p.ParamID;
        return -1;
    }
    // The name must exist: an unknown one leads to a null pointer, which std::string cannot take.
    std::string text(const char* shortName) { return static_cast<const char*>(getParameterValuePointer(indexOf(shortName))); }
    float number(const char* shortName)
    {
        float v = 0.0f;
        std::memcpy(&v, getParameterValuePointer(indexOf(shortName)), 4);
        return v;
    }
    void setText(const char* shortName, const char* text)
    {
        std::vector<char>& block = values[static_cast<std::size_t>(indexOf(shortName))];
        // The whole block is zeroed first, so nothing of a longer earlier text remains and the
        // last byte stays zero. A block of 64 bytes takes up to 63 characters.
        std::fill(block.begin(), block.end(), '\0');
        std::strncpy(block.data(), text, block.size() - 1);
    }
    void setNumber(const char* shortName, float v)
    {
        std::memcpy(values[static_cast<std::size_t>(indexOf(shortName))].data(), &v, 4);
    }
    // Views the block as floats: the 512 bytes of a tuning table are 128 values.
    const float* table(int index) { return reinterpret_cast<const float*>(values[static_cast<std::size_t>(index)].data()); }
    // Imports that reached the core, and their count.
    std::size_t importCount() const { return imports.size(); }
    std::string lastImport() const { return imports.empty() ? std::string("<none>") : imports.back().data; }
    int countSent(int type) const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += s.type == type ? 1 : 0;
        return n;
    }

    // --- the host ------------------------------------------------------------------------------
    void getPluginInfo(QZ_ProcessDescription* destination) override
    {
        *destination = QZ_ProcessDescription{};
        std::strcpy(destination->componentName, "Zelquorin");
        std::strcpy(destination->productName, "Zelquorin");
    }
    QZ_ParameterInfo* findParameter(const char* module, const char* shortName) override
    {
        // Any module but PCore has no parameters here, and a name in the hidden set plays the part
        // of a parameter the core lacks.
        if (std::strcmp(module, "PCore") != 0 || hidden.count(shortName))
            return nullptr;
        // The returned pointer aims into the vector, so adding a parameter afterwards can
        // invalidate it.
        for (QZ_ParameterInfo& p : parameters)
            if (std::strcmp(p.shortName, shortName) == 0)
                return &p;
        return nullptr;
    }
    QZ_ModuleRecord* getModuleInfo(int index) override
    {
        for (QZ_ModuleRecord& m : modules)
            if (m.index == index)
                return &m;
        return nullptr;
    }
    QZ_ModuleRecord* getModuleInfoL(const char* longName) override
    {
        std::string cut = longName ? longName : "";
        // Cuts at the first slash if something follows it: "Osc 1/Lead" finds "Osc 1", while "Osc
        // 1/" stays whole and finds nothing. A null name is treated as empty.
        if (const std::size_t slash = cut.find('/'); slash != std::string::npos && slash + 1 < cut.size())
            cut.resize(slash);
        for (QZ_ModuleRecord& m : modules)
            if (cut == m.longName)
                return &m;
        return nullptr;
    }
    void* getParameterValuePointer(int index) override
    {
        // Any index outside the vector gives null, including the -1 of a failed name lookup.
        return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)].data()
                                                                     : nullptr;
    }
    void view_setParameter(int index, const void* value) override
    {
        std::vector<char>& block = values[static_cast<std::size_t>(index)];
        // Copies the full block, not the length of a text, so the caller must supply that many
        // bytes: 64 for PFile, 256 for PFold, 4 for a float.
        std::memcpy(block.data(), value, block.size());
        // Each write is noted in order, so a value that is set for a moment and then put back
        // still shows up.
        if (index == indexOf("0Instnc"))
            instanceValues.push_back(number("0Instnc"));
    }
    void refreshParameters(int module) override { refreshed.push_back(module); }
    void nativePresetChanged(const char* name) override { nativeNames.push_back(name ? name : "<null>"); }
    char* createFxpChunk(QZ_FileObject*, std::int32_t* size) override
    {
        *size = 0;
        // With programFile off this acts as a failed export: null and a size of 0. Otherwise the
        // result is the state text behind the prefix "FXP:", which tells the two save formats
        // apart.
        if (!programFile)
            return nullptr;
        return copy("FXP:" + state, size);
    }
    char* getStateInfo(const char*, std::int32_t* size) override
    {
        // Remembers what 0Instnc held while the state was being collected; the initial -1 means no
        // state was requested.
        instanceDuringState = number("0Instnc");
        return copy(state, size);
    }
    void setStateInfo(const char* data, std::int32_t size, const char* module, PresetListItem*) override
    {
        // Built from pointer and size, so the data needs no terminator and may contain zero bytes.
        imports.push_back({std::string(data, static_cast<std::size_t>(size)), module ? module : "<null>"});
    }
    void fillControllerAssignments(ControllerAssignmetChunk*) override {}
    int getViewState() override { return saveFormat; }
    const char* getNativeSuffix() override { return "fxp"; }
    std::int32_t getNumParameters() override { return static_cast<std::int32_t>(parameters.size()); }
    const char* getSelectedModuleName() override { return selectedModule; }
    void sendRootMessage(int type, const char* module) override { sent.push_back({type, module ? module : "<null>"}); }
    bool areJunkPresetsShown() override { return junkShown; }
    void addPresetUndo() override { ++undoCount; }
    // Answers from the script inside the call, or, with answerLater, keeps the question for the
    // test to answer (answerPending), as the user does from the host's run loop.
    void askPresetExists(const char* name, std::function<void(int)> answered) override
    {
        // The name is noted in both modes, before any answer is given.
        asked.push_back(name);
        if (answerLater)
        {
            // The callback is moved into the queue because it has to outlive this call.
            pending.push_back(std::move(answered));
            return;
        }
        // An empty script answers 0.
        int answer = 0;
        if (!answers.empty())
        {
            answer = answers.front();
            // Removed before the callback runs, because the callback may ask again and must then
            // get the next answer.
            answers.pop_front();
        }
        answered(answer);
    }
    // The oldest question still open gets that answer.
    void answerPending(int answer)
    {
        // Ends the test if no question is open, since front on an empty queue is undefined.
        BOOST_REQUIRE(!pending.empty());
        std::function<void(int)> answered = std::move(pending.front());
        // The entry leaves the queue before it is answered, so a question raised by the callback
        // joins behind those still waiting.
        pending.pop_front();
        answered(answer);
    }

    std::vector<QZ_ParameterInfo> parameters;
    // One zero-initialised block per entry of parameters, at the same index; add is what keeps the
    // two in step.
    std::vector<std::vector<char>> values;
    std::vector<QZ_ModuleRecord> modules;
    std::set<std::string> hidden;
    int tuningIndex = -1;
    std::string state = "#cm=PCore\nVol=1\n";
    bool programFile = true;
    int saveFormat = 1;
    const char* selectedModule = nullptr;
    bool junkShown = false;
    int undoCount = 0;
    std::deque<int> answers;
    bool answerLater = false;
    std::deque<std::function<void(int)>> pending;
    std::vector<std::string> asked;
    std::vector<Import> imports;
    std::vector<Sent> sent;
    std::vector<std::string> nativeNames;
    std::vector<int> refreshed;
    std::vector<float> instanceValues;
    float instanceDuringState = -1.0f;

private:
    int add(QZ_ParameterInfo info, int bytes)
    {
        // The id is taken before the push, so it equals the position the record is about to get.
        // Both vectors must grow here together.
        info.ParamID = static_cast<int>(parameters.size());
        parameters.push_back(info);
        values.emplace_back(static_cast<std::size_t>(bytes), '\0');
        return info.ParamID;
    }
    static char* copy(const std::string& text, std::int32_t* size)
    {
        // Allocates one byte more than it reports, for the terminator: the default state text has
        // 16 characters, so 17 bytes are reserved and the size is 16. The buffer is handed to the
        // caller, who takes over releasing it.
        auto* buffer = static_cast<char*>(QZ_ALLOC(text.size() + 1));
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        *size = static_cast<std::int32_t>(text.size());
        return buffer;
    }
};

// A fresh data folder for one test (ZELQUORIN_BASE), and the preset lists over a host double.
struct PresetRig
{
    static std::string makeBase()
    {
        const char* outer = std::getenv("ZELQUORIN_BASE");
        // Nests the new folder in a base that is already set, or in /tmp when the variable is
        // missing or empty.
        std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/presets-XXXXXX";
        // The call replaces the six X characters in the string itself, so pattern holds the real
        // path afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        return pattern;
    }

    PresetRig() : top(makeBase()), env("ZELQUORIN_BASE", top.c_str()) {}
    ~PresetRig()
    {
        // The lists go first, so they no longer use the folder when it is deleted and have dropped
        // what they hold before the count below is checked.
        lists.reset();
        std::error_code ignored;
        // The error_code form reports a failed deletion through its argument instead of throwing
        // inside a destructor.
        std::filesystem::remove_all(top, ignored);
        // A remaining count means something still holds the tagger after its lists are gone.
        BOOST_CHECK(PresetTagger::getReferenceCount() == 0);
    }

    // The disk folder of a folder kind, ending with "/".
    static std::string folderOf(QZ_FolderKind kind, const char* product = "Zelquorin")
    {
        QZ_Directory directory;
        // A non-zero result means the folder could not be obtained and gives an empty string.
        if (getFolder(directory, kind, kFolderOptionShared, "zavo", product) != 0)
            return std::string();
        QZ_String path;
        directory.getPath(path);
        char text[1024];
        path.copyToBuffer(text, 1023);
        return text;
    }
    std::string presets() const { return folderOf(kFolderPresets); }
    // The NKS folder, which getFolder never makes; made here.
    static std::string nksFolder()
    {
        std::filesystem::path modules = folderOf(kFolderModulePresets);
        // The path ends with a slash, so the first parent_path just strips that and the second
        // goes up a level: "/b/Modules/" leads to "/b/NKS/Zelquorin".
        const std::filesystem::path nks = modules.parent_path().parent_path() / "NKS" / "Zelquorin";
        std::filesystem::create_directories(nks);
        return folderOf(kFolderNKSPresets);
    }
    void file(const std::string& relative, const std::string& content, QZ_FolderKind kind = kFolderPresets) const
    {
        const std::filesystem::path at = folderOf(kind) + relative;
        // Subfolders named in the relative path are made on demand.
        std::filesystem::create_directories(at.parent_path());
        // The temporary stream closes at the end of the statement, so the content is on file when
        // the method returns. Binary mode keeps line ends as given.
        std::ofstream(at, std::ios::binary) << content;
    }
    static std::string read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, just like an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Member order matters: the path exists before env uses it, and the environment and host are
    // ready before the lists are built over them.
    std::string top;
    ScopedEnv env;
    PresetHostDouble host;
    std::unique_ptr<QZ_View_PresetLists> lists = std::make_unique<QZ_View_PresetLists>(host);
};
