// The circuit: adding children, their process slots, parameters and modulation outputs.
#include "QZ_CircuitObject.h"

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject_records.h"
#include "QZ_EngineMessage.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_Modulator.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Counts slots, switches and parameters while children are added, then lays those counts out as
// tables in one global data block and steers rendering through them. Children have to be added
// before the block is sized, because getGlobalDataSize and memoryAssigned both work from the
// counts. memoryAssigned then builds a slot per child, or per channel copy, with a process
// function and data pointers. After that, setProcessOrderCount and setModule may rewrite the
// render order, parameterChanged turns switch values into slot flags and fades, and receiveMessage
// refreshes the process functions. MIDI controllers go into lanes in the voice header.
constexpr int kFadeShift = 16;
// Length of a full switch fade, in the units a slot counts down. The remaining count sits in flag
// bits 16 to 27, above the on bit (bit 0).
constexpr int kFadeUnits = 511;


// The alignment must be a power of two for the mask to work: with 16, 20 bytes become 32 and 32
// stay 32.
int alignUp(int bytes, int alignment)
{
    return (bytes + alignment - 1) & ~(alignment - 1);
}

// A switch change: a fade in progress reverses from where it stands, a settled slot starts
// a full fade.
void switchSlot(QZ_ProcessSlot& slot, int on)
{
    // With 200 units left, the reversed fade gets 511 - 200 = 311; a settled slot has 0 left and
    // gets 511. The mask clears the old count and the on bit and keeps the other flags.
    const int remaining = (slot.flags >> kFadeShift) & 0xFFF;
    slot.flags = ((kFadeUnits - remaining) << kFadeShift) | (slot.flags & static_cast<std::int32_t>(0xf000fffe)) | on;
}

// The selector takes one port however many values it offers.
int selectorPorts(int selectorCount)
{
    return selectorCount != 0 ? 1 : 0;
}
} // namespace

QZ_CircuitObject::QZ_CircuitObject(QZ_AudioMan* inManager, const char* inName, int channels, int inChannelOffset)
    : QZ_AudioObject(inManager, inName)
{
    channelOffset = inChannelOffset;
    // The four modulation outputs match the four lanes handleEvent fills and the first four names
    // in getModOutputInfo.
    update(kContainer | kMidiReceiver, 3, channels, 4, 4);
}

QZ_CircuitObject::~QZ_CircuitObject()
{
    if (records)
        QZ_FREE(records);
}

// False means the node was not linked into the tree and no count changed, so it stays with the
// caller.
bool QZ_CircuitObject::addChildChecked(QZ_Tree* node)
{
    auto* child = dynamic_cast<QZ_AudioObject*>(node);
    if (!child)
        return false;
    if (child->getNumChannels() > numChannels)
    {
        QZ_STD::trace("CIRCUIT ERROR: AudioObject %s needs more Channels than available! %d vs %d", child->typeName(),
                      child->getNumChannels(), numChannels);
        return false;
    }
    QZ_AudioObject::addChild(child);
    if ((child->getMessageMask() & kChannelSplitChild) && channelSplit != 0)
    {
        // A 2-channel child in an 8-channel split circuit gets 4 slots. The multiplier has to
        // match, because memoryAssigned asks the child for voice data copies 0 to 3.
        const int copies = numChannels / child->getNumChannels();
        child->setVoiceMultiplier(copies);
        numSlots += copies;
    }
    else
        numSlots += 1;
    if (child->getMessageMask() & kSwitchable)
    {
        numParameters += 1;
        numSwitches += 1;
    }
    return true;
}

void QZ_CircuitObject::addChild(QZ_Tree* child)
{
    addChildChecked(child);
}

int QZ_CircuitObject::getVoiceDataSize()
{
    return static_cast<int>(sizeof(QZ_CircuitVoiceHeader));
}

