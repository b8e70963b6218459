// The editor's only road to the plug-in core: one per open editor. The host format's editor
// makes it before the view manager (whose constructor calls attachViewMan) and deletes it
// after the view manager. Controls bind their ports to parameters through its connection
// table (8 ports per parameter), read live values through it and write through
// view_setParameter; the core's changes come back through extern_setParameter. It also
// sends and pumps InterCom messages and keeps the meta targets, the module in-use flags and
// the modulation-source names.
//
// The base answers from nothing: a host format's subclass (QZ_Base_View_Interface and the
// VST 2 and AAX views) supplies the parameter and module tables, the value storage and the
// host-facing operations, and fills the module table and the published map before it runs
// the base attachViewMan. The virtual operations keep the design's slot order.
//
// Every operation runs on the host's GUI thread. Records and names handed out stay owned by
// the interface.
#pragma once

#include "QZ_IParameterProvider.h"

#include <cstdint>
#include <memory>

namespace boost
{
class recursive_mutex;
}

class ControllerAssignmetChunk;
class ModulePresetList;
class PresetFolder;
class PresetListItem;
class QZ_AudioMan;
class QZ_FileObject;
class QZ_ViewMan;
class QZ_View_PresetLists;
struct QZ_ControlPort;
struct QZ_ModuleRecord;
struct QZ_ParameterInfo;

class QZ_View_Interface : public QZ_IParameterProvider
{
public:
    static constexpr int CONNECTIONS_PER_PARAMETER = 8;
    static constexpr int kMaxMetaTargets = 16;
    static constexpr int kModSourceNameLength = 32;
    // Bit of a module record's flags: the module is in use (shown active).
    static constexpr std::int32_t kModuleInUse = 0x100;
    // The last-seen masks of "ModU1"/"ModU2" before the first update.
    static constexpr std::uint32_t kModSourceMaskStart = 0x8FFFFFFFu;

    // Traces "CONNECTIONS_PER_PARAMETER: %d".
    QZ_View_Interface();
    QZ_View_Interface(const QZ_View_Interface&) = delete;
    QZ_View_Interface& operator=(const QZ_View_Interface&) = delete;

