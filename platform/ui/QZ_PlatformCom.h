// A small reference-counted object model for the drag-and-drop roles: result codes, interface
// ids of our own, and a base that counts references and answers queryInterface. Counts change
// atomically; the objects themselves are used on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace QZ_Platform
{
using Result = std::int32_t;
constexpr Result kResultOk = 0;
constexpr Result kResultFalse = 1;
constexpr Result kResultDragDrop = 0x00040100;    // the drag ends with a drop
constexpr Result kResultDragCancel = 0x00040101;  // the drag ends without one
constexpr Result kResultDefaultCursors = 0x00040102;
constexpr Result kErrorNotImplemented = std::int32_t(0x80004001u);
constexpr Result kErrorNoInterface = std::int32_t(0x80004002u);
constexpr Result kErrorNullPointer = std::int32_t(0x80004003u);
constexpr Result kErrorFailed = std::int32_t(0x80004005u);
constexpr Result kErrorAdviseNotSupported = std::int32_t(0x80040003u);
constexpr Result kErrorBadFormat = std::int32_t(0x80040064u);
constexpr Result kErrorTargetNotRegistered = std::int32_t(0x80040100u);
constexpr Result kErrorTargetAlreadyRegistered = std::int32_t(0x80040101u);
constexpr Result kErrorInvalidWindow = std::int32_t(0x80040102u);
constexpr Result kErrorOutOfMemory = std::int32_t(0x8007000Eu);
constexpr Result kErrorInvalidArgument = std::int32_t(0x80070057u);

constexpr bool succeeded(Result result)
{
    return result >= 0;
}

enum class InterfaceId : std::uint32_t
{
    Unknown = 1,
    DataObject,
    DropSource,
    DropTarget,
    FormatEnumerator,
};

class Unknown
{
public:
    static constexpr InterfaceId kInterfaceId = InterfaceId::Unknown;
    // On success *object holds the asked interface with a reference added; else null.
    virtual Result queryInterface(InterfaceId id, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    // The last release deletes the object; a release at 0 does nothing and answers 0.
    virtual std::uint32_t release() = 0;

protected:
    virtual ~Unknown() = default;
};

// Implements Unknown for one interface; the count starts at 1 (the creator's reference).
template <class Interface>
class RefCounted : public Interface
{
public:
    Result queryInterface(InterfaceId id, void** object) override
    {
        if (!object)
            return kErrorNullPointer;
        if (id == InterfaceId::Unknown)
            *object = static_cast<Unknown*>(this);
        else if (id == Interface::kInterfaceId)
            *object = static_cast<Interface*>(this);
        else
        {
            *object = nullptr;
            return kErrorNoInterface;
        }
        addRef();
        return kResultOk;
    }

    std::uint32_t addRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

    std::uint32_t release() override
    {
        std::uint32_t current = count_.load(std::memory_order_relaxed);
        do
        {
            if (current == 0)
                return 0;
        } while (!count_.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
        if (current == 1)
            delete this;
        return current - 1;
    }

    std::uint32_t referenceCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    std::atomic<std::uint32_t> count_{1};
};
} // namespace QZ_Platform
