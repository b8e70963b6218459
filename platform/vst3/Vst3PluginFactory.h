// The class factory of a VST 3 module: its factory information and the classes registered
// with a create function each. Reference counted like every VST 3 object; the module keeps
// one process-wide instance (see the library entries) which clears itself when the last
// reference goes.
#pragma once

#include "IPluginFactory.h"

#include <atomic>

namespace Steinberg
{

class CPluginFactory : public IPluginFactory3
{
public:
    // Returns the new object's FUnknown with one reference, or null.
    using CreateFunction = FUnknown* (*)(void* context);
    static constexpr int kMaxClasses = 8;

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // False when the table is full.
    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;
    uint32 getRefCount() const { return refCount.load(); }

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

    // Called when the factory deletes itself (the module forgets its instance).
    void setOnDestroy(void (*callback)(CPluginFactory*)) { onDestroy = callback; }

private:
    struct ClassEntry
    {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };

    PFactoryInfo factoryInfo;
    ClassEntry classes[kMaxClasses];
    int32 classCount = 0;
    FUnknown* hostContext = nullptr;
    void (*onDestroy)(CPluginFactory*) = nullptr;
    std::atomic<uint32> refCount{1};
};

} // namespace Steinberg
