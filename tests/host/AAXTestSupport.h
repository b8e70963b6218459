// Fixture of the AAX tests: the host stub with the library's description read, the product's
// audio manager installed as the adapter's factory, and helpers to reach an instance's
// adapter, audio manager and context.
#pragma once

#include "AAX_HostStub.h"
#include "QZ_AAX_EffectDescription.h"
#include "QZ_AAX_Parameters.h"
#include "QZ_AudioMan.h"
#include "QZ_ProcessState.h"
#include "Zelquorin_AudioMan.h"

#include <boost/test/unit_test.hpp>

#include <memory>

inline QZ_AudioMan* makeProductAudioMan(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

struct AAXFixture
{
    enum Component
    {
        kMono = 0,
        kStereo = 1
    };

    AAXFixture()
    {
        QZ_AAX_Parameters::setAudioManFactory(&makeProductAudioMan);
        BOOST_REQUIRE(host.describe(&GetEffectDescriptions) == kAAX_Success);
    }
    ~AAXFixture()
    {
        QZ_AAX_Parameters::setClock(nullptr);
        QZ_AAX_Parameters::setAudioManFactory(nullptr);
    }

    std::unique_ptr<AAX_HostStub::Instance> instantiate(Component c = kStereo, int maxBlock = 512)
    {
        AAX_HostStub::InstanceSettings settings;
        settings.maxBlock = maxBlock;
        std::unique_ptr<AAX_HostStub::Instance> instance = host.instantiate(0, c, settings);
        BOOST_REQUIRE_MESSAGE(instance, host.lastError());
        return instance;
    }

    static QZ_AAX_Parameters& adapter(AAX_HostStub::Instance& i) { return dynamic_cast<QZ_AAX_Parameters&>(i.effect()); }
    static QZ_AudioMan& manager(AAX_HostStub::Instance& i) { return *adapter(i).getAudioMan(); }
    static QZ_ProcessState& state(AAX_HostStub::Instance& i) { return *manager(i).getProcessState(); }
    static void render(AAX_HostStub::Instance& i, int frames)
    {
        AAX_HostStub::Instance* batch[] = {&i};
        AAX_HostStub::render(batch, 1, frames);
    }

    AAX_HostStub host;
};
