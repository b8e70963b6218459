// Statics that a plug-in's end uses: locks, tables, folders, timers. A host may release the
// plug-in from an exit handler that runs after the library's static destructors, so these are
// destroyed only when the library is unloaded, or once the process has run every exit
// handler (after the library's own static destructors in both cases). What they own stays
// reachable from the library's static storage until then: no leak, at an unload or an exit.
//   static QZ_Platform::Lasting<boost::mutex> mutex;   ...   boost::mutex::scoped_lock l(*mutex);
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace QZ_Platform
{
struct LastingEntry
{
    void (*destroy)(void*);
    void* object;
    LastingEntry* next;
};

// Enters an object into the library's list of lasting objects, destroyed in the reverse order.
void enterLasting(LastingEntry* entry);

// Trivially destructible, so that no exit handler is registered for it.
template <typename T>
class Lasting
{
    static_assert(!std::is_array_v<T>, "an array goes into a struct: placement new of an array may need more room");

public:
    template <typename... Args>
    explicit Lasting(Args&&... args)
    {
        T* object = ::new (static_cast<void*>(storage)) T(std::forward<Args>(args)...);
        entry.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
        entry.object = object;
        entry.next = nullptr;
        enterLasting(&entry);
    }
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;

    T* get() { return std::launder(reinterpret_cast<T*>(storage)); }
    const T* get() const { return std::launder(reinterpret_cast<const T*>(storage)); }
    T& operator*() { return *get(); }
    const T& operator*() const { return *get(); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
    LastingEntry entry;
};
} // namespace QZ_Platform
