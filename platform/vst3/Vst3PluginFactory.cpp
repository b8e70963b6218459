// The VST 3 class factory: factory information, class records and instances.
#include "Vst3PluginFactory.h"

#include "QZ_PlatformUtf8.h"

#include <cstring>

namespace Steinberg
{

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info)
{
}

CPluginFactory::~CPluginFactory()
{
    if (hostContext)
        hostContext->release();
    if (onDestroy)
        onDestroy(this);
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    if (classCount >= kMaxClasses || !create)
        return false;
    classes[classCount++] = ClassEntry{info, create, context};
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
    for (int32 i = 0; i < classCount; ++i)
        if (cid.matches(classes[i].info.cid))
            return true;
    return false;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IPluginFactory::iid.matches(iid) || IPluginFactory2::iid.matches(iid) ||
        IPluginFactory3::iid.matches(iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef()
{
    return refCount.fetch_add(1) + 1;
}

uint32 CPluginFactory::release()
{
    const uint32 left = refCount.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 CPluginFactory::countClasses()
{
    return classCount;
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (!info || index < 0 || index >= classCount)
        return kInvalidArgument;
    const PClassInfo2& source = classes[index].info;
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    std::memcpy(info->name, source.name, sizeof(info->name));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (!info || index < 0 || index >= classCount)
        return kInvalidArgument;
    *info = classes[index].info;
    return kResultOk;
}

namespace
{
// The class texts are UTF-8, as hosts read the 8-bit fields. A field may fill its whole size
// without a terminator: the text is cut before a character to N - 1 bytes, which always fit
// (UTF-8 has no fewer bytes than UTF-16 units).
template <int N, int M>
void widen(char16 (&out)[N], const char8 (&in)[M])
{
    std::size_t length = strnlen(in, M);
    if (length > N - 1)
    {
        length = N - 1;
        while (length > 0 && (static_cast<unsigned char>(in[length]) & 0xC0) == 0x80)
            --length;
    }
    char text[M + 1];
    std::memcpy(text, in, length);
    text[length] = 0;
    std::memset(out, 0, sizeof out);
    QZ_Platform::utf8ToUtf16(text, out, N);
}
} // namespace

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (!info || index < 0 || index >= classCount)
        return kInvalidArgument;
    const PClassInfo2& source = classes[index].info;
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    widen(info->name, source.name);
    info->classFlags = source.classFlags;
    std::memcpy(info->subCategories, source.subCategories, sizeof(info->subCategories));
    widen(info->vendor, source.vendor);
    widen(info->version, source.version);
    widen(info->sdkVersion, source.sdkVersion);
    return kResultOk;
}

tresult CPluginFactory::setHostContext(FUnknown* context)
{
    if (context)
        context->addRef();
    if (hostContext)
        hostContext->release();
    hostContext = context;
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (int32 i = 0; i < classCount; ++i)
    {
        if (std::memcmp(classes[i].info.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = classes[i].create(classes[i].context);
        if (!instance)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

} // namespace Steinberg