// The blocks and their rounding must match the cursor steps in memoryAssigned one for one, or the
// tables there would run past the memory handed out.
int QZ_CircuitObject::getGlobalDataSize()
{
    int bytes = alignUp(static_cast<int>(sizeof(QZ_CircuitGlobalHeader)), 16);
    bytes += alignUp(numSwitches * static_cast<int>(sizeof(QZ_CircuitSwitch)), 16);
    bytes += alignUp(numSlots * static_cast<int>(sizeof(QZ_ProcessSlot)), 16);
    bytes += alignUp(numSlots * static_cast<int>(sizeof(std::int32_t)), 16);
    return bytes;
}

void QZ_CircuitObject::addExtraParameter()
{
    numParameters += 1;
    extraParameter = true;
}

// Later ports and records are numbered from ownParameters, so this belongs before memoryAssigned
// builds the records. A second call returns 0 and changes nothing.
int QZ_CircuitObject::removeOwnParameters()
{
    const int removed = ownParameters;
    numParameters -= ownParameters;
    ownParameters = 0;
    return removed;
}

// valueCount must not be 0, which stands for no selector. With 4 values the record's maxValue
// becomes 3.
void QZ_CircuitObject::addSelectorParameter(int valueCount)
{
    numParameters += 1;
    selectorCount = valueCount;
}

// Shortens the render order without touching the slots themselves. A count of 0 empties it so that
// setModule can fill it anew.
void QZ_CircuitObject::setProcessOrderCount(int count)
{
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return;
    // The order array holds numSlots entries.
    if (count < 0)
        count = 0;
    if (count > header->numSlots)
        count = header->numSlots;
    header->orderCount = count;
}

