// The AAX description entries: the effect's components, meters and categories, and its render calls.
#include "QZ_AAX_EffectDescription.h"

#include "QZ_AAX_Parameters.h"
#include "QZ_AudioMan.h"
#include "QZ_DenormalGuard.h"
#include "QZ_Guarded.h"
#include "QZ_HostNotice.h"
#include "QZ_PluginDefinitions.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <boost/thread/recursive_mutex.hpp>

#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// Describes the named rows of the plug-in table to an AAX host and renders the audio blocks the
// host sends afterwards. GetEffectDescriptions walks the rows, and describeEffect gives each one a
// mono and a stereo component, its create procedures and its meters. The host then calls
// renderMono or renderStereo; both go through renderBatch to renderInstance, which fills the
// process state of the instance's QZ_AudioMan and runs it. The editor factory is shared by all
// effects and must be set before the host creates an editor.
constexpr std::uint32_t kProductID = 0x64695A6F; // "diZo", whatever the row
constexpr int kNumCreateProcedures = 16;
constexpr std::uint32_t kAllChannels = 0xFFFF;

// Read when an editor is created, not during the description, so it may be set after the effects
// are registered. Until then createEffectGUI returns null.
AAX_CreateProc effectGUIFactory = nullptr;

bool hasName(int row)
{
    // The range test comes first, so asking for the row just past the table is allowed and gives
    // false; GetEffectDescriptions does this at the last row.
    return row >= 0 && row < kNumPluginDefinitions && kPluginDefinitions[row].productName &&
           kPluginDefinitions[row].productName[0] != '\0';
}

// The host calls a create procedure without saying which effect it wants, so each row needs its
// own function with the row number compiled in.
template <int Row>
AAX_IObject* createParameters()
{
    QZ_STD::trace("Create %d", Row);
    return QZ_STD::guarded("AAX create parameters", nullptr, [&]() -> AAX_IObject* {
        // With nothrow, a failed allocation comes back as null instead of an exception.
        return new (std::nothrow) QZ_AAX_Parameters(kPluginDefinitions[Row]);
    });
}

template <int... Rows>
constexpr std::array<AAX_CreateProc, sizeof...(Rows)> createTable(std::integer_sequence<int, Rows...>)
{
    // Expands to one function pointer per row, in order, so entry i creates the parameters for row
    // i.
    return {&createParameters<Rows>...};
}

constexpr auto createProcedures = createTable(std::make_integer_sequence<int, kNumCreateProcedures>());

AAX_IObject* createEffectGUI()
{
    return QZ_STD::guarded("AAX create editor", nullptr,
                           [&]() -> AAX_IObject* { return effectGUIFactory ? effectGUIFactory() : nullptr; });
}

// The parts in which the mono and stereo components differ. meters points at a static array and is
// not owned.
struct ComponentKind
{
    std::uint32_t stemFormat;
    const AAX_CTypeID* meters;
    std::uint32_t numMeters;
    AAX_RenderProc render;
};

// Each id used here must also appear in the meter table of describeEffect, which gives it a name
// and a direction.
constexpr AAX_CTypeID kMonoMeters[] = {aaxFourCC("Min "), aaxFourCC("MdsO")};
constexpr AAX_CTypeID kStereoMeters[] = {aaxFourCC("MinL"), aaxFourCC("MinR"), aaxFourCC("MdsL"), aaxFourCC("MdsR")};