    // ===== slot order =========================================================================
    // --- parameter provider ---
    // Base: the audio manager's provider (null / 0 without one).
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    int getNumParameters(bool published) override;
    int getNumParameters() override;
    int getNumModules() override;
    // Exact short name in the own module table; null when none.
    QZ_ModuleRecord* getModuleInfo(const char* shortName) override;
    // The own record whose index equals the argument; null when none.
    QZ_ModuleRecord* getModuleInfo(int index) override;
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int /*index*/, bool /*published*/) override { return 0.0f; }
    void setParameterValue(int /*index*/, float /*value*/, bool /*published*/) override {}
    ~QZ_View_Interface() override;

    // --- InterCom (QZ_View_Interface_intercom.cpp) ---
    // Posts one message to the core through "iCom" "iMSG".
    virtual void sendInterComMessage(const char* addressees, const char* subject, const char* body);
    // The pump: hands the core's queued messages to the view manager or to named controls.
    // The view manager's tick calls it.
    virtual void processInterComMessages();
    // Subject and body of the message being dispatched; null outside a dispatch.
    virtual const char* getInterComMessageData();
    virtual const char* getInterComMessageSubject();

    virtual void resizeEditor(float /*width*/, float /*height*/) {}
    // Writes the editor's preset name into the engine; closing an editor does not call it.
    virtual void syncPresetName();
    // The base has nothing to tear down.
    virtual void teardown();
    virtual void attachViewMan(QZ_ViewMan* viewMan);
    virtual QZ_ViewMan* getViewMan() { return viewMan; }
    virtual QZ_AudioMan* getAudioMan() { return nullptr; }
    // By long name, cut at its first "/" (stripModuleName).
    virtual QZ_ModuleRecord* getModuleInfoL(const char* longName);
    virtual QZ_ModuleRecord* setModuleActive(const char* shortName, bool active);
    virtual QZ_ModuleRecord* setModuleActiveL(const char* longName, bool active);
    virtual bool isModuleActive(const char* shortName);
    virtual void refreshAllParameters() { refreshParameters(-1); }
    // Every parameter of that module position (-1: all) but meters and refresh-skipped ones.
    virtual void refreshParameters(int module);
    // Values are plain floats, or the data block (a text) of a complex parameter.
    // GUI to core: the format's override writes the value, then runs this base.
    virtual void view_setParameter(int index, const void* value);
    // Core to GUI: every control connected to the parameter gets the value.
    virtual void extern_setParameter(int index, const void* value, bool published);
    virtual bool hostParameterClick(int /*index*/, int /*modifiers*/) { return false; }
    // 32 bytes of text.
    virtual void getParameterValueString(int index, const float* value, char* out);
    virtual float* getParameterValuePointer(int /*index*/) { return nullptr; }
    virtual void touchParameter(int /*index*/, bool /*begin*/) {}
    // Puts a port into one of the parameter's 8 slots (once); false when all are taken. With
    // connect false the port only leaves the slots of the parameter it is bound to.
    virtual bool connect(QZ_ControlPort* port, int index, bool connect);
    virtual QZ_ParameterInfo* findParameter(const char* module, const char* parameter);
    virtual void warnUnconnectedParameters();
    // Also restarts getNextMetaParameterName's walk.
    virtual int getNumMetaParameters();
    virtual int getNumMetaTargets() { return numMetaTargets; }
    virtual const char* getNextMetaParameterName(int unused);
    // meta and slot are 0-based; parameter -1 (or 0xFFFF) empties the slot; slot -1 chooses one.
    virtual void assignMetaTarget(int meta, int parameter, int slot);
    virtual int getMetaTarget(int meta, int slot);
    virtual void setParameterLocked(QZ_ParameterInfo* record, bool lock);
    virtual void buildModSourceNames(QZ_ParameterInfo* selector);
    virtual const char (*getModSourceNames())[kModSourceNameLength] { return modSourceNames; }
    virtual void updateModSourceUsage(bool force);
    virtual bool isModSourceParameter(QZ_ParameterInfo* record);
    // Copies the process description into destination.
    virtual void getPluginInfo(void* /*destination*/) {}

    // ===== preset lists, folders, navigation, loading and saving ================================
    // The preset code fills these in its own source files; the base answers nothing until then.
    // (setSelectedModule, nativePresetChanged, getStateInfo, setStateInfo and the view state
    // sit here for the slot order; they are this file's or the formats'.)
    // Bodies in QZ_View_Interface_presets.cpp, through the interface's QZ_View_PresetLists.
    virtual void addPresetLocation(const char* module, int kind);
    virtual const char* addTuningLocation(QZ_ParameterInfo* tuning);
    virtual void setSelectedModule(const char* name);
    virtual ModulePresetList* getModulePresetList(const char* module);
    virtual PresetFolder* getPresetRootFolder(const char* module);
    virtual PresetFolder* getCurrentPresetFolder(const char* module);
    virtual void setCurrentPresetFolder(PresetFolder* folder, const char* module);
    virtual PresetListItem* getFirstPresetItem(const char* module);
    // Every format supplies it.
    virtual void nativePresetChanged(const char* /*name*/) {}
    virtual void presentPresetChanged();
    virtual void setCurrentPresetName(const char* name, const char* suffix, const char* module);
    virtual const char* getCurrentPresetName(const char* module);
    virtual const char* getCurrentSuffix(const char* module);
    virtual void getPresetnameFromState(char* out, bool keepExtension);
    virtual PresetListItem* doesPresetExist(const char* name, const char* suffix, const char* module);
    virtual void goNextPreset(const char* module);
    virtual void goPrevPreset(const char* module);
    virtual void savePresetAs(const char* name, bool noQuestion);
    virtual void sendPresetNameToAudioMan(const char* name);
    virtual void rescanPresetFolder(const char* module);
    // Makes the folder in the one at `inFolder` (a path from the list's root, as
    // QZ_View_PresetLists::getModulePath gives), or in the current folder when null.
    virtual void createPresetFolder(const char* folderName, const char* module, const char* inFolder = nullptr);
    virtual void refreshCurrentPresetFolder(const char* module);
    virtual void scanPresetFolders(const char* module);
    virtual void readPresetFolder(const char* module);
    virtual void loadPreset(PresetListItem* item, const char* module, bool quiet);
    // The name is sanitised in place. True when the preset was written.
    virtual bool savePreset(char* name, const char* module, bool noQuestion, bool noRefresh);
    virtual void revealFile(QZ_FileObject* file);
    // Buffers from these three come from QZ_ALLOC; the caller frees them with QZ_FREE.
    virtual char* createFxpChunk(QZ_FileObject* /*file*/, int* /*size*/) { return nullptr; }
    virtual char* createJukeboxPatch(int* size);
    virtual char* getStateInfo(const char* /*module*/, int* /*size*/) { return nullptr; }
    virtual void setStateInfo(const void* /*data*/, int /*size*/, const char* /*module*/, PresetListItem* /*item*/) {}
    // ===== end of preset lists ... saving ========================================================

    virtual void clearMidiLearn(int value);
    virtual void selectPage(int page);
    virtual void setViewState(int state) { saveFormat = state; }
    virtual int getViewState() { return saveFormat; }
    virtual void* getNativeWindow() { return nullptr; }
    virtual void fillControllerAssignments(ControllerAssignmetChunk* /*chunk*/) {}
    // ===== end of slot order ==================================================================

    // LED rescales the graphics; a PAGE change highlights "#page%d" while "PagesOn" is 1.0
    // (or absent). The VST 3 view calls it too.
    void pageAndLedChanged(int index, float value);
    // The name cut at its first "/" (one in the last position stays), in a static buffer.
    static const char* stripModuleName(const char* name);

    // --- state for the formats and tests ---
    QZ_ControlPort* getConnection(int index, int slot) const;
    int getSelectedModuleIndex() const { return selectedModuleIndex; }
    const char* getSelectedModuleName() const { return selectedModuleName; }
    const char* getNativeSuffix() const { return nativeSuffix; }
    int getNumModSourceNames() const { return numModSourceNames; }
    std::uint32_t getLastModSourceMask(int k) const { return lastModSourceMask[k & 1]; }
    int getPublishedCount() const { return publishedCount; }
    int getFirstParameterOfModule(int module) const;
    // The lock of preset navigation, folder reading and loading (recursive).
    boost::recursive_mutex& getInterfaceLock() { return *interfaceLock; }

