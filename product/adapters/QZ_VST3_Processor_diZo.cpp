// The product's VST 3 adapter: its plug-in ID, audio manager and control types.
#include "QZ_VST3_Processor_diZo.h"

#include "ZelquorinViewTypes.h"
#include "Zelquorin_AudioMan.h"

QZ_VST3_Processor_diZo::QZ_VST3_Processor_diZo() : QZ_VST3_Processor(Zelquorin_AudioMan::kPluginID)
{
    registerZelquorinViewTypes();
}

QZ_AudioMan* QZ_VST3_Processor_diZo::createAudioMan(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}