// Builds one component: its context fields first, then the properties, and last the render
// procedure that takes those properties. Either descriptor coming back null ends the work with
// kAAX_NullObject.
AAX_Result describeComponent(AAX_IEffectDescriptor& effect, const QZ_PluginDefinition& row, const ComponentKind& kind)
{
    AAX_IComponentDescriptor* c = effect.NewComponentDescriptor();
    if (!c)
        return kAAX_NullObject;
    c->Clear();
    c->AddAudioIn(kAAXField_Inputs);
    c->AddAudioOut(kAAXField_Outputs);
    c->AddAudioBufferLength(kAAXField_BufferLength);
    // Only rows with two input busses get a side-chain field; the same test guards a property
    // below, so the two must stay in step.
    if (row.inputBusses == 2)
        c->AddSideChainIn(kAAXField_SideChain);
    c->AddMeters(kAAXField_Meters, kind.meters, kind.numMeters);
    c->AddDataInPort(kAAXField_Bypass, sizeof(std::int32_t));
    char name[64];
    QZ_STD::snprintf(name, sizeof name, "%s MIDI In", row.productName);
    c->AddMIDINode(kAAXField_MidiIn, kAAX_MIDINode_LocalInput, name, kAllChannels);
    QZ_STD::snprintf(name, sizeof name, "%s MIDI Out", row.productName);
    c->AddMIDINode(kAAXField_MidiOut, kAAX_MIDINode_LocalOutput, name, kAllChannels);
    QZ_STD::snprintf(name, sizeof name, "%s MIDI Transport", row.productName);
    c->AddMIDINode(kAAXField_MidiTransport, kAAX_MIDINode_Transport, name, kAllChannels);
    QZ_STD::trace("outDesc.AddPrivateData");
    // Pointer-sized: one audio manager pointer, and the 16 delay-line pointers.
    c->AddPrivateData(kAAXField_AudioMan, static_cast<std::int32_t>(sizeof(QZ_AudioMan*)));
    // Reserves the size of kNumDelayLines pointers, not of the delay lines themselves.
    c->AddPrivateData(kAAXField_BypassDelays, static_cast<std::int32_t>(QZ_AAX_Parameters::kNumDelayLines * sizeof(sampleDelay*)));
    QZ_STD::trace("/ outDesc.AddPrivateData");

    AAX_IPropertyMap* properties = c->NewPropertyMap();
    if (!properties)
        return kAAX_NullObject;
    properties->AddProperty(kAAX_Property_ManufacturerID, row.vendorCode);
    properties->AddProperty(kAAX_Property_ProductID, kProductID);
    properties->AddProperty(kAAX_Property_InputStemFormat, kind.stemFormat);
    properties->AddProperty(kAAX_Property_OutputStemFormat, kind.stemFormat);
    properties->AddProperty(kAAX_Property_60, 1);
    if (row.inputBusses == 2)
        properties->AddProperty(kAAX_Property_116, 1);
    // The stem format is mixed in so that the mono and stereo components of one row get different
    // ids.
    const std::uint32_t nativeID = row.pluginID + kind.stemFormat * 8u;
    QZ_STD::trace("aax NativeID %d", static_cast<int>(nativeID));
    properties->AddProperty(kAAX_Property_PlugInID_Native, nativeID);
    c->AddProcessProc_Native(kind.render, properties);
    return effect.AddComponent(c);
}

