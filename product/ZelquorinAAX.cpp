// The product's part of the AAX adapter: the adapter lives in the framework's host layer and
// creates the product's audio manager through this factory, installed when the library loads.
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_EffectGUI_Win.h"
#include "QZ_AAX_Parameters.h"
#include "ZelquorinViewTypes.h"
#include "Zelquorin_AudioMan.h"

#include <new>

namespace
{
QZ_AudioMan* createZelquorinAudioMan(std::uint32_t pluginID)
{
    return new (std::nothrow) Zelquorin_AudioMan(pluginID);
}

[[maybe_unused]] const bool factoryInstalled = (QZ_AAX_Parameters::setAudioManFactory(&createZelquorinAudioMan), true);
[[maybe_unused]] const bool editorInstalled =
    (registerZelquorinViewTypes(), QZ_AAX::setEffectGUIFactory(&QZ_AAX_EffectGUI_Win::create), true);
} // namespace
