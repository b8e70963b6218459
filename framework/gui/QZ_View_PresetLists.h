// The preset side of the view interface: the chain of preset lists (one for the whole patch,
// one per module kind or tuning parameter with presets of its own), their folders read from
// disk, the current folder and preset name of each list, stepping to the next and previous
// preset, and loading and saving preset files. The view interface holds one and forwards its
// preset operations here; everything the lists need of the interface goes through
// QZ_View_PresetHost. GUI thread only; navigation, folder reading and loading nest under one
// recursive lock.
//
// Modules are given by name as the skin writes them ("Osc 2"); null (and "Presets" when
// loading or saving) means the patch list, the first list of the chain.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace boost
{
class recursive_mutex;
}

class ControllerAssignmetChunk;
class ModulePresetList;
class PresetFolder;
class PresetListItem;
class QZ_FileObject;
class QZ_String;
class QZ_ViewMan;
struct QZ_ModuleRecord;
struct QZ_ParameterInfo;
struct QZ_ProcessDescription;

// What the preset lists use of the view interface that holds them.
class QZ_View_PresetHost
{
public:
    virtual void getPluginInfo(QZ_ProcessDescription* destination) = 0;
    virtual QZ_ParameterInfo* findParameter(const char* module, const char* parameter) = 0;
    virtual QZ_ModuleRecord* getModuleInfo(int index) = 0;
    virtual QZ_ModuleRecord* getModuleInfoL(const char* longName) = 0;
    // The live value of a parameter: a float, or the data of a text or complex parameter.
    virtual void* getParameterValuePointer(int index) = 0;
    virtual void view_setParameter(int index, const void* value) = 0;
    virtual void refreshParameters(int module) = 0;
    virtual void nativePresetChanged(const char* name) = 0;
    // Buffers from QZ_ALLOC that the caller frees with QZ_FREE; null when there is nothing.
    virtual char* createFxpChunk(QZ_FileObject* file, std::int32_t* size) = 0;
    virtual char* getStateInfo(const char* module, std::int32_t* size) = 0;
    virtual void setStateInfo(const char* data, std::int32_t size, const char* module, PresetListItem* item) = 0;
    virtual void fillControllerAssignments(ControllerAssignmetChunk* chunk) = 0;
    // The save format ("PForm" as the preset saver stored it).
    virtual int getViewState() = 0;
    // The extension, without dot, of the host format's own preset files.
    virtual const char* getNativeSuffix() = 0;
    virtual std::int32_t getNumParameters() = 0;
    // The module of savePresetAs (null: the patch).
    virtual const char* getSelectedModuleName() = 0;

    // The view manager's side.
    // A message (kind mask 0) from the root control, with the module name as data.
    virtual void sendRootMessage(int type, const char* module) = 0;
    // Asks the controls (message 98) whether presets tagged Junk are shown.
    virtual bool areJunkPresetsShown() = 0;
    // Pushes an undo record of the whole state titled "preset".
    virtual void addPresetUndo() = 0;
    // Whether a save may write over the preset of that name: answered gets 0 cancel, 1 backup
    // and save, 2 overwrite, once, inside this call or later (from the host's run loop), or
    // never when the editor closes first.
    virtual void askPresetExists(const char* name, std::function<void(int answer)> answered) = 0;

protected:
    ~QZ_View_PresetHost() = default;
};

class QZ_View_PresetLists
{
public:
    // Preset files larger than this are refused when loading.
    static constexpr std::int64_t kMaxPresetFileSize = 64 * 1024 * 1024;
    static constexpr int kModulePathSize = 256;

    // The head of the chain of lists and the lock may live in the view interface (which then
    // deletes the chain); without them the preset lists keep their own.
    explicit QZ_View_PresetLists(QZ_View_PresetHost& host, ModulePresetList** head = nullptr,
                                 boost::recursive_mutex* lock = nullptr);
    // Deletes the chain of lists when it is its own.
    ~QZ_View_PresetLists();
    QZ_View_PresetLists(const QZ_View_PresetLists&) = delete;
    QZ_View_PresetLists& operator=(const QZ_View_PresetLists&) = delete;