void QZ_CircuitObject::memoryAssigned(QZ_ProcessState* inState)
{
    // Records are packed as own parameters, selector, switches, extra. With 3 own, a selector, 2
    // switches and the extra one, they take indices 0-2, 3, 4-5 and 6. The array is allocated
    // once, but its contents are rewritten on each call.
    const int selector = selectorPorts(selectorCount);
    const int count = ownParameters + selector + numSwitches + (extraParameter ? 1 : 0);
    if (count != 0 && !records)
    {
        records = static_cast<QZ_ParameterInfo*>(QZ_ALLOC(sizeof(QZ_ParameterInfo) * static_cast<std::size_t>(count)));
        numRecords = count;
    }
    for (int p = 0; p < ownParameters; ++p)
        records[p] = QZ_CircuitRecords::base()[p];
    if (selector)
    {
        records[ownParameters] = QZ_CircuitRecords::routing();
        records[ownParameters].maxValue = static_cast<float>(selectorCount - 1);
    }
    for (int s = 0; s < numSwitches; ++s)
        records[ownParameters + selector + s] = QZ_CircuitRecords::switchTemplate();
    if (extraParameter)
    {
        extraIndex = firstSwitchPort() + numSwitches;
        records[count - 1] = QZ_CircuitRecords::syncTrigger();
    }

    state = inState;
    char* cursor = static_cast<char*>(globalData);
    auto* header = reinterpret_cast<QZ_CircuitGlobalHeader*>(cursor);
    cursor += alignUp(static_cast<int>(sizeof(QZ_CircuitGlobalHeader)), 16);
    header->firstModBuffer = firstModBuffer;
    header->switches = numSwitches > 0 ? reinterpret_cast<QZ_CircuitSwitch*>(cursor) : nullptr;
    cursor += alignUp(numSwitches * static_cast<int>(sizeof(QZ_CircuitSwitch)), 16);
    header->slots = reinterpret_cast<QZ_ProcessSlot*>(cursor);
    cursor += alignUp(numSlots * static_cast<int>(sizeof(QZ_ProcessSlot)), 16);
    header->order = reinterpret_cast<std::int32_t*>(cursor);
    cursor += alignUp(numSlots * static_cast<int>(sizeof(std::int32_t)), 16);
    // Points just past the circuit's own tables. The size this class reports does not cover bytes
    // from here on, so a subclass using them has to report more.
    header->extension = cursor;
    header->numSlots = numSlots;
    header->orderCount = numSlots;
    header->circuitIndex = circuitIndex;
    voiceHeader()->extension = voiceHeader() + 1;

    int built = 0;
    int switches = 0;
    const bool split = channelSplit != 0;
    for (QZ_AudioObject* child = firstChildObject(); child && built < numSlots; child = dynamic_cast<QZ_AudioObject*>(child->getNext()))
    {
        // A split child of 2 channels in a circuit of 8 gets slots at offsets 0, 2, 4 and 6; a
        // child that does not split spans all 8 and gets one at 0. Without split, the single slot
        // starts at channelOffset.
        const int width = (split && (child->getMessageMask() & kChannelSplitChild)) ? child->getNumChannels() : numChannels;
        int copy = 0;
        for (int offset = split ? 0 : channelOffset; built < numSlots; offset += width, ++copy)
        {
            if (split && offset >= numChannels)
                break;
            QZ_ProcessSlot& slot = header->slots[built];
            header->order[built] = built;
            slot.object = child;
            slot.process = child->getProcessFunction(inState);
            slot.voiceData = child->getVoiceData(copy);
            slot.globalData = child->getGlobalData();
            slot.inputChannel = slot.outputChannel = static_cast<std::uint8_t>(offset);
            slot.voice = 0;
            slot.voiceOffset = 0;
            // Bit 0 set and no fade count: the slot starts on and settled, without fading in.
            slot.flags = 3;
            slot.callValues = nullptr;
            if (!split && (child->getMessageMask() & kSwitchable))
            {
                // The switch value starts at 0 although the slot is on. parameterChanged compares
                // with the slot's flag, so a first value of 1 changes nothing and a first 0 fades
                // the slot out.
                header->switches[switches] = {0, built};
                QZ_ParameterInfo& record = records[ownParameters + selector + switches];
                char shortName[8] = "#";
                int n = 1;
                // Takes up to 6 characters of the type before the colon, leaving room for the '#'
                // and the terminator: "delay: left" gives "#delay".
                for (const char* c = child->typeName(); n < 7 && *c != 0 && *c != ':'; ++c)
                    shortName[n++] = *c;
                shortName[n] = 0;
                char longName[60];
                QZ_STD::snprintf(longName, sizeof longName, QZ_CircuitRecords::switchTemplate().name, shortName);
                record.setNames(shortName, longName);
                ++switches;
            }
            ++built;
            if (!split || width <= 0)
                break;
        }
    }
    if (built < numSlots)
        QZ_STD::trace("ERROR: %d CircuitModules set up, %d expected", built, numSlots);
    // Counts the switches really wired to a slot; parameterChanged and getParameterValuePointer
    // check against this number.
    header->numSwitches = switches;
}

// Ports may have a gap before the first switch, the records have none. With 4 records ahead of the
// switches and firstSwitchPort() at 10, port 11 maps to index 5, and ports 4 to 9 give -1.
int QZ_CircuitObject::recordIndexOfPort(int port)
{
    const int selector = selectorPorts(selectorCount);
    const int firstSwitch = firstSwitchPort();
    if (port >= 0 && port < ownParameters + selector && port < firstSwitch)
        return port;
    if (port >= firstSwitch && port < firstSwitch + numSwitches)
        return ownParameters + selector + (port - firstSwitch);
    if (extraParameter && port == extraIndex)
        return numRecords - 1;
    return -1;
}

QZ_ParameterInfo* QZ_CircuitObject::getParameterInfo(int port)
{
    if (records)
    {
        const int index = recordIndexOfPort(port);
        return index >= 0 && index < numRecords ? &records[index] : nullptr;
    }
    // Until memoryAssigned has built the records, the answers are the shared constant templates,
    // so callers must not write through the pointer.
    if (port < ownParameters)
        return const_cast<QZ_ParameterInfo*>(&QZ_CircuitRecords::base()[port]);
    if (selectorCount != 0 && port == ownParameters)
        return const_cast<QZ_ParameterInfo*>(&QZ_CircuitRecords::routing());
    return const_cast<QZ_ParameterInfo*>(&QZ_CircuitRecords::switchTemplate());
}

