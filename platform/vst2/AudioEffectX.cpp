// The later VST 2 calls: events, pins, speaker arrangements and host queries.
#include "AudioEffectX.h"

#include "AEffEditor.h"

#include <algorithm>
#include <cstring>

AudioEffectX::AudioEffectX(audioMasterCallback master, std::int32_t programs, std::int32_t params)
    : AudioEffect(master, programs, params)
{
}

// Takes the later opcodes itself and passes the rest to the base, so a subclass that overrides
// this should pass on what it does not handle in the same way.
std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                       float opt)
{
    using namespace Vst2;
    auto* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return 1;
    // The arguments swap places here: value holds the category and index the program's index.
    case effGetProgramNameIndexed: return (text && getProgramNameIndexed(static_cast<std::int32_t>(value), index, text)) ? 1 : 0;
    case effGetInputProperties:
        return (ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr))) ? 1 : 0;
    case effGetOutputProperties:
        return (ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr))) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetSpeakerArrangement:
        // The input arrangement arrives as a pointer inside value and the output one in ptr.
        // Neither is checked here, so an override has to expect null.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
    {
        // Both addresses must be present, because even the base getSpeakerArrangement writes null
        // through them.
        if (!ptr || value == 0)
            return 0;
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    }
    case effGetEffectName: return (text && getEffectName(text)) ? 1 : 0;
    case effGetVendorString: return (text && getVendorString(text)) ? 1 : 0;
    case effGetProductString: return (text && getProductString(text)) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific:
        // This pair is kept for the wheel and never reaches vendorSpecific, even when there is no
        // editor and the answer is 0.
        if (index == kWheelIndex && value == kWheelValue)
            return (editor && editor->onWheel(opt)) ? 1 : 0;
        return vendorSpecific(index, value, ptr, opt);
    // Passed on as a number and not folded to 0 or 1, since -1 is a meaningful answer.
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getTailSize();
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// *arrangement must be null or come from an earlier call, since the old one is deleted. A negative
// count returns before that and leaves it alone; a count of 0 gives an arrangement without
// speakers.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, std::int32_t channels)
{
    if (!arrangement || channels < 0)
        return false;
    delete *arrangement;
    *arrangement = new VstSpeakerArrangement;
    (*arrangement)->numChannels = std::min<std::int32_t>(channels, Vst2::kMaxSpeakers);
    return true;
}

// Resetting the pointer to null makes a second call harmless.
void AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (!arrangement)
        return;
    delete *arrangement;
    *arrangement = nullptr;
}

// A negative channel count in from answers false and keeps the old *to.
bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from)
{
    if (!to)
        return false;
    if (!from)
    {
        deallocateArrangement(to);
        return false;
    }
    if (!allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    // Counts by the copy's clamped number and not by from's, so a larger count in from cannot run
    // past the speakers array. Each name gets a terminator in its last byte, in case the source
    // has none.
    const int count = (*to)->numChannels;
    for (int i = 0; i < count; ++i)
    {
        (*to)->speakers[i] = from->speakers[i];
        (*to)->speakers[i].name[sizeof(*to)->speakers[i].name - 1] = '\0';
    }
    return true;
}

// The filter goes out in value, and the host's answer is an address carried as an integer, so 0
// turns into null.
VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter)
{
    return reinterpret_cast<VstTimeInfo*>(callHost(Vst2::audioMasterGetTime, 0, filter));
}

std::int32_t AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<std::int32_t>(callHost(Vst2::audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::getHostProductString(char* text)
{
    if (!text)
        return false;
    // The host writes into a zeroed local buffer, not into text, so text stays unchanged when the
    // host answers 0. The terminator set at kVstMaxProductStrLen - 1 keeps the copy within that
    // many bytes.
    char answer[Vst2::kVstMaxProductStrLen + 1] = {};
    const bool given = callHost(Vst2::audioMasterGetProductString, 0, 0, answer) != 0;
    answer[Vst2::kVstMaxProductStrLen - 1] = '\0';
    if (given)
        std::memcpy(text, answer, std::strlen(answer) + 1);
    return given;
}

std::int32_t AudioEffectX::canHostDo(const char* text)
{
    if (!text)
        return 0;
    const std::intptr_t answer = callHost(Vst2::audioMasterCanDo, 0, 0, const_cast<char*>(text));
    // Keeps only the sign of the full-width answer: 5 becomes 1 and -3 becomes -1.
    return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}

// Width travels in index and height in value. False means the host refused or there is none.
bool AudioEffectX::sizeWindow(std::int32_t width, std::int32_t height)
{
    return callHost(Vst2::audioMasterSizeWindow, width, height) != 0;
}

// Opens an edit gesture for the parameter; the setParameterAutomated calls of one drag belong
// between this and endEdit with the same index.
bool AudioEffectX::beginEdit(std::int32_t index)
{
    return callHost(Vst2::audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(std::int32_t index)
{
    return callHost(Vst2::audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(Vst2::audioMasterUpdateDisplay) != 0;
}

// Set the new pin counts or delay on the record first, as the host receives the record's address
// with this call.
bool AudioEffectX::ioChanged()
{
    return callHost(Vst2::audioMasterIOChanged) != 0;
}

std::intptr_t AudioEffectX::hostVendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return callHost(Vst2::audioMasterVendorSpecific, index, value, ptr, opt);
}