// Fills in the descriptor for row r, which must be a valid index, as it is used unchecked. The
// first component that fails ends the work with its result, and the caller then does not add the
// effect.
AAX_Result describeEffect(AAX_IEffectDescriptor* effect, int r)
{
    if (!effect)
        return kAAX_NullObject;
    const QZ_PluginDefinition& row = kPluginDefinitions[r];
    effect->AddName(row.productName);
    QZ_STD::trace("AAX processCategory %d", row.definitionKind);
    effect->AddCategory(QZ_AAX::categoryFor(row.definitionKind));

    const ComponentKind mono{kAAX_StemFormat_Mono, kMonoMeters, 2, &QZ_AAX::renderMono};
    const ComponentKind stereo{kAAX_StemFormat_Stereo, kStereoMeters, 4, &QZ_AAX::renderStereo};
    for (const ComponentKind* kind : {&mono, &stereo})
    {
        const AAX_Result r2 = describeComponent(*effect, row, *kind);
        if (r2 != kAAX_Success)
            return r2;
    }

    int procedure = r;
    // The table has 16 entries, so row 16 and above are logged and use entry 0, which keeps the
    // index in range.
    if (r > kNumCreateProcedures - 1)
    {
        QZ_STD::trace("AAX: Invalid indexInPlugDef %d", r);
        procedure = 0;
    }
    const AAX_CreateProc create = createProcedures[static_cast<std::size_t>(procedure)];
    QZ_STD::trace("iProcPtr %X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(create)));
    effect->AddProcPtr(create, kAAX_ProcPtr_CreateEffectParameters);
    QZ_STD::trace("Describing QZ_AAX_EffectGUI_...");
    effect->AddProcPtr(&createEffectGUI, kAAX_ProcPtr_CreateEffectGUI);

    struct Meter
    {
        AAX_CTypeID id;
        const char* name;
        std::int32_t type;
    };
    // All six meters are described once for the effect, though the mono component uses two of them
    // and the stereo one four.
    static constexpr Meter meters[] = {
        {aaxFourCC("Min "), "Input", kAAX_MeterType_Input},    {aaxFourCC("MinL"), "LeftIn", kAAX_MeterType_Input},
        {aaxFourCC("MinR"), "RightIn", kAAX_MeterType_Input},  {aaxFourCC("MdsO"), "Output", kAAX_MeterType_Output},
        {aaxFourCC("MdsL"), "LeftOut", kAAX_MeterType_Output}, {aaxFourCC("MdsR"), "RightOut", kAAX_MeterType_Output}};
    for (const Meter& m : meters)
    {
        AAX_IPropertyMap* properties = effect->NewPropertyMap();
        if (!properties)
            return kAAX_NullObject;
        properties->AddProperty(kAAX_Property_MeterType, m.type);
        properties->AddProperty(kAAX_Property_MeterOrientation, kAAX_MeterOrientation_Default);
        effect->AddMeterDescription(m.id, m.name, properties);
    }
    return kAAX_Success;
}

// --- rendering ---------------------------------------------------------------------------------------

void silence(const QZ_AAX_AlgorithmContext& context, int channels)
{
    // A missing length counts as zero frames, so the outputs are left untouched.
    const int frames = context.bufferLength ? *context.bufferLength : 0;
    if (!context.outputs || frames <= 0)
        return;
    for (int c = 0; c < channels; ++c)
        if (float* out = context.outputs[c])
            std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames));
}

void readTransport(AAX_ITransport& transport, QZ_ProcessState& state)
{
    // The results of the transport calls are not checked; each variable starts with a usable value
    // in case a call leaves it alone.
    double tempo = 120.0;
    transport.GetCurrentTempo(&tempo);
    // Written as a negated comparison so that NaN also falls back to 120.
    if (!(tempo >= 10.0))
        tempo = 120.0;
    std::int64_t ticks = 0;
    transport.GetCurrentTickPosition(&ticks);
    std::uint32_t ticksPerQuarter = 0;
    transport.GetTicksPerQuarter(&ticksPerQuarter);
    // Both divisions below use this value, so zero must be replaced.
    if (ticksPerQuarter == 0)
        ticksPerQuarter = 192;
    // Position in quarter notes: 1920 ticks at 960 per quarter give 2.0.
    const double songPosition = static_cast<double>(ticks) / ticksPerQuarter;
    std::int64_t location = 0;
    transport.GetCurrentNativeSampleLocation(&location);
    std::int32_t bar = 1;
    std::int32_t beat = 1;
    std::int64_t beatTicks = 0;
    transport.GetBarBeatPosition(&bar, &beat, &beatTicks, location);
    // Bars and beats arrive counted from 1; the sum below needs the beats already completed.
    bar -= 1;
    beat -= 1;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    transport.GetCurrentMeter(&numerator, &denominator);
    if (denominator == 0)
        denominator = 1;
    // Quarters since the bar began. In 6/8 the fourth beat has index 3, and 3 * 4 / 8 is 1.5.
    const double inBar = beat * 4.0 / denominator + static_cast<double>(beatTicks) / ticksPerQuarter;
    state.tempo = tempo;
    state.QuartersPerBar = static_cast<float>(numerator * 4.0 / denominator);
    // The second argument is where the current bar starts: position 7.5 with 1.5 quarters into the
    // bar gives 6.0.
    state.setCurrentQuarter(songPosition, songPosition - inBar);
}

