// The module base: children, memory layout of global and voice data, event receivers.
#include "QZ_AudioObject.h"

#include "QZ_Assert.h"
#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_FloatRows.h"
#include "QZ_HostNotice.h"
#include "QZ_InterComSource.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_SharedMemoryRecord.h"
#include "QZ_Types.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Adding 15 and clearing the low four bits gives the next multiple of 16: 20 becomes 32, while 16
// and 0 stay as they are.
int roundUp16(int bytes)
{
    return (bytes + 15) & ~15;
}

// Bounded copy: cuts and terminates.
void copyText(char* target, const char* source, int capacity)
{
    QZ_STD::snprintf(target, capacity, "%s", source);
}

constexpr int kTextBytes = 128;

// Messages 12 and 41: a 128-byte text made on first use, cut at 127 characters.
void storeText(char*& buffer, const void* text)
{
    // The buffer is kept for later messages and freed by the destructor. A null text empties it
    // instead of leaving the old one.
    if (!buffer)
    {
        buffer = static_cast<char*>(QZ_ALLOC(kTextBytes));
        buffer[0] = 0;
    }
    copyText(buffer, text ? static_cast<const char*>(text) : "", kTextBytes);
}

constexpr const char* kRule = "--------------------------------------------------------------------";
} // namespace

// The name is cut to 31 characters. The type is what stands before the first colon, at most 7
// characters: "Osc: Main" gives type "Osc", and a name without a colon gives its own first 7.
QZ_AudioObject::QZ_AudioObject(QZ_AudioMan* inManager, const char* inName) : manager(inManager)
{
    copyText(name, inName ? inName : "untitled", 32);
    int i = 0;
    for (; i < 7 && name[i] != 0 && name[i] != ':'; ++i)
        type[i] = name[i];
    type[i] = 0;
    messageMask = kModule;
}

QZ_AudioObject::~QZ_AudioObject()
{
    if (textB)
        QZ_FREE(textB);
    if (textA)
        QZ_FREE(textA);
    if (sharedMemory)
    {
        // Each holder of the record counts once, through allocateSharedMemory or shareMemory. The
        // last one to go frees the data and the record, so no object may keep the data pointer
        // beyond its own hold on the record.
        sharedMemory->refCount -= 1;
        if (sharedMemory->refCount <= 0)
        {
            QZ_STD::trace("%s deletes sharedMemoryRec of size %d", name, sharedMemory->size);
            if (sharedMemory->data)
                QZ_FREE(sharedMemory->data);
            delete sharedMemory;
        }
        sharedMemory = nullptr;
    }
}

void QZ_AudioObject::update(int flags, int inNumParameters, int inNumChannels, int inNumModOutputs,
                            int inNumModBuffers)
{
    // Flags are added to those already set, so kModule from the constructor stays and a second
    // call cannot remove a flag. The counts below are replaced.
    messageMask |= flags;
    numParameters = inNumParameters;
    numChannels = inNumChannels;
    numModOutputs = inNumModOutputs;
    numModBuffers = inNumModBuffers;
}

QZ_AudioObject* QZ_AudioObject::firstChildObject() const
{
    // A first child that is not an audio object gives null here, and the recursive walks then
    // treat this object as having no children.
    return dynamic_cast<QZ_AudioObject*>(firstChild);
}

QZ_AudioObject* QZ_AudioObject::nextObject() const
{
    return dynamic_cast<QZ_AudioObject*>(next);
}

// Searches this object, then its children, then its later siblings, and returns the first hit.
// Earlier siblings and parents are not visited, so a search of the whole tree must begin at the
// root.
QZ_AudioObject* QZ_AudioObject::findByIndex(int index)
{
    if (moduleIndex == index)
        return this;
    if (QZ_AudioObject* child = firstChildObject())
        if (QZ_AudioObject* hit = child->findByIndex(index))
            return hit;
    if (QZ_AudioObject* sibling = nextObject())
        return sibling->findByIndex(index);
    return nullptr;
}

QZ_AudioObject* QZ_AudioObject::findByLongName(const char* fullName)
{
    // The whole name is compared, type prefix included: "Osc: Main" is found, "Main" alone is not.
    if (std::strcmp(name, fullName) == 0)
        return this;
    if (QZ_AudioObject* child = firstChildObject())
        if (QZ_AudioObject* hit = child->findByLongName(fullName))
            return hit;
    if (QZ_AudioObject* sibling = nextObject())
        return sibling->findByLongName(fullName);
    return nullptr;
}

