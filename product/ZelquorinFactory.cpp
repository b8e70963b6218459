// The VST 3 class factory of the library: one instance per process, created by the first
// GetPluginFactory call, with the product's one class. The factory forgets itself when the
// host releases its last reference, so a later call builds it again.
#include "ZelquorinEntry.h"

#include "QZ_Guarded.h"
#include "QZ_Platform.h"
#include "QZ_PluginDefinitions.h"
#include "Vst3PluginFactory.h"
#include "QZ_STD.h"
#include "QZ_VST3_Processor_diZo.h"

#include <cstdio>
#include <mutex>
#include <new>

using namespace Steinberg;

namespace
{
// The product's class id; its last word is the plug-in ID "diZo".
const FUID kProcessorClassId(0x7A51C0E3, 0x4B2F9D16, 0x12345678, 0x64695A6F);

std::mutex factoryMutex;
CPluginFactory* factory = nullptr;

void forgetFactory(CPluginFactory* gone)
{
    // Runs inside the host's last release, never inside GetPluginFactory.
    std::lock_guard<std::mutex> lock(factoryMutex);
    if (factory == gone)
        factory = nullptr;
}

FUnknown* createProcessor(void*)
{
    return QZ_STD::guarded("createProcessor", nullptr, [&]() -> FUnknown* {
        auto* processor = new (std::nothrow) QZ_VST3_Processor_diZo();
        return processor ? static_cast<Vst::IComponent*>(processor) : nullptr;
    });
}

CPluginFactory* buildFactory()
{
    PFactoryInfo info{};
    // The definition's texts are the framework's (Windows-1252); hosts read these as UTF-8.
    const QZ_PluginDefinition& definition = kPluginDefinitions[0];
    QZ_Platform::ansiToUtf8Field(definition.vendorName, info.vendor, PFactoryInfo::kNameSize);
    copyToString8(info.url, PFactoryInfo::kURLSize, "https://www.zavo.example");
    copyToString8(info.email, PFactoryInfo::kEmailSize, "mailto:support@zavo.example");
    info.flags = PFactoryInfo::kUnicode;
    auto* built = new CPluginFactory(info);

    PClassInfo2 processor{};
    kProcessorClassId.toTUID(processor.cid);
    processor.cardinality = PClassInfo::kManyInstances;
    copyToString8(processor.category, PClassInfo::kCategorySize, "Audio Module Class");
    QZ_Platform::ansiToUtf8Field(definition.productName, processor.name, PClassInfo::kNameSize);
    processor.classFlags = 2;
    copyToString8(processor.subCategories, PClassInfo2::kSubCategoriesSize, "Instrument|zavo");
    processor.vendor[0] = 0;
    std::snprintf(processor.version, sizeof(processor.version), "%d.%d.%d", 1, 2, 1);
    copyToString8(processor.sdkVersion, PClassInfo2::kVersionSize, "VST 3.6.5");
    built->registerClass(processor, &createProcessor);
    built->setOnDestroy(&forgetFactory);
    return built;
}
} // namespace

ZQ_EXPORT IPluginFactory* GetPluginFactory()
{
    return QZ_STD::guarded("GetPluginFactory", nullptr, [&]() -> IPluginFactory* {
        std::lock_guard<std::mutex> lock(factoryMutex);
        if (factory)
            factory->addRef();
        else
            factory = buildFactory();
        return factory;
    });
}