// Renders one block for one instance. Buffers, MIDI, length and transport must be in the process
// state before the engine runs, so process or renderBypass comes after all of them.
void renderInstance(const QZ_AAX_AlgorithmContext& context, int channels)
{
    // The field points at a private-data slot that holds the manager pointer, so both levels are
    // tested; without a manager the block is silent.
    QZ_AudioMan* man = context.audioMan ? *context.audioMan : nullptr;
    if (!man)
    {
        silence(context, channels);
        return;
    }
    // The audio thread never waits: while a host thread loads a state the block is silence
    // (the manager skips it) and the values handed over wait for the next one.
    boost::unique_lock<boost::recursive_mutex> engine(man->getProcessLock(), boost::try_to_lock);
    // Tied to the lock like the closing notice at the end, so a block that did not get the lock
    // sends neither.
    if (engine.owns_lock())
        man->notifyHost(kHostBlockStarts, 0);
    // MIDI thru, and into the engine, also while bypassed.
    if (AAX_CMidiStream* stream = context.midiIn ? context.midiIn->GetNodeBuffer() : nullptr)
    {
        // A stream without a packet buffer is treated as empty.
        for (std::uint32_t i = 0; stream->buffer && i < stream->bufferSize; ++i)
        {
            const AAX_CMidiPacket& packet = stream->buffer[i];
            if (context.midiOut)
                context.midiOut->PostMIDIPacket(&packet);
            man->receiveMidiBytes(packet.data, static_cast<int>(packet.timestamp));
        }
    }

    QZ_ProcessState& state = *man->getProcessState();
    // The state outlives the block, so old buffer pointers are cleared before the ones present now
    // are filled in.
    for (int i = 0; i < 16; ++i)
    {
        state.outputs[i] = nullptr;
        state.inputs[i] = nullptr;
        state.sidechains[i] = nullptr;
    }
    float* const* in = context.inputs;
    float* const* out = context.outputs;
    if (in)
    {
        state.inputs[0] = in[0];
        // In mono both slots share the single input buffer, so code that expects a pair still
        // finds two valid pointers.
        state.inputs[1] = in[channels > 1 ? 1 : 0];
    }
    if (out)
    {
        state.outputs[0] = out[0];
        // In mono both output slots point to the same buffer, so whatever is written to one is
        // seen in the other.
        state.outputs[1] = out[channels > 1 ? 1 : 0];
    }
    // The sidechain channel follows the main inputs.
    if (in && man->getProcessDescription()->inputBusses > 1 && context.sideChain)
    {
        const std::int32_t index = *context.sideChain;
        // The index counts within the inputs array, where 0 is a main input. The limit is channels
        // because the side chain comes right behind the main inputs: 1 in mono, 2 in stereo. Both
        // side-chain slots share that buffer.
        if (index > 0 && index <= channels && in[index])
            state.sidechains[0] = state.sidechains[1] = in[index];
    }

    const int frames = context.bufferLength ? *context.bufferLength : 0;
    // A missing or negative length becomes an empty block.
    state.blockLength = frames > 0 ? frames : 0;
    if (AAX_ITransport* transport = context.midiTransport ? context.midiTransport->GetTransport() : nullptr)
        readTransport(*transport, state);

    // A missing bypass field counts as not bypassed. On active blocks the bypass delay is fed
    // before process runs.
    if (context.bypass && *context.bypass != 0)
        man->renderBypass();
    else
    {
        man->feedBypassDelay();
        man->process();
    }
    if (engine.owns_lock())
        man->notifyHost(kHostBlockEnded, 0);
}