protected:
    // Allocates the module table (QZ_ALLOC, zeroed); the old one is freed.
    void allocateModuleTable(int count);
    // Allocates the published map (QZ_ALLOC) with every entry -1 (a hole answers nothing).
    void allocatePublishedMap(int count);
    void freeTables();
    int parameterIndexOf(const char* module, const char* parameter);
    // Around a state request for a module list of module presets: writes the module's index to
    // PCore "SelMod" and answers the selector's index for releaseStateModule; otherwise -1.
    int selectStateModule(const char* module);
    // The same lookup without the write: PCore "SelMod"'s index and the module's record for a
    // module list of module presets; otherwise -1 (record untouched).
    int stateModuleSelector(const char* module, const QZ_ModuleRecord*& record);
    void releaseStateModule(int selectorIndex);
    float* valuePointerOf(const char* module, const char* parameter);

    // 1.
    QZ_ViewMan* viewMan = nullptr;
    // 2. CONNECTIONS_PER_PARAMETER slots per parameter; sized by attachViewMan.
    QZ_ControlPort** connections = nullptr;
    int numConnectionParameters = 0;
    // 3.
    ModulePresetList* presetLists = nullptr;
    // 4. Only passed on to clearMidiLearnState.
    void* midiLearnPointer = nullptr;
    int midiLearnValue = 0;
    // 5.
    int numModules = 0;
    QZ_ModuleRecord* modules = nullptr;
    // 6. Lowest parameter index per module position (0 for a module without parameters).
    int* firstParameter = nullptr;
    // 7.
    int selectedModuleIndex = -1;
    char* selectedModuleName = nullptr;
    // 8.
    int saveFormat = 1;
    // 9.
    char nativeSuffix[16] = "zqp";
    // 10.
    int numMetaParameters = 0;
    int numMetaTargets = 0;
    int metaCyclePosition = 0;
    // 11.
    int numModSourceNames = 0;
    char (*modSourceNames)[kModSourceNameLength] = nullptr;
    // 12.
    int modUsageParameter[2] = {-1, -1};
    std::uint32_t lastModSourceMask[2] = {kModSourceMaskStart, kModSourceMaskStart};
    // 13. Published index to internal index; -1 for a published index without an entry.
    int publishedCount = 0;
    int* publishedMap = nullptr;
    // 14.
    int ledParameter = -1;
    int pageParameter = -1;
    int pagesOnParameter = -1;
    // 15. Valid only while a message is dispatched.
    const char* currentSubject = nullptr;
    const char* currentBody = nullptr;
    // 16.
    boost::recursive_mutex* interfaceLock = nullptr;

    // ===== preset lists (QZ_View_Interface_presets.cpp) ==========================================
    // The preset operations' worker, made on first use; it keeps the chain in presetLists and
    // locks interfaceLock.
    class PresetSide;
    struct PresetSideDeleter
    {
        void operator()(PresetSide* side) const;
    };
    std::unique_ptr<PresetSide, PresetSideDeleter> presetSide;
    QZ_View_PresetLists& presets();
    // ===== end of preset lists =====================================================================
};