    // --- lists, folders and names ------------------------------------------------------------
    void addPresetLocation(const char* module, int type);
    // The list's name, or "not applicable".
    const char* addTuningLocation(QZ_ParameterInfo* tuningParameter);
    ModulePresetList* getModulePresetList(const char* module);
    ModulePresetList* getFirstList() const { return *head; }
    PresetFolder* getPresetRootFolder(const char* module);
    PresetFolder* getCurrentPresetFolder(const char* module);
    void setCurrentPresetFolder(PresetFolder* folder, const char* module);
    void refreshCurrentPresetFolder(const char* module);
    PresetListItem* getFirstPresetItem(const char* module);
    void setCurrentPresetName(const char* name, const char* suffix, const char* module);
    const char* getCurrentPresetName(const char* module);
    const char* getCurrentSuffix(const char* module);
    PresetListItem* doesPresetExist(const char* name, const char* suffix, const char* module);
    void scanPresetFolders(const char* module);
    void readPresetFolder(const char* module);
    void rescanPresetFolder(const char* module);
    void createPresetFolder(const char* folderName, const char* module, const char* inFolder = nullptr);
    void revealFile(QZ_FileObject* file);
    // Lets the shell open the product's own folders (data and support folders, the root folder
    // of every list) and nothing else; runs whenever a list's folders are scanned.
    void allowOwnFolders();

    // --- navigation ----------------------------------------------------------------------------
    void goNextPreset(const char* module);
    void goPrevPreset(const char* module);

    // --- the name in the engine -----------------------------------------------------------------
    void sendPresetNameToAudioMan(const char* name);
    void syncPresetName();
    // out holds at least kModulePathSize bytes.
    void getPresetnameFromState(char* out, bool keepExtension);
    void presentPresetChanged();

    // --- loading and saving ----------------------------------------------------------------------
    void loadPreset(PresetListItem* item, const char* module, bool quiet);
    // name is changed in place (characters a file name cannot hold become "_"). True when the
    // preset was written. A preset of that name is written over only as the user answers the
    // host's question (unless noQuestion): an answer that comes later, from the host's run loop,
    // makes this answer false and the save goes on then, as it would have here, provided the
    // list still shows the folder it was asked about.
    bool savePreset(char* name, const char* module, bool noQuestion, bool noRefresh);
    void savePresetAs(char* name, bool noQuestion);
    // A rack-extension patch of the current values; QZ_ALLOC'd text, null when a parameter of
    // its table is missing.
    char* createJukeboxPatch(std::int32_t* size);

    // The list name of a module: the name up to a "/", without trailing digits, blanks and
    // other characters below "A" (three characters always stay); "Amp Envelope" and "Mod
    // Envelope" share "Envelope". The text lives in one buffer until the next call.
    static const char* modulePresetFolderName(const char* module);
    // The folder's path from the root ("Local/Pads/Soft"), at most capacity - 1 characters.
    static void getModulePath(char* out, PresetFolder* folder, int capacity = kModulePathSize);

private:
    // No answer yet (the question is still to be asked); else the host's 0, 1 or 2.
    static constexpr int kNotAsked = -1;
    // savePreset with the answer to the question, if it was asked; askedIn: the folder's path
    // when it was, which the list must still show.
    bool savePresetAnswered(char* name, const char* module, bool noQuestion, bool noRefresh, int answer,
                            const QZ_String* askedIn);
    // Asks the host, and saves again with its answer; the save's result when the answer came
    // inside the call, else false.
    bool askThenSave(const char* name, const char* module, bool noRefresh, const QZ_String& folderPath);
    ModulePresetList* findList(const char* module);
    static bool isPatchModule(const char* module);
    // Navigation's step: undo record, name, load.
    void loadStep(PresetListItem* item, const char* module);
    // The text of a PCore text parameter; null when it does not exist.
    const char* readPCoreText(const char* name);
    void writePCoreText(const char* name, const char* text);
    void setPCoreValue(const char* name, float value);

    QZ_View_PresetHost& host;
    ModulePresetList* ownHead = nullptr;
    ModulePresetList** head;
    struct LockState;
    std::unique_ptr<LockState> ownLock;
    boost::recursive_mutex* lock;
};
