// Xlib looked up at run time, and the error trap.
#include "QZ_PlatformX11Lib.h"

#include "QZ_Platform.h"
#include "QZ_PlatformLibrary.h"
#include "QZ_PlatformLasting.h"

#include <mutex>
#include <type_traits>
#include <vector>

namespace QZ_Platform::X11
{
namespace
{
// The traps set now, each with the failures of its display since it was set. The handler may
// run on any thread that reads a reply.
struct Trapped
{
    const ErrorTrap* trap;
    Display* display;
    int failures;
};
std::mutex trapsLock;
// Lasting: a window closed after the library's static destructors still traps its errors.
Lasting<std::vector<Trapped>> lastingTraps;
std::vector<Trapped>& traps = *lastingTraps;
// The handler the process had before our traps (the host's, or Xlib's own).
int (*outerHandler)(Display*, XErrorEvent*) = nullptr;

int countFailure(Display* display, XErrorEvent* error)
{
    int (*outer)(Display*, XErrorEvent*) = nullptr;
    {
        std::lock_guard<std::mutex> hold(trapsLock);
        bool counted = false;
        for (Trapped& t : traps)
            if (t.display == display)
            {
                ++t.failures;
                counted = true;
            }
        if (counted)
        {
            debugOutput(error ? "X11 request failed\n" : "X11 request failed (no details)\n");
            return 0;
        }
        outer = outerHandler;
    }
    // Another connection's failure (the host's own) goes where it went without our traps.
    return outer ? outer(display, error) : 0;
}
} // namespace

const Xlib* xlib()
{
    static const Xlib* const loaded = [] {
        static LazyLibrary library("libX11.so.6");
        static Xlib functions;
        bool complete = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = library.function<std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>>(name);
            complete = complete && slot;
        };
#define QZ_XLIB_BIND(name) bind(functions.name, #name);
        QZ_XLIB_FUNCTIONS(QZ_XLIB_BIND)
#undef QZ_XLIB_BIND
        return complete ? &functions : nullptr;
    }();
    return loaded;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display)
{
    xlib()->XSync(display_, False);
    {
        std::lock_guard<std::mutex> hold(trapsLock);
        traps.push_back({this, display_, 0});
    }
    previous_ = xlib()->XSetErrorHandler(&countFailure);
    if (previous_ != &countFailure)
    {
        std::lock_guard<std::mutex> hold(trapsLock);
        outerHandler = previous_;
    }
}

ErrorTrap::~ErrorTrap()
{
    xlib()->XSync(display_, False);
    xlib()->XSetErrorHandler(previous_);
    std::lock_guard<std::mutex> hold(trapsLock);
    std::erase_if(traps, [this](const Trapped& t) { return t.trap == this; });
}

bool ErrorTrap::anyFailed()
{
    xlib()->XSync(display_, False);
    std::lock_guard<std::mutex> hold(trapsLock);
    for (const Trapped& t : traps)
        if (t.trap == this)
            return t.failures != 0;
    return false;
}

Atom atom(Display* display, const char* name)
{
    return xlib()->XInternAtom(display, name, False);
}
} // namespace QZ_Platform::X11