void QZ_AudioObject::addChild(QZ_Tree* child)
{
    QZ_Tree::addChild(child);
    // The child gets the voice group this object has now, so the group should be set before
    // children are added.
    if (auto* object = dynamic_cast<QZ_AudioObject*>(child))
        object->setVoiceGroup(voiceGroup);
}

// Carries out the engine's set-up passes. The numbering messages share one counter through data
// and hand out indices; the fill messages then use those indices to write into tables, so
// numbering must come first and the tables must be large enough for the final count.
void QZ_AudioObject::receiveMessage(QZ_Object* sender, int msgType, int value, void* data)
{
    switch (msgType)
    {
    case QZ_EngineMessage::kInterComText:
        if (auto* intercom = dynamic_cast<QZ_InterComSource*>(sender))
            receiveCom(intercom->getCurrentSubject(), intercom->getCurrentBody());
        break;
    case QZ_EngineMessage::kFillModuleRecords:
    {
        QZ_ModuleRecord& record = static_cast<QZ_ModuleRecord*>(data)[moduleIndex];
        std::memset(&record, 0, sizeof record);
        const char* colon = nullptr;
        for (int i = 0; i < 8 && name[i] != 0; ++i)
            if (name[i] == ':')
            {
                colon = name + i;
                break;
            }
        // Lookups and "#cm=" lines read the short name as a C string: it is the type,
        // terminated inside its 8 bytes.
        copyText(record.shortName, type, sizeof record.shortName);
        const char* longName = name;
        // Skips the colon and the character after it, normally a space: "Osc: Main" gives "Main".
        // A name that ends at the colon gives an empty text, not a read past its end.
        if (colon)
            longName = colon[1] != 0 ? colon + 2 : colon + 1;
        copyText(record.longName, longName, 24);
        record.index = moduleIndex;
        record.voiceGroup = voiceGroup;
        break;
    }
    case QZ_EngineMessage::kNumberModOutputs:
        if (numModOutputs > 0)
        {
            int* counter = static_cast<int*>(data);
            // Takes a run of consecutive numbers: with the counter at 5 and 3 outputs, this object
            // owns 5 to 7 and the next one starts at 8.
            firstModOutput = *counter;
            *counter += numModOutputs;
        }
        break;
    case QZ_EngineMessage::kNumberModBuffers:
        if (numModBuffers > 0)
        {
            int* counter = static_cast<int*>(data);
            firstModBuffer = *counter;
            *counter += numModBuffers;
        }
        break;
    case QZ_EngineMessage::kFillModSources:
    {
        auto* table = static_cast<QZ_ModSourceInfo*>(data);
        for (int i = 0; i < numModOutputs; ++i)
            getModOutputInfo(i, &table[firstModOutput + i]);
        break;
    }
    case QZ_EngineMessage::kNumberModules:
    {
        int* counter = static_cast<int*>(data);
        moduleIndex = *counter;
        *counter += 1;
        break;
    }
    case QZ_EngineMessage::kFillModuleTable:
        static_cast<QZ_AudioObject**>(data)[moduleIndex] = this;
        break;
    case QZ_EngineMessage::kStoreTextA:
        storeText(textA, data);
        break;
    case QZ_EngineMessage::kNumberCircuits:
        // Only containers get a circuit number. The fill pass below skips objects whose
        // circuitIndex is negative.
        if (messageMask & kContainer)
        {
            int* counter = static_cast<int*>(data);
            circuitIndex = *counter;
            *counter += 1;
        }
        break;
    case QZ_EngineMessage::kFillCircuitModules:
        if (circuitIndex >= 0)
            static_cast<int*>(data)[circuitIndex] = moduleIndex;
        break;
    case QZ_EngineMessage::kDumpDiagnostics:
        dumpDiagnostics(data);
        break;
    case QZ_EngineMessage::kStoreTextB:
        storeText(textB, data);
        break;
    default:
        break;
    }
    // Every message also goes to the tree base, known to the switch or not, after this object has
    // taken its own number or filled its own entry.
    QZ_Tree::receiveMessage(sender, msgType, value, data);
}

