// Drag and drop between windows of this process and the desktop: the data-object, source,
// target and format-enumerator roles, the registry of drop targets per window, and the modal
// drag loop. A drag follows a script (DragSession) when one is installed; else, with an editor
// window on a real display, it runs over XDND (QZ_PlatformX11DragDrop.h); else it is cancelled
// at once. Everything runs on the GUI thread; the loop returns only when the drag is over.
#pragma once

#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformCom.h"
#include "QZ_PlatformUiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QZ_Platform
{
class Window;

// Drop effects.
constexpr std::uint32_t kDropEffectNone = 0;
constexpr std::uint32_t kDropEffectCopy = 1;
constexpr std::uint32_t kDropEffectMove = 2;
constexpr std::uint32_t kDropEffectLink = 4;

// Key and button state during a drag.
constexpr std::uint32_t kDragKeyPrimaryButton = 0x01;
constexpr std::uint32_t kDragKeySecondaryButton = 0x02;
constexpr std::uint32_t kDragKeyShift = 0x04;
constexpr std::uint32_t kDragKeyControl = 0x08;
constexpr std::uint32_t kDragKeyMiddleButton = 0x10;
constexpr std::uint32_t kDragKeyAlt = 0x20;

constexpr std::uint32_t kAspectContent = 1;
constexpr std::uint32_t kStorageGlobalMemory = 1;

// What a format offer or request names.
struct FormatDescriptor
{
    ClipboardFormat format = kClipboardNoFormat;
    std::uint32_t aspect = kAspectContent;
    std::int32_t index = -1;
    std::uint32_t storage = kStorageGlobalMemory;
    bool operator==(const FormatDescriptor&) const = default;
};

// A block of global memory; a copy is a fresh block the receiver owns.
struct StorageMedium
{
    std::uint32_t storage = 0; // 0: nothing
    std::vector<std::uint8_t> bytes;
};
// Frees what the medium holds.
void releaseMedium(StorageMedium& medium);

enum class DataDirection : std::uint32_t
{
    Get = 1,
    Set = 2,
};

class FormatEnumerator : public Unknown
{
public:
    static constexpr InterfaceId kInterfaceId = InterfaceId::FormatEnumerator;
    virtual Result next(std::uint32_t count, FormatDescriptor* out, std::uint32_t* fetched) = 0;
    virtual Result skip(std::uint32_t count) = 0;
    virtual Result reset() = 0;
    virtual Result clone(FormatEnumerator** out) = 0;
};

class DataObject : public Unknown
{
public:
    static constexpr InterfaceId kInterfaceId = InterfaceId::DataObject;
    virtual Result getData(const FormatDescriptor& format, StorageMedium& medium) = 0;
    virtual Result getDataHere(const FormatDescriptor& format, StorageMedium& medium) = 0;
    virtual Result queryGetData(const FormatDescriptor& format) = 0;
    virtual Result getCanonicalFormat(const FormatDescriptor& in, FormatDescriptor& out) = 0;
    virtual Result setData(const FormatDescriptor& format, StorageMedium& medium, bool release) = 0;
    virtual Result enumFormats(DataDirection direction, FormatEnumerator** out) = 0;
    virtual Result advise(const FormatDescriptor& format, std::uint32_t flags, Unknown* sink,
                          std::uint32_t* connection) = 0;
    virtual Result unadvise(std::uint32_t connection) = 0;
    virtual Result enumAdvise(Unknown** out) = 0;
};

class DropSource : public Unknown
{
public:
    static constexpr InterfaceId kInterfaceId = InterfaceId::DropSource;
    // kResultOk to go on, kResultDragDrop to drop, kResultDragCancel to give up.
    virtual Result queryContinueDrag(bool escapePressed, std::uint32_t keyState) = 0;
    virtual Result giveFeedback(std::uint32_t effect) = 0;
};

class DropTarget : public Unknown
{
public:
    static constexpr InterfaceId kInterfaceId = InterfaceId::DropTarget;
    // effect: in, the effects the source allows; out, the one the target would take.
    virtual Result dragEnter(DataObject* data, std::uint32_t keyState, PixelPoint screenPoint,
                             std::uint32_t& effect) = 0;
    virtual Result dragOver(std::uint32_t keyState, PixelPoint screenPoint, std::uint32_t& effect) = 0;
    virtual Result dragLeave() = 0;
    virtual Result drop(DataObject* data, std::uint32_t keyState, PixelPoint screenPoint, std::uint32_t& effect) = 0;
};

// The registry keeps a reference to the target until it is revoked or the window goes. A window
// inside an X11 editor window also takes other programs' drags while it has a target.
Result registerDropTarget(Window& window, DropTarget* target);
Result revokeDropTarget(Window& window);
// No reference added; null when none is registered.
DropTarget* findDropTarget(const Window& window);

// A scripted drag, the way a user would move it: over windows (or off every window), with keys,
// then release or escape. Installed for the next drag; a script that runs out drops where the
// last step left the cursor.
class DragSession
{
public:
    // Over the window at (x, y) in its pixels; the primary button is held unless keyState says
    // otherwise.
    DragSession& over(Window& window, int x, int y, std::uint32_t keyState = kDragKeyPrimaryButton);
    // Over no window of this process.
    DragSession& outside(std::uint32_t keyState = kDragKeyPrimaryButton);
    // Lets the button go.
    DragSession& release();
    // Presses escape.
    DragSession& escape();

    // What happened, one line per call into a target or the source ("enter 3", "over 3",
    // "leave", "drop 1", "cancel"), for tests.
    const std::vector<std::string>& log() const { return log_; }

    // Runs the drag now as the modal loop would.
    Result run(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect);

private:
    enum class StepKind
    {
        Over,
        Outside,
        Release,
        Escape,
    };
    struct Step
    {
        StepKind kind;
        WindowHandle window;
        PixelPoint point;
        std::uint32_t keyState;
    };
    std::vector<Step> steps_;
    std::vector<std::string> log_;
};

// Makes the cursor and key queries answer what a drag at that point with those keys shows.
void setDragInputState(PixelPoint screenPoint, std::uint32_t keyState);

// Installs the script the next doDragDrop plays (not owned; null removes it). Each script is
// played once.
void setDragScript(DragSession* session);
// The modal drag: returns kResultDragDrop or kResultDragCancel, with the effect of the drop.
// Without a script, on a real display, the user's pointer (held since the press that began the
// drag) moves it, for at most about a minute.
Result doDragDrop(DataObject* data, DropSource* source, std::uint32_t allowedEffects, std::uint32_t& effect);
} // namespace QZ_Platform
