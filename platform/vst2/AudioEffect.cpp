// The plug-in side of the VST 2 protocol: the dispatcher and its entries.
#include "AudioEffect.h"

#include "AEffEditor.h"
#include "QZ_CatchAll.h"
#include "QZ_Platform.h"

#include <string>

namespace
{
// Finds the instance behind a record handed in by the host. The null test comes before the magic
// is read, and a null answer makes the entries below return 0 or do nothing. The cast back from
// void* is valid because the constructor stores this there as an AudioEffect*.
AudioEffect* objectOf(AEffect* effect)
{
    return (effect && effect->magic == Vst2::kEffectMagic) ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

// Puts the line together from the entry's name and the exception's text, for example "VST 2 entry
// process: exception caught: bad size". With a null what, the line ends after "caught".
void reportEscape(const char* entry, const char* what)
{
    std::string text = "VST 2 entry ";
    text += entry;
    text += ": exception caught";
    if (what)
    {
        text += ": ";
        text += what;
    }
    text += "\n";
    QZ_Platform::debugOutput(text.c_str());
}

// Runs call, answering fallback when anything is thrown. Below the trace: the escape goes
// to the debugger's output.
template <typename Result, typename Call>
Result guarded(const char* entry, Result fallback, Call&& call)
{
    return QZ_Platform::catchAll(fallback, call, [entry](const char* what) { reportEscape(entry, what); });
}
} // namespace

// Points the record's functions at the static entries and lets object lead back to this instance.
// The pins start as one input and two outputs; a subclass changes them with setNumInputs and
// setNumOutputs.
AudioEffect::AudioEffect(audioMasterCallback master, std::int32_t programs, std::int32_t params)
    : audioMaster(master), numPrograms(programs), numParams(params)
{
    cEffect.dispatcher = &AudioEffect::dispatchEntry;
    cEffect.processReplacing = &AudioEffect::processReplacingEntry;
    cEffect.process = &AudioEffect::processEntry;
    cEffect.setParameter = &AudioEffect::setParameterEntry;
    cEffect.getParameter = &AudioEffect::getParameterEntry;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.object = this;
}

// Runs after the subclass's destructor, so while the editor is being deleted the effect is only an
// AudioEffect: the editor's destructor must not rely on the subclass's overrides or members.
AudioEffect::~AudioEffect()
{
    delete editor;
    editor = nullptr;
}

// The flag follows the pointer, so passing null also clears effFlagsHasEditor.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(Vst2::effFlagsHasEditor, editor != nullptr);
}

std::int32_t AudioEffect::getMasterVersion()
{
    const std::intptr_t version = callHost(Vst2::audioMasterVersion);
    return static_cast<std::int32_t>(version);
}

// The value travels in the opt argument: index 3 and value 0.5 reach the host as
// (audioMasterAutomate, 3, 0, null, 0.5).
void AudioEffect::setParameterAutomated(std::int32_t index, float value)
{
    callHost(Vst2::audioMasterAutomate, index, 0, nullptr, value);
}

// The one way out to the host. It passes the record's address so that the host can tell which
// instance is calling.
std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// Each opcode has its own use for index, value, ptr and opt, so the cases pick out and narrow what
// they need. Text cases skip the call on a null buffer, because even the base operations write a
// terminator into it. effClose has no case here; dispatchEntry deals with it first.
std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    using namespace Vst2;
    auto* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effOpen: open(); return 0;
    case effSetProgram: setProgram(static_cast<std::int32_t>(value)); return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    // The rate comes in opt because it is a float, while the block size comes in value.
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<std::int32_t>(value)); return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        // ptr is the address of the host's ERect pointer; the editor fills it in and keeps owning
        // the rectangle.
        if (!editor || !ptr)
            return 0;
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen: return (editor && editor->open(ptr)) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (!editor)
            return 0;
        // The key's parts are spread over three arguments: the character in index, the virtual key
        // in value and the modifiers in the float opt. Both of the latter are cut to a byte, so an
        // opt of 2.0 becomes modifier 2.
        VstKeyCode key;
        key.character = index;
        key.virt = static_cast<std::uint8_t>(value);
        key.modifier = static_cast<std::uint8_t>(opt);
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode: return (editor && editor->setKnobMode(static_cast<int>(value))) ? 1 : 0;
    // A nonzero index asks for a single preset, which becomes isPreset. The answer is the chunk's
    // size in bytes, so 0 stands for no chunk.
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return setChunk(ptr, static_cast<std::int32_t>(value), index != 0);
    default: return 0;
    }
}

std::intptr_t AudioEffect::dispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                         void* ptr, float opt)
{
    AudioEffect* object = objectOf(effect);
    if (!object)
        return 0;
    // The lambda names its return type because its two returns, an int and an intptr_t, would not
    // deduce to one type where these differ.
    return guarded<std::intptr_t>("dispatcher", 0, [&]() -> std::intptr_t {
        // Caught ahead of the virtual dispatcher, so no override sees effClose. close() runs while
        // the subclass is still whole. The record is a member of the object, so the delete ends
        // both, and neither object nor effect may be used afterwards.
        if (opcode == Vst2::effClose)
        {
            // The host lets go of the record: the instance ends here.
            object->close();
            delete object;
            return 1;
        }
        return object->dispatcher(opcode, index, value, ptr, opt);
    });
}

void AudioEffect::processReplacingEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    // guarded needs a value to hand back, so the lambda returns a 0 that nobody reads. Without an
    // object the output buffers are left as they were.
    if (AudioEffect* object = objectOf(effect))
        guarded<int>("processReplacing", 0, [&] {
            object->processReplacing(inputs, outputs, frames);
            return 0;
        });
}

void AudioEffect::processEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (AudioEffect* object = objectOf(effect))
        guarded<int>("process", 0, [&] {
            object->process(inputs, outputs, frames);
            return 0;
        });
}

void AudioEffect::setParameterEntry(AEffect* effect, std::int32_t index, float value)
{
    if (AudioEffect* object = objectOf(effect))
        guarded<int>("setParameter", 0, [&] {
            object->setParameter(index, value);
            return 0;
        });
}

float AudioEffect::getParameterEntry(AEffect* effect, std::int32_t index)
{
    AudioEffect* object = objectOf(effect);
    if (!object)
        return 0.0f;
    return guarded<float>("getParameter", 0.0f, [&] { return object->getParameter(index); });
}
