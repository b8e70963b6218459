// The VST 2 editor's view interface: records, editor resizes and parameter edits sent to the host.
#include "QZ_VST_View_Interface.h"

#include "QZ_AudioMan.h"
#include "QZ_GuiMessage.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_VST_Editor.h"
#include "QZ_VST_base.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"

#include <cstring>

namespace
{
} // namespace

QZ_VST_View_Interface::QZ_VST_View_Interface(QZ_VST_Editor& owner) : editor(owner) {}

QZ_VST_View_Interface::~QZ_VST_View_Interface()
{
    QZ_STD::trace("QZ_VST_View_Interface::~QZ_VST_View_Interface()");
    QZ_STD::trace("Complete: QZ_VST_View_Interface::~QZ_VST_View_Interface");
}

QZ_VST_base* QZ_VST_View_Interface::getEffect() const
{
    return editor.getVstEffect();
}

// Gives null when the editor has no effect, so the callers below test the answer before using it.
QZ_AudioMan* QZ_VST_View_Interface::getAudioMan()
{
    QZ_VST_base* effect = getEffect();
    return effect ? effect->getAudioMan() : nullptr;
}

QZ_ParameterInfo* QZ_VST_View_Interface::getParameterInfo(int index, bool published)
{
    QZ_AudioMan* audioMan = getAudioMan();
    return audioMan ? audioMan->getParameterInfo(index, published) : nullptr;
}

// Goes through the adapter because the engine belongs to the audio thread while blocks run; the
// adapter then answers from its published values. Without an effect the base class's own value is
// used.
float QZ_VST_View_Interface::shownValue(int index)
{
    QZ_VST_base* effect = getEffect();
    return effect ? effect->engineValue(index) : QZ_Base_View_Interface::shownValue(index);
}

QZ_EngineReadings* QZ_VST_View_Interface::engineReadings()
{
    QZ_VST_base* effect = getEffect();
    return effect ? &effect->getEngineReadings() : nullptr;
}

void QZ_VST_View_Interface::resizeEditor(float width, float height)
{
    editor.resize(width, height);
}

void QZ_VST_View_Interface::attachFinished()
{
    attached = true;
}

// A plain automatable value takes the first path, which also informs the host. Complex values,
// values without a record and those that are not automatable go straight to the base class.
void QZ_VST_View_Interface::view_setParameter(int index, const void* value)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    QZ_VST_base* effect = getEffect();
    if (info && value && effect && info->baseType() != k_complex && info->hasFlag(kPF_automatable))
    {
        // The host expects 0..1, so the plain value is scaled by the record's bounds: 6 in a range
        // of -12..12 becomes 18 / 24 = 0.75.
        const float normalised = QZ_VST_base::normaliseForHost(*info, *static_cast<const float*>(value));
        // The engine gets the plain value below; the host only learns the automation.
        QZ_Base_View_Interface::view_setParameter(index, value);
        effect->setParameterAutomated(info->publishedIndex, normalised);
        return;
    }
    QZ_Base_View_Interface::view_setParameter(index, value);
}

void QZ_VST_View_Interface::setEngineValue(int index, float plain)
{
    if (QZ_VST_base* effect = getEffect())
        effect->setEngineValue(index, plain);
    else
        QZ_Base_View_Interface::setEngineValue(index, plain);
}

// The view counts parameters by internal index while the host knows the published one, hence the
// translation. Each begin needs its matching end, or the host keeps the edit gesture open.
void QZ_VST_View_Interface::touchParameter(int index, bool begin)
{
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    QZ_VST_base* effect = getEffect();
    if (!info || !effect || !info->hasFlag(kPF_automatable))
        return;
    if (begin)
        effect->beginEdit(info->publishedIndex);
    else
        effect->endEdit(info->publishedIndex);
}

void QZ_VST_View_Interface::nativePresetChanged(const char* name)
{
    QZ_Base_View_Interface::nativePresetChanged(name);
    if (QZ_VST_base* effect = getEffect(); effect && name)
        effect->storeProgramName(name);
}

// Takes the name from the adapter and pushes it to the view: current preset name first, then
// redraw and messages, so that controls answering the message already find the new name.
void QZ_VST_View_Interface::presentPresetChanged()
{
    if (!attached)
        return;
    QZ_VST_base* effect = getEffect();
    if (!getCurrentPresetName(nullptr) || !effect)
        return;
    char name[64] = {};
    effect->copyProgramName(name);
    // The flag works once: the notification that follows setStateInfo clears it and leaves the
    // current name alone, and the next one is taken normally.
    if (ignorePresetNotification)
        ignorePresetNotification = false;
    else
    {
        setCurrentPresetName(name, nativeSuffix, nullptr);
        // These two names are treated as the initial state. Then the stored preset file is
        // consulted, and when its name matches but its extension differs from the native suffix,
        // the current preset takes the stored extension.
        const bool initial = std::strcmp(name, "...") == 0 || std::strcmp(name, "initialize") == 0;
        char text[256] = {};
        if (const char* extension = initial ? readStoredPresetFile(text, false) : nullptr;
            extension && std::strcmp(name, text) == 0 && std::strcmp(nativeSuffix, extension) != 0)
            setCurrentPresetName(name, extension, nullptr);
    }
    if (!viewMan)
        return;
    viewMan->requestFullRedraw();
    viewMan->presetNameChanged();
    if (QZ_ViewControl* root = viewMan->getRootControl())
        root->receiveMessage(nullptr, QZ_GuiMessage::kPresetChanged, 0, nullptr);
}

void QZ_VST_View_Interface::setStateInfo(const void* data, int size, const char* module, PresetListItem* /*item*/)
{
    // Set before the state goes in, because the notification that the state causes would otherwise
    // replace the preset name the view already has.
    ignorePresetNotification = true;
    const int selectorIndex = selectStateModule(module);
    if (QZ_AudioMan* audioMan = getAudioMan(); audioMan && data && size > 0)
        audioMan->setStateInfo(data, size, 0);
    // Runs even when no state was handed over, so the module selected above is released on each
    // call.
    releaseStateModule(selectorIndex);
}

void QZ_VST_View_Interface::fillControllerAssignments(ControllerAssignmetChunk* chunk)
{
    if (chunk)
        fillControllerAssignments(*chunk);
}

void QZ_VST_View_Interface::fillControllerAssignments(ControllerAssignmetChunk& chunk)
{
    if (QZ_AudioMan* audioMan = getAudioMan())
        QZ_VST_base::fillControllerAssignments(*audioMan, chunk);
}

void QZ_VST_View_Interface::extern_setParameter(int index, const void* value, bool published)
{
    QZ_Base_View_Interface::extern_setParameter(index, value, published);
}

void QZ_VST_View_Interface::externSetPresetName(const char* name)
{
    if (!name)
        return;
    const char* current = getCurrentPresetName(nullptr);
    // An unchanged name is not set again, which leaves its present extension untouched; the view
    // manager is told in either case.
    if (!current || std::strcmp(current, name) != 0)
        setCurrentPresetName(name, "fxp", nullptr);
    if (viewMan)
        viewMan->presetNameChanged();
}

void* QZ_VST_View_Interface::getEditorWindow()
{
    return editor.getWindowHandle();
}
