// The product's audio manager: its identity, its modules, parameter customisations and default preset.
#include "Zelquorin_AudioMan.h"

#include "CombSynFX.h"
#include "CombSynOsc.h"
#include "QZ_AudioManCore.h"
#include "Zelquorin_DefaultPreset.h"
#include "QZ_Envelope.h"
#include "NKS_File.h"
#include "QZ_Lfo.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_SimpleVoiceMixer.h"
#include "QZ_Types.h"
#include "QZ_VoiceCircuitMin.h"

namespace
{
struct HiddenParameter
{
    const char* module;
    const char* parameter;
};

// Modules go by the tag before the colon in createModules, so "VCC" means "VCC: VoiceCircuit" and
// "VCA1" the voice mixer. A tag renamed there has to change here too.
constexpr HiddenParameter kHidden[] = {
    {"VCC", "PortaM"}, {"VCC", "Porta2"}, {"VCC", "PRange"}, {"VCC", "PB"},
    {"VCC", "PBD"},    {"VCC", "Trsp"},   {"VCC", "FTun"},   {"VCA1", "PanDpt"},
};

// A child the circuit refuses (it traced why) stays ours.
void addTo(QZ_CircuitObject* circuit, QZ_AudioObject* child)
{
    if (!circuit->addChildChecked(child))
        delete child;
}
} // namespace

const char* Zelquorin_AudioMan::versionText()
{
    // The local static formats the text once, on the first call, and keeps it until the program
    // ends, so callers may hold on to the pointer. The three numbers must agree with kVersion,
    // where 0x10201 holds 1, 2 and 1 in one byte each.
    static const struct Text
    {
        char text[16];
        Text() { QZ_STD::snprintf(text, sizeof text, "%d.%d.%d", 1, 2, 1); }
    } version;
    return version.text;
}

Zelquorin_AudioMan::Zelquorin_AudioMan(std::uint32_t id) : QZ_AudioMan(nullptr, 8, 0)
{
    // The product always has its parameter manager, whoever created it.
    QZ_AudioManCore::install(*this);
    // createModules and customizeParameters compare this ID with kPluginID, so it has to be set
    // before either runs.
    setPluginID(id);
    QZ_ProcessDescription& d = description;
    QZ_STD::snprintf(d.componentName, sizeof d.componentName, "%s", "Zelquorin");
    QZ_STD::snprintf(d.vendor, sizeof d.vendor, "%s", "zavo");
    if (id == kPluginID)
    {
        QZ_STD::snprintf(d.name, sizeof d.name, "Zelquorin %s", versionText());
        QZ_STD::snprintf(d.productName, sizeof d.productName, "%s", "Zelquorin");
        d.editorFlag = 0;
        d.pluginVersion = kVersion;
    }
    setNksStateReader(&NKS_File::readPluginState);
    createFilesystem();
}

Zelquorin_AudioMan::~Zelquorin_AudioMan() = default;

void Zelquorin_AudioMan::createModules()
{
    if (getPluginID() != kPluginID)
        return;
    addModule(new QZ_Lfo(this, "LFOG: LFO", false, false));
    auto* voices = new QZ_VoiceCircuitMin(this, "VCC: VoiceCircuit", 16, 1, 2, 2);
    voices->useFullVoiceSection();
    addModule(voices);
    voices->setVoiceGroup(1);
    addTo(voices, new QZ_Envelope(this, "ENV1: Envelope1"));
    addTo(voices, new QZ_Envelope(this, "ENV2: Envelope2"));
    addTo(voices, new QZ_Lfo(this, "VBR: Vibrator", true, false));
    addTo(voices, new CombSynOsc(this, "CSO1: CombSynOsc1", 0));
    addTo(voices, new CombSynOsc(this, "CSO2: CombSynOsc2", 1));
    addTo(voices, new CombSynOsc(this, "CSO3: CombSynOsc3", 2));
    // Added after the oscillators because it scales what they left in the voice's channel pair and
    // then clears that pair; an oscillator running behind it would miss the voice's amplitude,
    // volume and pan.
    addTo(voices, new QZ_SimpleVoiceMixer(this, "VCA1: VoiceMix", 2, 0));
    addModule(new CombSynFX(this, "FXU1: EffectUnit1"));
}

void Zelquorin_AudioMan::customizeParameters()
{
    if (getPluginID() != kPluginID)
        return;
    QZ_ParameterInfo* voicing = findParameter("VCC", "Voicing");
    // Without the Voicing parameter the function ends here, so the kHidden loop below is skipped
    // as well.
    if (!voicing)
    {
        QZ_STD::trace("Couldn't find param object");
        return;
    }
    // Equal bounds leave 1 as the only value in range, and the default has to lie there too.
    voicing->minValue = 1.0f;
    voicing->maxValue = 1.0f;
    voicing->defaultValue = 1.0f;
    for (const HiddenParameter& h : kHidden)
        hideParameter(h.module, h.parameter);
}

void Zelquorin_AudioMan::loadDefaultState()
{
    setStateInfo(Zelquorin_DefaultPreset::kText, Zelquorin_DefaultPreset::kSize, 0);
}
