// The product's part of the AAX adapter: the adapter lives in the framework's host layer and
// creates the product's audio manager through this factory, installed when the library loads.
#include "QZ_AAX_EffectDescription.h"
#include "ZelquorinEntry.h"
#include "QZ_AAX_EffectGUI_Win.h"
#include "QZ_AAX_Parameters.h"
#include "ZelquorinViewTypes.h"
#include "Zelquorin_AudioMan.h"

#include <cstdint>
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

// The AAX export layer: the entries an AAX host calls first. There is no AAX component framework
// on this platform; the host's side is our own (AAX_HostStub), whose collection is the host
// object these entries receive. Registering the plug-in describes the library's effects into it.
namespace
{
constexpr std::uint64_t kExportLayerVersion = 0x0002000000000000ull; // 2.0
}

ZQ_EXPORT AAX_Result ACFStartup(void* /*host*/)
{
    return kAAX_Success;
}

ZQ_EXPORT AAX_Result ACFShutdown(void* /*host*/)
{
    return kAAX_Success;
}

// The library holds nothing a host must release first: instances belong to the host.
ZQ_EXPORT AAX_Result ACFCanUnloadNow(void* /*host*/)
{
    return kAAX_Success;
}

ZQ_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version)
{
    if (!version)
        return kAAX_NullObject;
    *version = kExportLayerVersion;
    return kAAX_Success;
}

// host: the host's AAX_ICollection. The definition answered is that collection, now holding
// every effect of the library.
ZQ_EXPORT AAX_Result ACFRegisterPlugin(void* host, void** definition)
{
    if (definition)
        *definition = nullptr;
    auto* collection = static_cast<AAX_ICollection*>(host);
    if (!collection)
        return kAAX_NullObject;
    const AAX_Result result = GetEffectDescriptions(collection);
    if (definition && result == kAAX_Success)
        *definition = collection;
    return result;
}

// The library's one component is the plug-in itself: index 0 registers as ACFRegisterPlugin.
ZQ_EXPORT AAX_Result ACFRegisterComponent(void* host, std::uint32_t index, void** definition)
{
    if (index != 0)
    {
        if (definition)
            *definition = nullptr;
        return kAAX_InvalidParameterID;
    }
    return ACFRegisterPlugin(host, definition);
}

// Effects are created through the procedures of their descriptions, not through class factories.
ZQ_EXPORT AAX_Result ACFGetClassFactory(void* /*host*/, const void* /*classID*/, const void* /*interfaceID*/,
                                        void** factory)
{
    if (factory)
        *factory = nullptr;
    return kAAX_InvalidParameterID;
}
