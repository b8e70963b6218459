// The processing side of the AAX adapter, one per plug-in instance, made by the create
// procedure of its plug-in definition row (QZ_AAX_EffectDescription). It owns the instance's
// audio manager, publishes every automatable framework parameter (meters excepted) as an AAX
// parameter behind the host's master bypass, keeps values in step both ways, hands the
// algorithm its private data (the audio manager pointer and 16 bypass delay lines), reports
// latency, and saves and loads the state as the one chunk "zavo".
//
// Threads: every AAX call comes from a host thread (GenerateCoefficients and ResetFieldData
// from the host's coefficient and reset paths); the audio manager's notifications may come
// from the audio thread and only set atomic values and flags there. Once blocks render, the
// host thread never writes the engine: parameter values wait in the hand-over that the
// render callback takes before each block (kHostBlockStarts), reads answer what it
// published after the block (kHostBlockEnded), and states and complex blocks are loaded
// and read while the host thread holds the engine, which the render callback only tries.
// Every host call catches what its work throws, traces it and answers kAAX_Failed.
//
// Changes the editor has to show (unpublished parameters, program changes) are not pushed
// into the editor: they are marked in the GUI change queue, which the editor's timer drains.
#pragma once

#include "AAX_EffectParameters.h"
#include "QZ_GuiChangeQueue.h"
#include "QZ_ParameterHandOff.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QZ_AAX_ViewInterface;
class QZ_AudioMan;
class sampleDelay;
struct QZ_ParameterInfo;
struct QZ_PluginDefinition;

class QZ_AAX_Parameters : public AAX_CEffectParameters
{
public:
    static constexpr AAX_CTypeID kChunkID = aaxFourCC("zavo");
    static constexpr AAX_CTypeID kManufacturerID = aaxFourCC("Qzvm");
    static constexpr int kNumDelayLines = 16;
    static constexpr int kDelayLineLength = 4096;
    // Fields of the algorithm context this object serves.
    static constexpr AAX_CFieldIndex kFieldBypass = 0;
    static constexpr AAX_CFieldIndex kFieldAudioMan = 4;
    static constexpr AAX_CFieldIndex kFieldBypassDelays = 10;
    // Parameter flag: host and GUI re-read every parameter after a change.
    static constexpr std::int32_t kFlagReloadAll = 0x2000;
    static constexpr const char* kMasterBypassID = "MasterBypassID";

    // Makes the product's audio manager for a plug-in ID; the product installs it.
    using AudioManFactory = QZ_AudioMan* (*)(std::uint32_t pluginID);
    static void setAudioManFactory(AudioManFactory factory);
    // Whole seconds of the in-song test (the C runtime's time by default); tests install theirs.
    using Clock = std::int64_t (*)();
    static void setClock(Clock clock);

    // The row of the plug-in definition table this instance plays.
    explicit QZ_AAX_Parameters(const QZ_PluginDefinition& row);
    ~QZ_AAX_Parameters() override;

    AAX_Result EffectInit() override;
    AAX_Result Uninitialize() override;
    AAX_Result UpdateParameterNormalizedValue(const char* id, double value, std::int32_t source) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) override;

    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const override;

    // --- the editor's custom-data channel (QZ_AAX_Parameters_customData.cpp, ids of
    // QZ_AAX_CustomData). Sizes and indices are checked: a block that does not fit the caller's
    // size answers kAAX_IncorrectSize, an unknown id or index kAAX_InvalidParameterID.
    AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data, std::uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override;

    // Sets every host parameter from the framework's current values.
    void UpdateParametersInHost();

    // The AAX id of a framework parameter: lowercase hexadecimal of its published index. One
    // process-wide buffer: use the text before the next call. Host threads.
    static const char* parameterIdString(const QZ_ParameterInfo* record);

    // The host's parameter index of published parameter p, and back; -1 when there is none
    // (meters are not host parameters, and the master bypass is host parameter 0).
    int hostIndexOfPublished(int publishedIndex) const;
    int publishedIndexOfHost(int hostIndex) const;

    // Unpublished parameters the core changed and program changes, for the editor's timer.
    QZ_GuiChangeQueue& getGuiChanges() { return guiChanges; }

    // The editor's view interface while an editor is open (null unregisters); not owned.
    void setViewInterface(QZ_AAX_ViewInterface* view) { viewInterface = view; }
    QZ_AAX_ViewInterface* getViewInterface() const { return viewInterface; }

    QZ_AudioMan* getAudioMan() const { return audioMan; }
    std::uint32_t getPluginID() const { return pluginID; }
    std::int32_t getChunkDirtyCount() const { return chunkDirty.load(); }
    bool isBypassPending() const { return bypassPending.load(); }
    sampleDelay* getDelayLine(int i) const { return i >= 0 && i < kNumDelayLines ? delayLines[i] : nullptr; }
    std::int64_t getCreationTime() const { return creationTime; }

