// The interface ids the built plug-in hands to a host's queryInterface, as a host loads it: the
// class from the factory's class records, its context, component handler and plug frame asked
// for what they offer while the instance initialises, gets its handler and opens its editor.
// Hosts built on the SDK compare ids as two 64-bit words, so every id must be 8-byte aligned
// (a host built with UBSan's alignment check reports any that is not). Skipped when Xvfb cannot
// be started.
#include "PrivateXServer.h"
#include "ScopedEnv.h"
#include "Vst3Host.h"
#include "X11HostFrame.h"

#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace vst3host;
using TestX::HostFrame;
using TestX::PrivateXServer;

namespace
{
static_assert(alignof(FUID) >= 8, "hosts read interface ids as 64-bit words");

// The ids one host object was asked for, with the offset of each from an 8-byte boundary.
struct AskedIds
{
    struct Asked
    {
        std::string id;
        unsigned misalignment;
    };
    std::vector<Asked> asked;

    void note(const TUID iid)
    {
        if (!iid)
            return;
        char text[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned char>(iid[i]));
        asked.push_back({text, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(iid) % 8)});
    }
};

// A host object of the test host that notes every id the plug-in asks it for.
template <class Base>
class Recording : public Base
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        ids.note(iid);
        return Base::queryInterface(iid, obj);
    }
    AskedIds ids;
};
using RecordingContext = Recording<HostApplication>;
using RecordingHandler = Recording<ComponentHandler>;
using RecordingFrame = Recording<PlugFrame>;

void checkAligned(const AskedIds& ids, const char* who)
{
    for (const AskedIds::Asked& asked : ids.asked)
        BOOST_TEST(asked.misalignment == 0u, who << " was asked for " << asked.id << " at an address "
                                                 << asked.misalignment << " bytes past an 8-byte boundary");
}
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_interface_ids, *boost::unit_test::precondition(&TestX::xvfbAvailable))

BOOST_AUTO_TEST_CASE(everyIdThePluginHandsToTheHost_isAlignedAsTheSdkReadsIt)
{
    ScopedEnv display("DISPLAY", PrivateXServer::instance().displayName().c_str());
    Module module(ZQ_VST3_BUNDLE);
    BOOST_REQUIRE_MESSAGE(module.ok(), module.error());
    const ClassEntry* entry = module.firstAudioModule();
    BOOST_REQUIRE(entry);

    // A host on the SDK takes the class id from the factory's records and hands it back.
    IComponent* component = nullptr;
    BOOST_REQUIRE(module.getFactory()->createInstance(entry->cid.data, IComponent::iid.data,
                                                      reinterpret_cast<void**>(&component)) == kResultOk);
    BOOST_REQUIRE(component);
    RecordingContext context;
    // The run loop comes from the handler; the context offers none.
    BOOST_REQUIRE(component->initialize(&context) == kResultOk);
    IEditController* controller = nullptr;
    BOOST_REQUIRE(component->queryInterface(IEditController::iid.data, reinterpret_cast<void**>(&controller)) ==
                  kResultOk);
    RecordingHandler handler;
    BOOST_REQUIRE(controller->setComponentHandler(&handler) == kResultOk);

    HostFrame host;
    RecordingFrame frame;
    IPlugView* view = controller->createView("editor");
    BOOST_REQUIRE(view);
    view->setFrame(&frame);
    BOOST_TEST(view->attached(reinterpret_cast<void*>(host.frame), kPlatformTypeX11EmbedWindowID) == kResultOk);
    frame.runFor(60);
    view->removed();
    view->setFrame(nullptr);
    view->release();
    controller->setComponentHandler(nullptr);
    controller->release();
    component->terminate();
    component->release();

    // The context is asked who the host is, the context and the handler for a run loop, and
    // the editor's frame for its run loop.
    BOOST_TEST(!context.ids.asked.empty());
    BOOST_TEST(!handler.ids.asked.empty());
    BOOST_TEST(!frame.ids.asked.empty());
    checkAligned(context.ids, "the host's context");
    checkAligned(handler.ids, "the component handler");
    checkAligned(frame.ids, "the plug frame");
}

BOOST_AUTO_TEST_SUITE_END()
