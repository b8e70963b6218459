// The VST 2 entry of the plug-in library: the host hands its callback and gets the effect
// record of a new instance. No exception crosses it.
#include "QZ_Guarded.h"
#include "QZ_STD.h"
#include "QZ_VST_AGG_Gui.h"
#include "QZ_VST_Edit.h"
#include "QZ_VST_Editor.h"
#include "ZelquorinViewTypes.h"
#include "Zelquorin_AudioMan.h"

#include <new>

#define ZQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
QZ_AudioMan* createAudioMan(std::uint32_t pluginID)
{
    return new Zelquorin_AudioMan(pluginID);
}

// One GUI factory serves the editors of every instance.
QZ_VST_AGG_GuiFactory guiFactory;
} // namespace

// The VST 2 factory: the adapter with its editor.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    auto* effect = new (std::nothrow) QZ_VST_Edit(audioMaster, Zelquorin_AudioMan::kPluginID, &createAudioMan);
    if (!effect)
        return nullptr;
    registerZelquorinViewTypes();
    QZ_VST_Editor::setGuiFactory(&guiFactory);
    new (std::nothrow) QZ_VST_Editor(effect);
    return effect;
}

// The exported block entry named after the build number: the same block as processReplacing.
void QZ_VST_base::processReplacing4598(float** inputs, float** outputs, std::int32_t frames)
{
    renderReplacing(inputs, outputs, frames);
}

ZQ_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return QZ_STD::guarded("VSTPluginMain", nullptr, [&]() -> AEffect* {
        if (!audioMaster || audioMaster(nullptr, Vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    });
}