private:
    // Holds the engine on a host thread for a state load, a state or complex block read or a
    // value set before blocks render: values handed over before come first, and the values
    // the work leaves are published when it ends.
    class EngineHold
    {
    public:
        explicit EngineHold(QZ_AAX_Parameters& owner);
        ~EngineHold();
        EngineHold(const EngineHold&) = delete;
        EngineHold& operator=(const EngineHold&) = delete;

    private:
        QZ_AAX_Parameters& owner;
    };

    // Host threads: a plain value for internal parameter index, into the engine at once
    // before blocks render, else at the start of the next block.
    void setEngineValue(int index, float plain);
    // Host threads: the engine's value as this thread may see it.
    float engineValue(int index) const;
    // Host threads: host parameters the engine changed during blocks follow now.
    void followEngineChanges();
    bool onRenderThread() const;

    // The size the editor must provide for a block id; false for an unknown id.
    bool getPropertySize(std::uint32_t id, std::uint32_t& size);
    AAX_Result readCustomData(std::uint32_t id, std::uint32_t size, void* data, std::uint32_t* written);
    // The reads of readCustomData, one per kind of block; each sets answered to the bytes written.
    AAX_Result readPropertySize(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readParameterList(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readModuleList(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readValueString(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readPluginInfo(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readGuiChanges(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readState(std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    AAX_Result readParameterData(std::uint32_t id, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& answered);
    static int notify(int type, int value, void* user);
    void handleNotification(int type, int value);
    void reportLatency();
    // Sets host parameter hostIndex from the framework value of its record's type.
    void setHostValue(int hostIndex, const QZ_ParameterInfo& record, float value);
    void releaseDelayLines();

    // Members of the design, in order.
    char masterBypassID[32] = "";
    std::atomic<bool> bypassPending{false};
    std::uint32_t pluginID;
    QZ_AudioMan* audioMan = nullptr;
    sampleDelay* delayLines[kNumDelayLines] = {};
    std::int64_t creationTime = 0;
    std::atomic<std::int32_t> chunkDirty{0};
    const char* stateBuffer = nullptr;
    int stateSize = 0;
    QZ_AAX_ViewInterface* viewInterface = nullptr;

    const char* productName;
    // Host parameter index <-> published index, built by EffectInit.
    std::vector<int> publishedByHost;
    std::vector<int> hostByPublished;
    QZ_GuiChangeQueue guiChanges;
    // Values from host threads on their way into the engine, and its values on the way back.
    QZ_ParameterHandOff handedValues;
    // Raised after the first block's values are published: from then on the engine is the
    // render callback's.
    std::atomic<bool> rendering{false};
    std::atomic<std::thread::id> renderThread{};
    // Published parameters the engine changed during a block, and whether a program change
    // there asks for every host parameter; the next host call follows them.
    QZ_GuiChangeQueue hostChanges;
    std::atomic<bool> hostReloadWanted{false};
    // The state a size query for it exported, for the reads that follow.
    std::vector<char> preparedState;
    bool statePrepared = false;
};