void QZ_AudioObject::setParamIDBase(int base)
{
    paramIDBase = base;
    if (QZ_AudioObject* child = firstChildObject())
        child->setParamIDBase(base);
}

// Returns a block of at least the given size and never shrinks it: after 1000 bytes, a request for
// 600 gets the same block with its contents kept. A request for 2000 frees it and returns a new
// zeroed one, so old contents are lost and pointers to them must not be used again.
void* QZ_AudioObject::allocateSharedMemory(int bytes)
{
    if (!sharedMemory)
        sharedMemory = new QZ_SharedMemoryRecord{nullptr, 0, this, 1};
    if (sharedMemory->size >= bytes)
        return sharedMemory->data;
    if (sharedMemory->data)
        QZ_FREE(sharedMemory->data);
    sharedMemory->data = QZ_ALLOC(static_cast<std::size_t>(bytes));
    if (sharedMemory->data)
        std::memset(sharedMemory->data, 0, static_cast<std::size_t>(bytes));
    // A failed allocation is recorded as size 0, so a later request tries again instead of
    // trusting the old size.
    sharedMemory->size = sharedMemory->data ? bytes : 0;
    QZ_STD::trace("size: %d %s", bytes, name);
    return sharedMemory->data;
}

// Joins another object's record and counts this object as a holder. It works only while this
// object has no record, so it must come before any allocateSharedMemory here; otherwise the new
// record is refused and its count stays as it was.
void QZ_AudioObject::shareMemory(QZ_SharedMemoryRecord* record)
{
    if (!sharedMemory)
    {
        sharedMemory = record;
        if (record)
            record->refCount += 1;
        return;
    }
    if (record)
        QZ_STD::trace("Duplicate Shared Memory Pointer ERROR in %s", name);
}

// A text longer than the type fails and a shorter one is matched as a prefix. At equal length the
// last character is not compared, so "Osc1" matches the type "Osc2".
bool QZ_AudioObject::hasType(const char* text)
{
    int n = static_cast<int>(std::strlen(text));
    int typeLength = static_cast<int>(std::strlen(type));
    if (n > typeLength)
        return false;
    if (n == typeLength)
        n -= 1;
    return std::strncmp(text, type, static_cast<std::size_t>(n)) == 0;
}

float QZ_AudioObject::getParameterValue(int port)
{
    void* pointer = getParameterValuePointer(port);
    if (!pointer)
        return 0.0f;
    QZ_ParameterInfo* info = getParameterInfo(port);
    // The pointer has no type of its own: an integer parameter is stored as a 32-bit int, and
    // reading it as a float would give a meaningless number. Without an info the value is read as
    // a float.
    if (info && info->type == k_integer)
        return static_cast<float>(*static_cast<std::int32_t*>(pointer));
    return *static_cast<float*>(pointer);
}

void QZ_AudioObject::setOwnParameter(int port, float value, bool notify)
{
    if (!manager)
        return;
    // Ports count from 0 within this object; the manager counts over all of them. With an offset
    // of 40, port 3 is parameter 43.
    const int global = parameterOffset + port;
    manager->getParameterProvider()->setParameterValue(global, value, false);
    // The host is told after the value is stored, so that it finds the new one if it asks at once.
    if (notify)
        manager->notifyHost(kHostParameterChanged, global);
}

float QZ_AudioObject::getOwnParameter(int port)
{
    return manager ? manager->getParameterValue(parameterOffset + port) : 0.0f;
}

void QZ_AudioObject::printSideChain(int value)
{
    QZ_STD::trace("%s SideChain: %d", name, value); // may come from a block's parameter change
}

void QZ_AudioObject::dumpDiagnostics(void* /*data*/)
{
    QZ_STD::trace("%s", kRule);
    QZ_STD::trace("DataDiagnostics Object %s:", name);
    QZ_STD::trace("%s", kRule);
}

// A value of exactly 0 prints nothing; a missing pointer is reported as NULL.
void QZ_AudioObject::printTestValue(const char* label)
{
    // Checkpoints run in process: the trace, not stdout, which a process call must not touch.
    if (!testValue)
        QZ_STD::trace("#TEST# NULL @ %s - (%s)", label, name);
    else if (*testValue != 0.0f)
        QZ_STD::trace("#TEST# %.6f @ %s - (%s)", static_cast<double>(*testValue), label, name);
}