void renderBatch(void* const* first, void* const* last, int channels)
{
    // Both guards are made once and last until every instance in the batch is done.
    const QZ_Platform::DenormalGuard guard;
    const QZ_ThreadCheck::AudioScope audioThread;
    for (void* const* it = first; it && it < last; ++it)
    {
        const auto* context = static_cast<const QZ_AAX_AlgorithmContext*>(*it);
        if (!context)
            continue;
        // Each instance has its own guard, so an exception in one does not keep the others from
        // rendering. The lambda returns true only after a complete block; otherwise the fallback
        // false leads to silence over whatever was written.
        const bool rendered = QZ_STD::guarded("AAX render", false, [&] {
            renderInstance(*context, channels);
            return true;
        });
        if (!rendered)
            silence(*context, channels);
    }
}
} // namespace

// Maps the definition kind of a row to an AAX category. Kinds 2 and 7 share one, as do 4 and 8,
// and an unknown kind gives 0.
std::uint32_t QZ_AAX::categoryFor(int processCategory)
{
    switch (processCategory)
    {
    case 0: return kAAX_Category_SWGenerators;
    case 1: return kAAX_Category_Delay;
    case 2:
    case 7: return kAAX_Category_Modulation;
    case 3: return kAAX_Category_Reverb;
    case 4:
    case 8: return kAAX_Category_Harmonic;
    case 5: return kAAX_Category_EQ;
    case 6: return kAAX_Category_Dynamics;
    default: return 0;
    }
}

// The product name is the only part that varies, so names must differ between rows for the ids to
// differ. A null name is treated as empty text.
void QZ_AAX::effectID(char* out, int capacity, const char* productName)
{
    QZ_STD::snprintf(out, capacity, "com.zavo.%s.aax.effect.id", productName ? productName : "");
}

void QZ_AAX::setEffectGUIFactory(AAX_CreateProc factory)
{
    effectGUIFactory = factory;
}

void QZ_AAX::renderMono(void* const* first, void* const* last)
{
    // The channel count must match the stem format the procedure is registered with in
    // describeEffect, since it decides how many buffers are used.
    renderBatch(first, last, 1);
}

void QZ_AAX::renderStereo(void* const* first, void* const* last)
{
    renderBatch(first, last, 2);
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    // The host calls this directly, so an exception is turned into kAAX_Failed instead of passing
    // into the host.
    return QZ_STD::guarded("GetEffectDescriptions", kAAX_Failed, [&]() -> AAX_Result {
        QZ_STD::trace("GetEffectDescriptions()");
        if (!collection)
            return kAAX_NullObject;
        AAX_Result result = kAAX_Success;
        // Without a named first row no effect is added, but the package details below are still
        // set.
        if (hasName(0))
        {
            for (int row = 0; row < kNumPluginDefinitions; ++row)
            {
                AAX_IEffectDescriptor* effect = collection->NewDescriptor();
                result = describeEffect(effect, row);
                // Only a fully described effect is added; after a failure the loop goes on with
                // the next row.
                if (result == kAAX_Success)
                {
                    char id[256];
                    QZ_AAX::effectID(id, sizeof id, kPluginDefinitions[row].productName);
                    QZ_STD::trace("%d - %s", row, id);
                    collection->AddEffect(id, effect);
                }
                // The first row without a name ends the list: with names in rows 0, 1 and 3, only
                // 0 and 1 are described.
                if (!hasName(row + 1))
                    break;
            }
        }
        collection->SetManufacturerName("zavo");
        collection->AddPackageName("QZ_PACKAGE_NAME");
        collection->SetPackageVersion(1);
        QZ_STD::trace("GetEffectDescriptions() Done!");
        return result;
    });
}
