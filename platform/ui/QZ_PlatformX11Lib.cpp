// Xlib looked up at run time, and the error trap.
#include "QZ_PlatformX11Lib.h"

#include "QZ_Platform.h"
#include "QZ_PlatformLibrary.h"

#include <atomic>
#include <type_traits>

namespace QZ_Platform::X11
{
namespace
{
// Failed requests while any trap is set; a trap compares the count with what it began with.
std::atomic<int> failures{0};

int countFailure(Display*, XErrorEvent* error)
{
    failures.fetch_add(1);
    debugOutput(error ? "X11 request failed\n" : "X11 request failed (no details)\n");
    return 0;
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
    failuresBefore_ = failures.load();
    previous_ = xlib()->XSetErrorHandler(&countFailure);
}

ErrorTrap::~ErrorTrap()
{
    xlib()->XSync(display_, False);
    xlib()->XSetErrorHandler(previous_);
}

bool ErrorTrap::anyFailed()
{
    xlib()->XSync(display_, False);
    return failures.load() != failuresBefore_;
}

Atom atom(Display* display, const char* name)
{
    return xlib()->XInternAtom(display, name, False);
}
} // namespace QZ_Platform::X11