// Plain function with no object of its own, so that a slot can hold its address; the slot names
// the object to run.
void QZ_AudioObject::defaultProcess(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    slot->object->processBlock(start, count, slot, state);
}

QZ_ProcessFunction QZ_AudioObject::getProcessFunction(QZ_ProcessState* /*state*/)
{
    return &QZ_AudioObject::defaultProcess;
}

// Runs the slot and tells whether its output stayed silent. The work area has 64 floats per
// channel, and start and count are in steps of 16: start 1 and count 2 cover floats 16 to 47 of
// each channel.
bool QZ_AudioObject::processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (slot->process)
        slot->process(&start, &count, slot, state);
    // A module without channels writes no audio.
    for (int c = 0; c < numChannels; ++c)
        if (!QZ_FloatRows::allZero(state->workArea + 64 * (slot->outputChannel + c) + 16 * start, 16 * count))
            return false;
    return true;
}

void QZ_AudioObject::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    const char* displayName = name;
    if (const char* colon = std::strchr(name, ':'))
        displayName = colon[1] != 0 ? colon + 2 : colon + 1;
    // Outputs are numbered from 0 and only when there are several: "Osc: Main" with two outputs
    // gives "Main 0" and "Main 1".
    if (numModOutputs > 1)
        QZ_STD::snprintf(out->name, sizeof out->name, "%s %d", displayName, output);
    else
        QZ_STD::snprintf(out->name, sizeof out->name, "%s", displayName);
    out->flags = 0xa0000;
    out->count = 1;
}

bool QZ_AudioObject::isActive()
{
    // An object that is not a container counts as active as soon as one of its children is. A
    // container answers from its own activity alone.
    if (!(messageMask & kContainer))
    {
        for (QZ_AudioObject* child = firstChildObject(); child; child = child->nextObject())
            if (child->isActive())
                return true;
    }
    return activity != 0;
}

void QZ_AudioObject::randomize(float amount)
{
    if (!manager)
        return;
    QZ_IParameterProvider* provider = manager->getParameterProvider();
    for (int port = 0; port < numParameters; ++port)
    {
        // The lookup goes by moduleIndex, so modules must have been numbered before. Ports the
        // manager does not know are skipped.
        int global = manager->findParameterByModulePort(moduleIndex, port);
        if (global < 0)
            continue;
        const QZ_ParameterInfo* info = provider->getParameterInfo(global, false);
        if (!info || info->hasFlag(kPF_hidden | kPF_notSaved))
            continue;
        float current = manager->getParameterValue(global);
        float value = current;
        if (info->type == k_float)
        {
            float r = manager->nextRandom(info->minValue, info->maxValue);
            // Amount is a percentage of the way to the random value: from 0.2 towards 0.8, an
            // amount of 50 gives 0.5.
            value = current + (r - current) * amount * 0.01f;
        }
        else if (info->type == k_integer)
        {
            float d = manager->nextRandom(0.0f, 150.0f);
            // An integer cannot move part of the way, so the amount decides whether it changes. A
            // draw above 100 restores the default whatever the amount; a draw of 30 picks a new
            // whole number for an amount of 50 but leaves the value alone for 20.
            if (d > 100.0f)
                value = info->defaultValue;
            else if (amount > d)
                value = std::floor(manager->nextRandom(info->minValue, info->maxValue) + 0.5f);
        }
        else
            continue;
        provider->setParameterValue(global, value, false);
    }
}

// Threads all MIDI receivers into one list, parents before children before later siblings. The
// cursor holds the address of the link to fill next: first the caller's head, then each receiver's
// own link. The last link is not written here, and on return the cursor points at it.
void QZ_AudioObject::collectMidiReceivers(QZ_MidiEventChain*** cursor)
{
    if (messageMask & kMidiReceiver)
    {
        **cursor = this;
        *cursor = &nextMidiReceiver;
    }
    if (QZ_AudioObject* child = firstChildObject())
        child->collectMidiReceivers(cursor);
    if (QZ_AudioObject* sibling = nextObject())
        sibling->collectMidiReceivers(cursor);
}

