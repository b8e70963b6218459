// Window classes: registration counts, input settings and headless child windows.
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformWindowClass.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>

using namespace QZ_Platform;

// Checks the registry of window class names, the input settings, and the creation of child windows
// under a headless parent or with no usable one. The registry, the settings and the environment
// outlast a single case, so each case undoes what it changes before it ends.
BOOST_AUTO_TEST_SUITE(WindowClassSuite)

BOOST_AUTO_TEST_CASE(aClassName_isRegisteredOnce_andUnregisteredOnce)
{
    BOOST_TEST(!registerWindowClass(""));
    BOOST_TEST(registerWindowClass("test.window"));
    BOOST_TEST(isWindowClassRegistered("test.window"));
    BOOST_TEST(!registerWindowClass("test.window"));
    setWindowClassUnregistrationRefused(true);
    // A refused unregistration must leave the name registered, so that it can be tried again, as
    // happens below.
    BOOST_TEST(!unregisterWindowClass("test.window"));
    setWindowClassUnregistrationRefused(false);
    BOOST_TEST(isWindowClassRegistered("test.window"));
    BOOST_TEST(unregisterWindowClass("test.window"));
    BOOST_TEST(!unregisterWindowClass("test.window"));
    BOOST_TEST(!isWindowClassRegistered("test.window"));
}

BOOST_AUTO_TEST_CASE(inputSettings_haveDesktopDefaults_andCanBeSet)
{
    BOOST_TEST(inputSettings().doubleClickMilliseconds == 500u);
    BOOST_TEST(!inputSettings().swappedButtons);
    BOOST_TEST(inputSettings().dialogFrame == 3);
    InputSettings changed;
    changed.doubleClickMilliseconds = 200;
    changed.swappedButtons = true;
    setInputSettings(changed);
    BOOST_TEST(inputSettings().doubleClickMilliseconds == 200u);
    BOOST_TEST(inputSettings().swappedButtons);
    // A default-constructed object holds the desktop defaults, so this undoes the change.
    setInputSettings(InputSettings{});
}

BOOST_AUTO_TEST_CASE(aChildOfAHeadlessWindow_isHeadless_andCarriesItsClassName)
{
    HeadlessWindow host{nullptr, 400, 300, "HostFrame"};
    std::unique_ptr<Window> child = createChildWindow(host.handle(), 120, 80, "editor.window");
    BOOST_TEST_REQUIRE(child);
    BOOST_TEST(dynamic_cast<HeadlessWindow*>(child.get()));
    BOOST_TEST(child->parent() == &host);
    BOOST_TEST(child->className() == "editor.window");
    BOOST_TEST(child->width() == 120);
    BOOST_TEST(child->height() == 80);
    // Destroying the child also takes it off its parent's list.
    child.reset();
    BOOST_TEST(host.children().empty());
}

BOOST_AUTO_TEST_CASE(noParent_orNoDisplay_makesNoWindow)
{
    BOOST_TEST(!createChildWindow(0, 10, 10, "x"));
    const char* old = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the text that getenv returned; afterwards the old
    // pointer is only tested for null.
    const std::string saved = old ? old : "";
    // With no X server expected at this display, the non-zero parent handle cannot lead to a
    // window.
    setenv("DISPLAY", ":987", 1);
    BOOST_TEST(!createChildWindow(0x7FFFFFF0, 10, 10, "x"));
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

BOOST_AUTO_TEST_SUITE_END()
