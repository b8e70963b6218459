// The library's lasting objects, destroyed when the library ends.
#include "QZ_PlatformLasting.h"

#include <atomic>

extern "C" void __cxa_finalize(void*);
extern "C" __attribute__((visibility("hidden"))) void* __dso_handle;

namespace QZ_Platform
{
namespace
{
std::atomic<LastingEntry*> lasting{nullptr};

// Runs from the library's finalisation: at its unload, or at the process's exit after every
// exit handler (the loader's own handler runs last, and a host's handler registered before
// the library was loaded runs before it). The library's ordinary static destructors run
// first: at an exit they already have, at an unload they are run here, so none of them
// meets a lasting object destroyed.
__attribute__((destructor)) void endLasting()
{
    if (__dso_handle)
        __cxa_finalize(__dso_handle);
    LastingEntry* entry = lasting.exchange(nullptr, std::memory_order_acq_rel);
    while (entry)
    {
        LastingEntry* next = entry->next;
        entry->destroy(entry->object);
        entry = next;
    }
}
} // namespace

void enterLasting(LastingEntry* entry)
{
    LastingEntry* head = lasting.load(std::memory_order_relaxed);
    do
        entry->next = head;
    while (!lasting.compare_exchange_weak(head, entry, std::memory_order_acq_rel, std::memory_order_relaxed));
}
} // namespace QZ_Platform