// Builds the list that dispatchVoiceEvent follows, in the same order and with the same cursor
// scheme as the MIDI list.
void QZ_AudioObject::collectVoiceEventReceivers(QZ_AudioObject*** cursor)
{
    if (messageMask & kVoiceEventReceiver)
    {
        **cursor = this;
        *cursor = &nextVoiceEventReceiver;
    }
    if (QZ_AudioObject* child = firstChildObject())
        child->collectVoiceEventReceivers(cursor);
    if (QZ_AudioObject* sibling = nextObject())
        sibling->collectVoiceEventReceivers(cursor);
}

// Returns the voice bytes for this object, its children and its later siblings, and sets
// voiceStride, which assignMemory needs. A 20-byte object rounds to 32; with a multiplier of 2 it
// takes 64 bytes, a stride of 16 floats. If its children need 48 bytes and voiceCount is 8, they
// add 384, 448 in all.
int QZ_AudioObject::computeVoiceDataSize()
{
    int a = roundUp16(getVoiceDataSize());
    voiceStride = a * voiceMultiplier / 4;
    int total = a * voiceMultiplier;
    if (QZ_AudioObject* child = firstChildObject())
        total += child->computeVoiceDataSize() * voiceCount;
    if (QZ_AudioObject* sibling = nextObject())
        total += sibling->computeVoiceDataSize();
    return total;
}

// Global data exists once per object, so nothing is multiplied by voices. It also sets
// globalStride, counted in floats, and must therefore run before assignMemory.
int QZ_AudioObject::computeGlobalDataSize()
{
    int g = roundUp16(getGlobalDataSize());
    globalStride = g / 4;
    int total = g;
    if (QZ_AudioObject* child = firstChildObject())
        total += child->computeGlobalDataSize();
    if (QZ_AudioObject* sibling = nextObject())
        total += sibling->computeGlobalDataSize();
    return total;
}

// Hands out memory by moving two shared cursors through blocks sized by the two compute methods,
// which must have run on the same tree with the same voice counts. Each object takes its own part
// before its children and siblings; memoryAssigned is called once those have theirs.
void QZ_AudioObject::assignMemory(char** voiceCursor, char** globalCursor, QZ_ProcessState* state)
{
    voiceData = *voiceCursor;
    globalData = *globalCursor;
    *voiceCursor += voiceStride * 4;
    *globalCursor += globalStride * 4;
    if (QZ_AudioObject* child = firstChildObject())
    {
        child->assignMemory(voiceCursor, globalCursor, state);
        if (voiceCount > 1)
        {
            // The children have just taken the first voice's block. The other voices follow it as
            // equal blocks: with 48 bytes and 8 voices the cursor moves on by 336, which makes up
            // the 384 bytes counted earlier.
            int c = child->computeVoiceDataSize();
            child->setVoiceCount(voiceCount, c);
            *voiceCursor += ((voiceCount - 1) * c) & ~3;
        }
    }
    if (QZ_AudioObject* sibling = nextObject())
        sibling->assignMemory(voiceCursor, globalCursor, state);
    memoryAssigned(state);
}

// Spreads the first voice's data to the other voices. The stride is the size of the whole block of
// children, the same for each object in it: with 48 bytes, voice 3 lies 144 bytes after voice 0.
// With one voice or no memory only the numbers are stored.
void QZ_AudioObject::setVoiceCount(int inVoices, int strideBytes)
{
    voiceBytes = strideBytes;
    voices = inVoices;
    if (voiceData && inVoices > 1)
    {
        const int stride = strideBytes & ~3;
        for (int v = 1; v < inVoices; ++v)
            std::memcpy(static_cast<char*>(voiceData) + v * stride, voiceData, static_cast<std::size_t>(voiceStride) * 4);
    }
    if (QZ_AudioObject* child = firstChildObject())
        child->setVoiceCount(inVoices, strideBytes);
    if (QZ_AudioObject* sibling = nextObject())
        sibling->setVoiceCount(inVoices, strideBytes);
    voiceCountChanged();
}