// *names is left untouched when the result is 0.
int QZ_CircuitObject::getValueStrings(int port, const char (**names)[32])
{
    if (selectorCount != 0 && selectorNames && port == ownParameters)
    {
        *names = selectorNames;
        return selectorCount;
    }
    return 0;
}

void* QZ_CircuitObject::getParameterValuePointer(int port)
{
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return nullptr;
    if (ownParameters != 0 && port >= 0 && port < 3)
    {
        void* pointers[3] = {&header->output, &header->random, &header->randomize};
        return pointers[port];
    }
    if (extraParameter && port == extraIndex)
        return &header->syncTrigger;
    if (selectorCount != 0 && port == ownParameters)
        return &header->routing;
    const int s = port - firstSwitchPort();
    if (s >= 0 && s < header->numSwitches)
        return &header->switches[s].value;
    return nullptr;
}

void QZ_CircuitObject::parameterChanged(const int* port, float* /*value*/, float* /*rate*/)
{
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return;
    if (ownParameters > 0 && *port < ownParameters)
    {
        // Setting the trigger back to 0 also arrives here and must not randomize again.
        if (*port == 2 && header->randomize != 0)
        {
            QZ_STD::trace("randomizing...");
            randomizeAll(header->random);
        }
        return;
    }
    if (selectorCount != 0 && *port == ownParameters)
    {
        if (manager)
            manager->circuitRoutingChanged(this, header->routing);
        return;
    }
    if (extraParameter && *port == extraIndex)
        return;
    const int s = *port - firstSwitchPort();
    if (s < 0)
        return;
    if (s >= header->numSwitches)
    {
        QZ_STD::trace("FATAL ERROR: QZ_CircuitObject got bypass info for non-existing Module");
        return;
    }
    const int b = header->switches[s].value != 0 ? 1 : 0;
    QZ_ProcessSlot& slot = header->slots[header->switches[s].slot];
    // Repeating the current state must stop here, as switchSlot would otherwise start or reverse a
    // fade.
    if (b == (slot.flags & 1))
        return;
    // Prepared before the on bit is set, so the slot is not marked on while its child still awaits
    // preparation.
    if (b == 1)
        slot.object->prepare();
    switchSlot(slot, b);

    QZ_AudioObject** linked = nullptr;
    const int numLinked = slot.object->getLinkedModules(&linked);
    for (int l = 0; l < numLinked && linked; ++l)
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == linked[l] && &header->slots[i] != &slot)
            {
                switchSlot(header->slots[i], b);
                break;
            }
    // Relaxed order suffices for a bare count; it does not publish the slot changes to another
    // thread.
    switchChanges.fetch_add(1, std::memory_order_relaxed);
}

// Slots store the returned pointer, so a later change of rampMode takes effect once the slot's
// owner asks again, as on kGlobalDataChanged.
QZ_ProcessFunction QZ_CircuitObject::getProcessFunction(QZ_ProcessState* /*state*/)
{
    return rampMode != 0 ? &QZ_CircuitObject::processRamped : &QZ_CircuitObject::processPlain;
}

void QZ_CircuitObject::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    static const struct
    {
        const char* name;
        std::int32_t kind;
    } kOutputs[4] = {{"ModWheel", 0x60000}, {"PitchWheel", 0x50001}, {"BreathCtrl", 0x70000}, {"Expression", 0x70000}};
    if (output >= 0 && output < 4)
    {
        QZ_STD::snprintf(out->name, sizeof out->name, "%s", kOutputs[output].name);
        out->flags = kOutputs[output].kind;
    }
    else
    {
        QZ_STD::snprintf(out->name, sizeof out->name, "%s %d", name, output);
        out->flags = 0xa0000;
    }
    out->count = 1;
}

