// The view interface of host formats whose editor runs in the engine's process and may call
// the audio manager directly (the base of the VST 3 view). At attach time it copies the
// audio manager's module and parameter records (the view writes meta ranges and module
// in-use flags into its copies), builds the published map and the modulation-source names;
// values are read from and written to the audio manager.
//
// The subclass supplies getAudioMan, resizeEditor and touchParameter; an adapter whose blocks
// render on another thread also hands the view what they publish (shownValue,
// engineReadings), and the view reads the engine only while none render. GUI thread, except the
// mark operations: hosts and the engine report changes from any thread (also the audio
// thread) through markParameterChanged and markPresetChanged, and the view applies them on
// its next tick on the GUI thread. Marks count from attachViewMan on: the host layer hands
// the view to other threads only after the view manager attached it.
#pragma once

#include "QZ_GuiChangeQueue.h"
#include "QZ_View_Interface.h"

#include <cstdint>
#include <functional>

class QZ_EngineReadings;

class QZ_Base_View_Interface : public QZ_View_Interface
{
public:
    static constexpr std::int32_t kTag = 0x61755649;

    // Native suffix "fxp".
    QZ_Base_View_Interface();
    ~QZ_Base_View_Interface() override;

    // --- overrides in slot order ---
    using QZ_View_Interface::getModuleInfo;
    using QZ_View_Interface::getNumParameters;
    // From the copy; null outside it, and for a published index without a parameter.
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    int getNumParameters() override { return numParameterCopies; }
    int getNumModules() override { return numModules; }
    // Null outside 0..count - 1.
    QZ_ModuleRecord* getModuleInfo(int index) override;
    // Takes the newest meters and blocks, applies the changes marked by other threads, then
    // pumps InterCom.
    void processInterComMessages() override;
    void attachViewMan(QZ_ViewMan* viewMan) override;
    void view_setParameter(int index, const void* value) override;
    // Where view_setParameter puts a plain value: the audio manager at once, unless the
    // adapter hands it to the audio thread.
    virtual void setEngineValue(int index, float plain);
    // Integer parameters by their value names.
    void getParameterValueString(int index, const float* value, char* out) override;
    // A meter's value or a complex parameter's block from the engine's readings where they hold
    // it (valid until the next tick), else the engine's; otherwise one scratch float with
    // shownValue's value, valid until the next call.
    float* getParameterValuePointer(int index) override;
    // Copies the audio manager's process description (a QZ_ProcessDescription).
    void getPluginInfo(void* destination) override;
    void nativePresetChanged(const char* name) override;
    void presentPresetChanged() override;
    // A copy of the state (QZ_ALLOC; the caller frees it); a module list's module is selected in
    // "SelMod" only for the time of the request.
    char* getStateInfo(const char* module, int* size) override;
    // The VST 2 program file (".fxp") of the current state, named after the current preset
    // (QZ_ALLOC; the caller frees it); null without state. (QZ_Base_View_Interface_fxp.cpp)
    char* createFxpChunk(QZ_FileObject* file, int* size) override;

    // --- own operations ---
    virtual void externSetPresetName(const char* name);
    // Any thread, the audio thread included (real-time safe): the parameter changed; the
    // view shows it on its tick.
    void markParameterChanged(int index);
    // Any thread, the audio thread included (real-time safe): the host or engine changed the
    // preset.
    void markPresetChanged();
    // GUI thread: shows what was marked. Returns the number of parameters refreshed.
    int applyMarkedChanges();
    // Makes the next presentPresetChanged only clear the flag (around state imports).
    void setIgnorePresetNotification(bool on) { ignorePresetNotification = on; }
    bool isPresetNotificationIgnored() const { return ignorePresetNotification; }
    std::int32_t getTag() const { return tag; }

protected:
    // A copy of the audio manager's state (QZ_ALLOC; the caller frees it), its size in size;
    // null without state. The caller holds what the export needs.
    static char* copyOfState(QZ_AudioMan* audioMan, int* size);
    // A plain value as the GUI thread may read it: the engine's, unless the adapter hands over
    // what its blocks publish.
    virtual float shownValue(int index);
    // The copies of meters and blocks the adapter's blocks hand over; null where the view reads
    // the engine at any time.
    virtual QZ_EngineReadings* engineReadings() { return nullptr; }
    // Runs a read of the engine's records (modules, parameters, the process description), which
    // state loads and exports write: an adapter whose host may run those on another thread holds
    // the engine for it. Here it simply runs.
    virtual void readEngineRecords(const std::function<void()>& read) { read(); }
    // The bytes of a complex parameter's block that an edit hands to the audio manager.
    static int complexDataLength(const QZ_ParameterInfo& info, const void* value);
    // The last step of attachViewMan: the view manager shows the preset name.
    virtual void attachFinished();
    // The preset file the state names (PCore "PFile"): `text` keeps the part before the first
    // dot of a name longer than four characters, the answer is the extension after it (empty
    // without a dot); null when the core has no such parameter. `initialise`: "..." reads as
    // "initialize".
    const char* readStoredPresetFile(char (&text)[256], bool initialise);

    // The module and parameter copies of attachViewMan; answers the modulation-source selector.
    QZ_ParameterInfo* copyEngineRecords(QZ_AudioMan& audioMan);

    std::int32_t tag = kTag;
    int numParameterCopies = 0;
    QZ_ParameterInfo* parameterCopy = nullptr;
    float valueScratch = 0.0f;
    bool ignorePresetNotification = false;
    QZ_GuiChangeQueue changes;
};