// Selects one of the voiceMultiplier copies inside a voice, not a voice. With a stride of 16
// floats and a multiplier of 2, copy 1 starts 32 bytes in. Copies from 0 to voiceMultiplier - 1
// stay inside this object's part.
void* QZ_AudioObject::getVoiceData(int copy)
{
    // The first copy, asked for every block, without a division.
    if (copy == 0)
        return voiceData;
    return static_cast<char*>(voiceData) + 4 * ((copy * voiceStride) / voiceMultiplier);
}

// Each receiver handles the event and passes it along the list made by collectVoiceEventReceivers,
// so the call must start at the head to reach them all.
void QZ_AudioObject::dispatchVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state)
{
    handleVoiceEvent(voice, code, velocity, pitch, state);
    if (nextVoiceEventReceiver)
        nextVoiceEventReceiver->dispatchVoiceEvent(voice, code, velocity, pitch, state);
}

// Own init comes last: by then the children and later siblings are initialised, while the parent
// and earlier siblings are not.
void QZ_AudioObject::initAll()
{
    if (QZ_AudioObject* child = firstChildObject())
        child->initAll();
    if (QZ_AudioObject* sibling = nextObject())
        sibling->initAll();
    init();
}

void QZ_AudioObject::prepareAll()
{
    if (QZ_AudioObject* child = firstChildObject())
        if (isModulationUsed(0))
            child->prepareAll();
    if (QZ_AudioObject* sibling = nextObject())
        sibling->prepareAll();
    prepare();
}

void QZ_AudioObject::randomizeAll(float amount)
{
    if (QZ_AudioObject* child = firstChildObject())
        child->randomizeAll(amount);
    if (QZ_AudioObject* sibling = nextObject())
        sibling->randomizeAll(amount);
    randomize(amount);
}

// The recursive count takes in later siblings as well as children; without recursion it is this
// object's own number.
int QZ_AudioObject::getNumParametersRecursive(bool recursive)
{
    if (!recursive)
        return numParameters;
    int total = numParameters;
    if (QZ_AudioObject* child = firstChildObject())
        total += child->getNumParametersRecursive(true);
    if (QZ_AudioObject* sibling = nextObject())
        total += sibling->getNumParametersRecursive(true);
    return total;
}

// Parameters are numbered object by object: own first, then children, then later siblings. With 4
// own and 6 in the children, index 7 is number 3 among the children, and index 11 is number 1 from
// the next sibling on. Port is written only on a hit.
QZ_AudioObject* QZ_AudioObject::findParameterOwner(int index, int* port)
{
    if (index < 0)
        return nullptr;
    if (index < numParameters)
    {
        *port = index;
        return this;
    }
    index -= numParameters;
    if (QZ_AudioObject* child = firstChildObject())
    {
        // The first child's recursive count covers all of this object's children.
        const int inChildren = child->getNumParametersRecursive(true);
        if (index < inChildren)
            return child->findParameterOwner(index, port);
        index -= inChildren;
    }
    if (QZ_AudioObject* sibling = nextObject())
        return sibling->findParameterOwner(index, port);
    return nullptr;
}

// Steps to the next object in the order findParameterOwner counts in: first child, else next
// sibling, else the sibling of the nearest parent that has one.
QZ_AudioObject* QZ_AudioObject::nextParameterObject(const QZ_AudioObject* node) const
{
    if (QZ_AudioObject* child = node->firstChildObject())
        return child;
    for (;;)
    {
        if (QZ_AudioObject* sibling = node->nextObject())
            return sibling;
        // Back at this object's own level: its later siblings were the last.
        if (node->parent == parent)
            return nullptr;
        node = dynamic_cast<const QZ_AudioObject*>(node->parent);
        if (!node)
            return nullptr;
    }
}

// Moves a cursor to a parameter index and tells whether an object owns it. The cursor must be used
// with the same starting object and an unchanged tree. From index 10 at port 2 of an object with 5
// parameters, index 14 gives port 6, which is port 1 of the next object if that has at least 2.
bool QZ_AudioObject::moveParameterCursor(ParameterCursor& cursor, int index)
{
    if (cursor.owner && index > cursor.index)
    {
        // Forward from the last owner through the objects after it, as a table is walked:
        // a search from the root for every new owner counted each subtree again.
        int port = cursor.port + (index - cursor.index);
        QZ_AudioObject* owner = cursor.owner;
        while (owner && port >= owner->numParameters)
        {
            port -= owner->numParameters;
            owner = nextParameterObject(owner);
        }
        cursor.index = index;
        cursor.port = owner ? port : 0;
        cursor.owner = owner;
        return owner != nullptr;
    }
    // Going back, staying at the same index, or having run off the end last time takes a full
    // search.
    cursor.index = index;
    cursor.port = 0;
    cursor.owner = findParameterOwner(index, &cursor.port);
    return cursor.owner != nullptr;
}