// A circuit with own parameters skips its own randomizing, so the amount and trigger that started
// it keep their values.
void QZ_CircuitObject::randomize(float amount)
{
    if (ownParameters == 0)
        QZ_AudioObject::randomize(amount);
}

bool QZ_CircuitObject::isModulationUsed(int m)
{
    bool inUse = true;
    // Asks upwards first: a circuit switched off in any enclosing one makes everything inside it
    // unused.
    if (auto* parentObject = dynamic_cast<QZ_AudioObject*>(getParent()))
        inUse = parentObject->isModulationUsed(moduleIndex);
    if (!inUse || m == 0 || m == moduleIndex)
        return inUse;
    QZ_CircuitGlobalHeader* header = globalHeader();
    if (!header)
        return false;
    for (int i = 0; i < header->orderCount; ++i)
    {
        const QZ_ProcessSlot& slot = header->slots[header->order[i]];
        if (slot.object && slot.object->getModuleIndex() == m)
            return (slot.flags & 1) != 0;
    }
    return false;
}

void QZ_CircuitObject::handleEvent(int eventType, int /*id*/, float value1, float value2, unsigned /*timestamp*/)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_CircuitVoiceHeader* lanes = voiceHeader();
    if (!lanes)
        return;
    int lane = -1;
    if (eventType == QZ_MidiEventType::kModWheel)
        lane = 0;
    else if (eventType == QZ_MidiEventType::kPitchBend)
        lane = 1;
    else if (eventType == QZ_MidiEventType::kController && value1 == 2.0f) // breath
        lane = 2;
    else if (eventType == QZ_MidiEventType::kController && value1 == 11.0f) // expression
        lane = 3;
    if (lane < 0)
        return;
    // The old slope led to the former target, so it is cleared along with the change.
    lanes->target[lane] = value2;
    lanes->slope[lane] = 0.0f;
}

void QZ_CircuitObject::setModule(const char* fullName, std::uint8_t inputChannel, std::uint8_t outputChannel)
{
    QZ_CircuitGlobalHeader* header = globalHeader();
    QZ_AudioObject* child = firstChildObject();
    QZ_AudioObject* target = child && fullName ? child->findByLongName(fullName) : nullptr;
    int slotIndex = -1;
    if (target && header)
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == target)
            {
                slotIndex = i;
                break;
            }
    // The order array has numSlots entries: a builder that did not start with
    // setProcessOrderCount(0) is refused rather than written past it.
    if (slotIndex < 0 || header->orderCount < 0 || header->orderCount >= header->numSlots)
    {
        QZ_STD::trace("QZ_CircuitObject::setModule( '%s' ) failed\n", fullName ? fullName : "");
        return;
    }
    // The channels belong to the slot, not to the order entry: a module listed twice runs both
    // times with the channels given last.
    header->order[header->orderCount++] = slotIndex;
    header->slots[slotIndex].inputChannel = inputChannel;
    header->slots[slotIndex].outputChannel = outputChannel;
}

void QZ_CircuitObject::receiveMessage(QZ_Object* sender, int msgType, int value, void* data)
{
    switch (msgType)
    {
    case QZ_EngineMessage::kGlobalDataChanged:
        if (QZ_CircuitGlobalHeader* header = globalHeader())
            for (int i = 0; i < header->numSlots; ++i)
            {
                QZ_ProcessSlot& slot = header->slots[i];
                // Null data refreshes every slot; otherwise just the slots using that data block.
                if (!data || slot.globalData == data)
                    slot.process = slot.object->getProcessFunction(state);
            }
        break;
    case QZ_EngineMessage::kRegisterModulator:
        if (auto* modulator = dynamic_cast<QZ_Modulator*>(sender))
            if (!modulator->previousModulator)
                modulatorHead = modulator;
        break;
    case QZ_EngineMessage::kSecondHook:
        if (value == 1)
            sendMessage(1, QZ_EngineMessage::kSecondHook, 69, data);
        break;
    default:
        break;
    }
    QZ_AudioObject::receiveMessage(sender, msgType, value, data);
}