QZ_ParameterInfo* QZ_AudioObject::getParameterInfoAt(const ParameterCursor& at)
{
    if (!at.owner)
        return nullptr;
    QZ_ParameterInfo* info = at.owner->getParameterInfo(at.port);
    if (!info)
    {
        QZ_STD::trace("getParameterInfo ( %d ) is NULL in %s", at.port, at.owner->name);
        QZ_ASSERT_AT(false, "Object does not return ParameterInfo for declared numer of parameters",
                     "QZ_AudioObject", 995);
    }
    return info;
}

void QZ_AudioObject::copyParameterInfoAt(const ParameterCursor& at, QZ_ParameterInfo* out)
{
    if (!at.owner)
        return;
    if (const QZ_ParameterInfo* info = at.owner->getParameterInfo(at.port))
        std::memcpy(out, info, sizeof(QZ_ParameterInfo));
    // The position is written even when the object gave no info, so the caller still learns which
    // module and port it asked for. Without an owner the output is left untouched.
    out->moduleIndex = at.owner->moduleIndex;
    out->moduleParamIndex = at.port;
}

void* QZ_AudioObject::getParameterValuePointerAt(const ParameterCursor& at)
{
    return at.owner ? at.owner->getParameterValuePointer(at.port) : nullptr;
}

// Each call uses a cursor of its own. Code that reads a whole table in order walks less by keeping
// one cursor and calling moveParameterCursor and the "At" methods.
QZ_ParameterInfo* QZ_AudioObject::getParameterInfoRecursive(int index)
{
    ParameterCursor at;
    moveParameterCursor(at, index);
    return getParameterInfoAt(at);
}

void QZ_AudioObject::copyParameterInfo(int index, QZ_ParameterInfo* out)
{
    ParameterCursor at;
    moveParameterCursor(at, index);
    copyParameterInfoAt(at, out);
}

void* QZ_AudioObject::getParameterValuePointerRecursive(int index)
{
    ParameterCursor at;
    moveParameterCursor(at, index);
    return getParameterValuePointerAt(at);
}

// The always-active flag is tested first and so overrides an unused parent. Otherwise an unused
// parent makes its children unused too, and only objects with kChecksModBuffers go on to look at
// their buffers. With no process state to ask, the answer is yes.
bool QZ_AudioObject::isModulationUsed(int /*moduleIndex*/)
{
    if (messageMask & kAlwaysActive)
        return true;
    if (auto* parentObject = dynamic_cast<QZ_AudioObject*>(parent))
    {
        if (!parentObject->isModulationUsed(moduleIndex))
            return false;
    }
    if (!(messageMask & kChecksModBuffers))
        return true;
    const QZ_ProcessState* state = manager ? manager->getProcessState() : nullptr;
    if (!state)
        return true;
    for (int b = firstModBuffer; b < firstModBuffer + numModBuffers; ++b)
    {
        QZ_ASSERT_AT(b > 0, "ModBuffer > 0", "QZ_AudioObject", 1157);
        // Each word marks 23 buffers below its float exponent bits; later buffers have no mark.
        if (b > 46)
            continue;
        // Buffers count from 1: 1 to 23 are bits 0 to 22 of the first word, 24 to 46 the same bits
        // of the second. Buffer 30 is bit 6 of the second word.
        const std::uint32_t bit = b <= 23 ? (state->modBufferUsage[0] >> (b - 1)) : (state->modBufferUsage[1] >> (b - 24));
        if (bit & 1u)
            return true;
    }
    return false;
}

// Affects what isModulationUsed answers for this object. prepareAll still reaches it only if the
// objects above it count as used.
void QZ_AudioObject::setAlwaysActive(bool on)
{
    if (on)
        messageMask |= kAlwaysActive;
    else
        messageMask &= ~kAlwaysActive;
}
