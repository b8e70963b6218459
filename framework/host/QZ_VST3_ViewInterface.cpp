// The VST 3 editor: the plug view's host calls, its window, keys, sizes, run loop and parameter edits.
#include "QZ_VST3_ViewInterface.h"

#include "IEditController.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_Assert.h"
#include "QZ_AudioMan.h"
#include "QZ_EditorOpening.h"
#include "QZ_EngineReadings.h"
#include "QZ_Guarded.h"
#include "QZ_ModuleRecord.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformX11Window.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"
#include "QZ_VST3_Processor.h"
#include "QZ_VST3_utils.h"
#include "QZ_ViewMan.h"
#include "QZ_WindowsWindow.h"

#include <cstring>

using namespace Steinberg;

namespace
{
// Parameters setStateInfo does not push back to the GUI.
constexpr std::int32_t kNoRefreshFlags = 0x10000500;

// VST 3 virtual key codes below 71 the framework knows.
struct KeyRow
{
    // The virtual key code as the host sends it to onKeyDown.
    int16 code;
    // What handleKeyEvent receives for that code: a small number for escape and the arrows, a
    // letter for the function keys.
    int key;
};
// Searched from top to bottom by frameworkKey. A code that is missing here and is neither space
// nor 128 or above becomes key 0, so a new special key needs a row.
constexpr KeyRow kKeyTable[] = {
    {6, 27},    // escape
    {11, 28},   // left
    {12, 30},   // up
    {13, 29},   // right
    {14, 31},   // down
    {40, 'g'},  // F1
    {41, 'c'},  // F2
    {42, 's'},  // F3
    {43, 'i'},  // F4
    {44, 'h'},  // F5
};
constexpr int16 kSpaceKey = 7;
constexpr int16 kFirstAsciiKey = 128;
// Subtracted from codes of 128 and above, so 128 becomes 48 and 200 becomes 120.
constexpr int kAsciiKeyOffset = 80;

} // namespace

// The processor is kept as a plain pointer. The reference count starts at 1, so whoever creates
// the view already holds the first reference and must not add one for itself.
QZ_VST3_ViewInterface::QZ_VST3_ViewInterface(QZ_VST3_Processor* owner) : processor(owner)
{
}

// Protected in the class and reached through release. After detachProcessor the pointer is already
// null and the processor is left alone.
QZ_VST3_ViewInterface::~QZ_VST3_ViewInterface()
{
    // This has to run while processor is still set: destroyEditor uses it to mark the editor
    // closed and to end open gestures. The guard keeps an exception from leaving the destructor.
    QZ_STD::guarded("QZ_VST3_ViewInterface::~QZ_VST3_ViewInterface", [&] { destroyEditor(); });
    // The processor's entry is cleared only if it still names this view, so a view that has taken
    // its place stays registered.
    if (processor && processor->getView() == this)
        processor->setView(nullptr);
    processor = nullptr;
}

// --- FUnknown -----------------------------------------------------------------------------------------

tresult QZ_VST3_ViewInterface::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IPlugView::iid.matches(iid))
    {
        // The caller receives a reference of its own and has to release it. A failed query adds
        // none and sets the pointer to null.
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// fetch_add yields the count before the addition, so 1 is added for the answer: a count of 1
// becomes 2 and 2 is returned.
uint32 QZ_VST3_ViewInterface::addRef()
{
    QZ_STD::trace("QZ_VST3_ViewInterface::addRef() at count=%d", int(referenceCount.load()));
    return uint32(referenceCount.fetch_add(1) + 1);
}

// Lowers the count in a compare-and-exchange loop instead of a plain subtraction, so it can't fall
// below zero even when two threads release at once. A failed exchange reloads current, and the
// check for zero runs again before the next try.
uint32 QZ_VST3_ViewInterface::release()
{
    int32 current = referenceCount.load();
    QZ_STD::trace("QZ_VST3_ViewInterface::release() at count=%d", int(current));
    do
    {
        if (current <= 0)
        {
            // A host releasing once too often: traced as the assertion, nothing freed twice,
            // nothing thrown into the host.
            QZ_STD::guarded("QZ_VST3_ViewInterface::release", [&] {
                QZ_ASSERT_AT(current > 0, "__funknownRefCount > 0", "QZ_VST3_View_Interface", 457);
            });
            return 0;
        }
    } while (!referenceCount.compare_exchange_weak(current, current - 1));
    // current still holds the count from before this call's decrement. 1 means this call took the
    // last reference; with 2 the count is now 1, and 1 is returned.
    if (current == 1)
    {
        // No member may be touched after this line, which is why the answer is a constant.
        delete this;
        return 0;
    }
    return uint32(current - 1);
}

// --- IPlugView -------------------------------------------------------------------------------------------

tresult QZ_VST3_ViewInterface::isPlatformTypeSupported(FIDString type)
{
    // The null check has to come first, as strcmp must not be given a null pointer.
    if (type && (std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 || std::strcmp(type, kPlatformTypeHWND) == 0))
        return kResultTrue;
    return kResultFalse;
}

// The type is ignored here; the parent goes to attach as it is. attach reports failure by
// throwing, and the guard turns that into kInternalError for the host.
tresult QZ_VST3_ViewInterface::attached(void* parent, FIDString)
{
    QZ_ThreadCheck::assertUiThread();
    const tresult result = QZ_STD::guarded("QZ_VST3_ViewInterface::attached", kInternalError, [&] {
        attach(parent);
        return kResultOk;
    });
    // A throw can come halfway through attach, with the view manager or window already built.
    // Tearing down here returns the view to the closed state, so a later attached starts afresh.
    if (result != kResultOk)
        QZ_STD::guarded("QZ_VST3_ViewInterface::attached", [&] { destroyEditor(); });
    return result;
}

// Builds in a fixed order: description, readings flag, view manager, view contents, window, run
// loop, preset name, size. Each failure throws and leaves the clean-up to attached.
void QZ_VST3_ViewInterface::attach(void* parent)
{
    // Thrown before the old editor is touched, but attached then calls destroyEditor, so a null
    // parent also closes an editor that was open.
    if (!parent)
        throw "no parent window";
    // A second attach without removed replaces the editor.
    destroyEditor();
    QZ_AudioMan* audioMan = getAudioMan();
    if (!audioMan || !audioMan->getProcessDescription())
        throw "no audio manager";
    // A copy is taken while the records are held, so the view can be built from it afterwards
    // without holding them.
    QZ_ProcessDescription description;
    readEngineRecords([&] { description = *audioMan->getProcessDescription(); });

    // Blocks copy the meters and blocks for the editor from now on.
    if (QZ_EngineReadings* readings = engineReadings())
        readings->setEditorOpen(true);
    aggViewMan = new QZ_AGG_ViewMan(this, nullptr, this, parent);
    // Every attach starts again from the default 712 by 350; a size from an earlier onSize is not
    // carried over.
    viewRect[0] = 0.0f;
    viewRect[1] = 0.0f;
    viewRect[2] = kDefaultWidth;
    viewRect[3] = kDefaultHeight;
    QZ_openEditorView(*aggViewMan, description, viewRect[2], viewRect[3]);

    // Stored in the member before it is checked, so that destroyEditor can delete the object when
    // it has no window inside.
    window = new QZ_WindowsWindow(int(viewRect[2]), int(viewRect[3]), parent, aggViewMan);
    if (!window->getWindow())
        throw "no editor window";
    // Does nothing if the host has not given a frame yet; setFrame joins later, because window is
    // set by then.
    joinRunLoop();
    // A new editor's preset list knows no name yet: it starts from the one the plug-in holds.
    presentPresetChanged();
    resizeEditor(viewRect[2], viewRect[3]);
}

// Called before a new attach, after a failed one, and from removed, detachProcessor and the
// destructor. It also copes with a half-built or closed editor: deleting null does nothing and
// leaveRunLoop returns early.
void QZ_VST3_ViewInterface::destroyEditor()
{
    // Comes before the window is deleted, because both handlers reach into it and the registered
    // descriptor belongs to its display connection.
    leaveRunLoop();
    // The window first: its timer and drop target still point at the view manager.
    delete window;
    // Reset at once, since the handlers, setFrame, setWindowSize and getNativeWindow take a
    // non-null pointer to mean an open window.
    window = nullptr;
    delete aggViewMan;
    aggViewMan = nullptr;
    // onKeyDown and presentPresetChanged test this pointer before they use the view manager, so it
    // must be null once the editor is gone.
    viewMan = nullptr;
    if (QZ_EngineReadings* readings = engineReadings())
        readings->setEditorOpen(false);
    // Needs the processor. When detachProcessor is the caller, the map is already empty and
    // nothing is sent.
    endOpenGestures();
}

// Closes the editor but keeps the view and its frame, so the host can attach the same object
// again.
tresult QZ_VST3_ViewInterface::removed()
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_ViewInterface::removed", kInternalError, [&] {
        QZ_STD::trace("QZ_VST3_ViewInterface::removed (win)");
        destroyEditor();
        return kResultOk;
    });
}

tresult QZ_VST3_ViewInterface::onWheel(float)
{
    return kResultOk;
}

// Tries the range from 128 up first, then space, then the table. Code 200 gives 120, code 7 gives
// 32, code 11 gives 28, and code 5 gives 0.
int QZ_VST3_ViewInterface::frameworkKey(int16 keyCode)
{
    if (keyCode >= kFirstAsciiKey)
        return keyCode - kAsciiKeyOffset;
    if (keyCode == kSpaceKey)
        return 32;
    for (const KeyRow& row : kKeyTable)
        if (row.code == keyCode)
            return row.key;
    return 0;
}

// Translated flag by flag, so the result does not depend on the host's bit layout. Shift with
// alternate gives 1 | 8 = 9.
int QZ_VST3_ViewInterface::frameworkModifiers(int16 modifiers)
{
    int mask = 0;
    if (modifiers & kShiftKey)
        mask |= 1;
    if (modifiers & kCommandKey)
        mask |= 2;
    if (modifiers & kControlKey)
        mask |= 4;
    if (modifiers & kAlternateKey)
        mask |= 8;
    return mask;
}

// The character argument is ignored; the key comes from the virtual key code alone. The answer
// tells the host whether the editor used the key, and with no editor open or after an exception it
// is kResultFalse.
tresult QZ_VST3_ViewInterface::onKeyDown(char16, int16 keyCode, int16 modifiers)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_ViewInterface::onKeyDown", kResultFalse, [&] {
        if (!viewMan)
            return kResultFalse;
        const bool used =
            viewMan->handleKeyEvent(frameworkKey(keyCode), static_cast<std::uint32_t>(frameworkModifiers(modifiers)));
        return used ? kResultTrue : kResultFalse;
    });
}

tresult QZ_VST3_ViewInterface::onKeyUp(char16, int16, int16)
{
    return kResultOk;
}

// viewRect holds left, top, width and height, while the host wants edges. {10, 20, 712, 350}
// becomes left 10, top 20, right 722, bottom 370. Before the first attach it answers with the
// default size.
tresult QZ_VST3_ViewInterface::getSize(ViewRect* size)
{
    QZ_STD::trace("tresult PLUGIN_API QZ_VST3_ViewInterface::getSize(Steinberg::ViewRect* Rect)");
    if (!size)
        return kInvalidArgument;
    size->left = int32(viewRect[0]);
    size->top = int32(viewRect[1]);
    size->right = int32(viewRect[0] + viewRect[2]);
    size->bottom = int32(viewRect[1] + viewRect[3]);
    return kResultOk;
}

// The reverse of getSize: edges become a position with width and height, so left 10 and right 722
// store a width of 712.
tresult QZ_VST3_ViewInterface::onSize(ViewRect* newSize)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_ViewInterface::onSize", kInternalError, [&] {
        if (!newSize)
            return kInvalidArgument;
        QZ_STD::trace("onSize. %d %d %d %d", int(newSize->left), int(newSize->right), int(newSize->top),
                      int(newSize->bottom));
        viewRect[0] = float(newSize->left);
        viewRect[1] = float(newSize->top);
        viewRect[2] = float(newSize->right - newSize->left);
        viewRect[3] = float(newSize->bottom - newSize->top);
        // Resizes the window directly. Calling resizeEditor here would ask the host for a resize
        // again from inside its own notification.
        setWindowSize(viewRect[2], viewRect[3]);
        return kResultOk;
    });
}

tresult QZ_VST3_ViewInterface::onFocus(TBool)
{
    return kResultOk;
}

// May come before or after attached. Whichever comes second finds both frame and window and joins
// the run loop.
tresult QZ_VST3_ViewInterface::setFrame(IPlugFrame* frame)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_ViewInterface::setFrame", kInternalError, [&] {
        // The run loop was obtained from the old frame, so the handlers are unregistered before
        // that frame is replaced. The same frame given again keeps its registration.
        if (frame != plugFrame)
            leaveRunLoop();
        plugFrame = frame;
        // With a null frame, or when the timer is already registered, joinRunLoop returns without
        // doing anything.
        if (window)
            joinRunLoop();
        return kResultOk;
    });
}

// Tells the host not to offer resizing by the user. Changes of size that the editor itself wants
// go through resizeEditor.
tresult QZ_VST3_ViewInterface::canResize()
{
    return kResultFalse;
}

tresult QZ_VST3_ViewInterface::checkSizeConstraint(ViewRect*)
{
    return kResultOk;
}

void QZ_VST3_ViewInterface::setWindowSize(float width, float height)
{
    // A size the window cannot take (nothing or negative) leaves it as it is.
    if (window && width >= 1.0f && height >= 1.0f)
        window->setSize(int(width), int(height));
}

// --- the host's run loop ------------------------------------------------------------------------------

tresult QZ_VST3_ViewInterface::TimerHandler::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    // The pointer is handed out without a reference on the view, so it stays valid only as long as
    // the view does. leaveRunLoop has to unregister it before then.
    if (FUnknown::iid.matches(iid) || Linux::ITimerHandler::iid.matches(iid))
    {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// One tick does three things in order: window events, due timers, then the processor's waiting
// notifications to the host. The guard keeps exceptions out of the host's loop.
void QZ_VST3_ViewInterface::TimerHandler::onTimer()
{
    QZ_ThreadCheck::assertUiThread();
    QZ_STD::guarded("QZ_VST3_ViewInterface::TimerHandler::onTimer", [&] {
        // Events the display connection already read into its queue leave nothing for the
        // descriptor to report: the tick takes them too.
        if (auto* x11 = owner.window ? dynamic_cast<QZ_Platform::X11Window*>(owner.window->getWindow()) : nullptr)
            x11->processEvents();
        // The window's own timer fires from the thread timers of the GUI thread.
        QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds());
        // Tested on each tick because detachProcessor sets it to null.
        if (owner.processor)
            owner.processor->deliverHostNotifications();
    });
}

tresult QZ_VST3_ViewInterface::EventHandler::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || Linux::IEventHandler::iid.matches(iid))
    {
        *obj = static_cast<Linux::IEventHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The descriptor is not looked at, as this handler is registered for the window's display
// connection alone.
void QZ_VST3_ViewInterface::EventHandler::onFDIsSet(Linux::FileDescriptor)
{
    QZ_ThreadCheck::assertUiThread();
    QZ_STD::guarded("QZ_VST3_ViewInterface::EventHandler::onFDIsSet", [&] {
        if (auto* x11 = owner.window ? dynamic_cast<QZ_Platform::X11Window*>(owner.window->getWindow()) : nullptr)
            x11->processEvents();
    });
}

// Called from attach and setFrame, in whichever order the host makes those calls.
void QZ_VST3_ViewInterface::joinRunLoop()
{
    auto* x11 = window ? dynamic_cast<QZ_Platform::X11Window*>(window->getWindow()) : nullptr;
    // Needs an X11 window and a frame. The timerRegistered test keeps a second call from
    // registering the handlers twice.
    if (!x11 || !plugFrame || timerRegistered)
        return;
    void* found = nullptr;
    // A successful query returns a reference to the run loop; it is kept in runLoop and given back
    // by leaveRunLoop.
    if (plugFrame->queryInterface(Linux::IRunLoop::iid.data, &found) != kResultOk || !found)
    {
        QZ_STD::trace("WARNING! the host's frame offers no run loop; the editor will not tick");
        return;
    }
    runLoop = static_cast<Linux::IRunLoop*>(found);
    // The two registrations can succeed or fail separately, so each has its own flag and
    // leaveRunLoop undoes just those that were accepted.
    timerRegistered = runLoop->registerTimer(&timerHandler, QZ_WindowsWindow::kTimerMilliseconds) == kResultOk;
    eventsRegistered = runLoop->registerEventHandler(&eventHandler, x11->connectionNumber()) == kResultOk;
    if (!timerRegistered || !eventsRegistered)
        QZ_STD::trace("WARNING! the host's run loop refused the editor's timer or events");
}

void QZ_VST3_ViewInterface::leaveRunLoop()
{
    // A null runLoop means nothing was joined, which makes repeated calls harmless.
    if (!runLoop)
        return;
    if (timerRegistered)
        runLoop->unregisterTimer(&timerHandler);
    if (eventsRegistered)
        runLoop->unregisterEventHandler(&eventHandler);
    timerRegistered = false;
    eventsRegistered = false;
    // Released after the handlers are unregistered, because those calls still go through this
    // pointer.
    runLoop->release();
    runLoop = nullptr;
}

// --- the view interface ---------------------------------------------------------------------------------

void QZ_VST3_ViewInterface::resizeEditor(float width, float height)
{
    // The host is asked first so that its surrounding window can make room. Its answer is ignored,
    // and without a frame the editor's own window is still resized.
    if (plugFrame)
    {
        ViewRect rect{0, 0, int32(width), int32(height)};
        plugFrame->resizeView(this, &rect);
    }
    setWindowSize(width, height);
}

// The lambda captures nothing, so the view travels through the user pointer. Changed parameters
// are marked one by one, while a program change comes back through the flag. The marks are set
// before the base does its work, so it finds them in the same tick.
void QZ_VST3_ViewInterface::processInterComMessages()
{
    if (processor)
    {
        bool programChanged = false;
        processor->drainViewChanges(
            [](int index, void* user) { static_cast<QZ_VST3_ViewInterface*>(user)->markParameterChanged(index); },
            this, &programChanged);
        if (programChanged)
            markPresetChanged();
    }
    QZ_Base_View_Interface::processInterComMessages();
}

QZ_AudioMan* QZ_VST3_ViewInterface::getAudioMan()
{
    return processor ? processor->getAudioMan() : nullptr;
}

// Complex values take one of three hand-overs to the engine. Others are read as a float, given to
// the processor and then, where the parameter is published, to the host. The base runs last in
// every case, even when the processor or the value is missing.
void QZ_VST3_ViewInterface::view_setParameter(int index, const void* value)
{
    QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (processor && getAudioMan() && info && value)
    {
        // The engine is the audio thread's: edits go through the processor's hand-over.
        if (info->baseType() == k_complex)
        {
            // Captures index and value by reference, so it may be used only while this call is
            // running.
            const auto set = [&](QZ_AudioMan& man) { man.setComplexParameter(index, value, complexDataLength(*info, value)); };
            // A save or a rename names the preset anew and changes no value: a host that
            // reloads on a restart would only cut the notes.
            if (index == parameterIndexOf("PCore", "PFile") || index == parameterIndexOf("PCore", "PFold"))
                processor->editEngineNamesOnly(set);
            else if (editForBlocks(index, value))
                processor->editBlockInBlocks(index, value, complexDataLength(*info, value));
            else
                processor->editEngine(set);
        }
        else
        {
            const float plain = *static_cast<const float*>(value);
            processor->editParameter(index, plain);
            Vst::IComponentHandler* handler = hostHandler();
            // publishedIndex is the id the host knows the parameter by; a negative one has no host
            // edit. The engine has received the value by now, whether or not the host may be
            // called.
            if (info->hasFlag(kPF_automatable) && handler && info->publishedIndex >= 0)
            {
                const auto id = Vst::ParamID(info->publishedIndex);
                // Hosts that record by gestures (touch automation) take no edit outside one:
                // undo, redo, menus and typed values make their own.
                const bool ownGesture = openGestures.find(id) == openGestures.end();
                // During a drag touchParameter has already opened the gesture, so only performEdit
                // is sent. A typed value finds none open and sends beginEdit, performEdit and
                // endEdit.
                if (ownGesture)
                    handler->beginEdit(id);
                // The host works with normalized values, the engine with plain ones, hence the
                // conversion here alone.
                handler->performEdit(id, ZavoParameter(*info).toNormalized(plain));
                if (ownGesture)
                    handler->endEdit(id);
            }
            pageAndLedChanged(index, plain);
        }
    }
    QZ_View_Interface::view_setParameter(index, value);
}

// Sets a flag for the length of the base's send. When that send arrives in view_setParameter as
// "iCom"/"iMSG", editForBlocks reads the flag and picks the way through the blocks.
void QZ_VST3_ViewInterface::sendInterComMessage(const char* addressees, const char* subject, const char* body)
{
    struct Marked
    {
        bool& flag;
        const bool before;
        // Puts back the earlier flag rather than false, also when the send throws. A message sent
        // from inside another one therefore leaves the outer one's flag as it was.
        ~Marked() { flag = before; }
    } marked{messageForBlocks, messageForBlocks};
    messageForBlocks = addressees && subject && std::strcmp(addressees, "AudioMan") == 0 &&
                       (std::strcmp(subject, "COM_REQUEST_AUDIO_PREF") == 0 ||
                        std::strcmp(subject, "COM_SET_AUDIO_PREF") == 0);
    QZ_Base_View_Interface::sendInterComMessage(addressees, subject, body);
}

// True sends a complex edit to editBlockInBlocks, false to editEngine, which holds the engine.
// Returning true for an edit that locks or saves would break the rule the blocks depend on.
bool QZ_VST3_ViewInterface::editForBlocks(int index, const void* value)
{
    // The preferences' store is lock-free and the engine's settings are numbers; the MIDI learn
    // targets are numbers too: starting and adding to a learn (modes 1 and 3) take no lock.
    // Unlearning and clearing lock the assignments and save them, as the user's other messages
    // do: those hold the engine.
    if (messageForBlocks && index == parameterIndexOf("iCom", "iMSG"))
        return true;
    if (index != parameterIndexOf("PCore", "MidiC"))
        return false;
    // The value must be at least 8 bytes long. Copying it avoids any demand on the alignment of
    // the caller's pointer.
    std::int32_t command[2] = {};
    std::memcpy(command, value, sizeof command);
    // The second number is the mode: {5, 3} goes to the blocks, {5, 2} does not.
    return command[1] == 1 || command[1] == 3;
}

float QZ_VST3_ViewInterface::shownValue(int index)
{
    return processor ? processor->engineValue(index) : QZ_Base_View_Interface::shownValue(index);
}

QZ_EngineReadings* QZ_VST3_ViewInterface::engineReadings()
{
    return processor ? &processor->getEngineReadings() : nullptr;
}

// With a processor, read runs under its hold on the engine. Once the processor is gone, it is
// simply called.
void QZ_VST3_ViewInterface::readEngineRecords(const std::function<void()>& read)
{
    if (processor)
        processor->readEngine(read);
    else
        read();
}

Vst::IComponentHandler* QZ_VST3_ViewInterface::hostHandler() const
{
    // Edits reach the host only from its UI thread; elsewhere they stay with the engine.
    if (!processor || !processor->mayCallHost())
        return nullptr;
    return processor->getComponentHandler();
}

// Sends nothing under the same conditions that keep view_setParameter from telling the host: no
// info, no handler, not automatable or not published.
void QZ_VST3_ViewInterface::touchParameter(int index, bool begin)
{
    QZ_ParameterInfo* info = getParameterInfo(index, false);
    Vst::IComponentHandler* handler = hostHandler();
    if (!info || !handler || !info->hasFlag(kPF_automatable) || info->publishedIndex < 0)
        return;
    const auto id = Vst::ParamID(info->publishedIndex);
    if (begin)
    {
        // Counted before the host is told, so an edit made while beginEdit is still running
        // already finds the gesture open.
        ++openGestures[id];
        handler->beginEdit(id);
        return;
    }
    handler->endEdit(id);
    // Two begins need two ends: the count goes from 2 to 1 and the entry stays, then to 0 and it
    // is erased. It must not stay at 0, because view_setParameter takes any entry as an open
    // gesture.
    if (auto open = openGestures.find(id); open != openGestures.end() && --open->second <= 0)
        openGestures.erase(open);
}

void QZ_VST3_ViewInterface::endOpenGestures()
{
    // Moved into a local first, so that a call back into the view during the loop can't change the
    // map being walked. The clear makes sure the member is empty after the move.
    const std::map<uint32, int> open = std::move(openGestures);
    openGestures.clear();
    // Each id gets as many ends as it had begins. Where the host may not be called, the gestures
    // are dropped without a word to it.
    if (processor && processor->mayCallHost())
        for (const auto& [id, count] : open)
            for (int i = 0; i < count; ++i)
                processor->endGestureOfClosingEditor(id);
}

void QZ_VST3_ViewInterface::detachProcessor()
{
    // Emptied before destroyEditor, which would otherwise end these gestures through the processor
    // and so reach the host.
    openGestures.clear();
    QZ_STD::guarded("QZ_VST3_ViewInterface::detachProcessor", [&] { destroyEditor(); });
    // Set after the editor is closed, since closing still needs the processor, and reached even if
    // closing throws. From here on getAudioMan, hostHandler and engineReadings answer null.
    processor = nullptr;
}

// The name passed in is ignored; the stored preset file name is read instead.
void QZ_VST3_ViewInterface::nativePresetChanged(const char*)
{
    QZ_STD::trace("QZ_VST3_ViewInterface::nativePresetChanged");
    presentPresetChanged();
}

void QZ_VST3_ViewInterface::presentPresetChanged()
{
    // The parameter's storage is typed as float but holds text here, hence the cast.
    if (const float* stored = valuePointerOf("PCore", "PFile"))
    {
        // Works on a copy because the loop below writes zeros into it. Names over 255 characters
        // are cut.
        char text[256] = {};
        QZ_STD::snprintf(text, sizeof text, "%s", reinterpret_cast<const char*>(stored));
        const int length = static_cast<int>(std::strlen(text));
        // Names of four characters or fewer don't change the current preset name; the redraw below
        // still happens.
        if (length > 4)
        {
            // Cut at every '.' from the end back to the second character: the name ends at the
            // first dot, the suffix at the second.
            const char* suffix = "";
            // "Lead.a.b" is cut at index 6, giving suffix "b", then at index 4, giving name "Lead"
            // and suffix "a". The loop stops at 1, so a leading dot stays part of the name.
            for (int i = length - 1; i >= 1; --i)
                if (text[i] == '.')
                {
                    text[i] = 0;
                    suffix = text + i + 1;
                }
            QZ_STD::trace("QZ_VST3_ViewInterface::presentPresetChanged %s %s", text, suffix);
            setCurrentPresetName(text, suffix, nullptr);
        }
    }
    if (viewMan)
    {
        viewMan->requestFullRedraw();
        viewMan->presetNameChanged();
    }
}

// Imports into the engine first, then goes through the parameters so that the GUI shows the new
// values. With null data or a size of 0 nothing is imported, but the values are still shown again.
void QZ_VST3_ViewInterface::setStateInfo(const void* data, int size, const char* module, PresetListItem*)
{
    QZ_STD::trace("QZ_VST3_ViewInterface::setStateInfo called! inModuleName %s", module ? module : "(null)");
    QZ_AudioMan* audioMan = getAudioMan();
    setIgnorePresetNotification(true);
    const QZ_ModuleRecord* record = nullptr;
    // -1 means no single module is meant. record is read only when selector is 0 or more.
    const int selector = audioMan ? stateModuleSelector(module, record) : -1;
    // The engine is the audio thread's: the import holds it as a state load does, after the
    // output faded out.
    if (processor && audioMan)
        processor->editEngineNewSound([&](QZ_AudioMan& man) {
            // Selects the module just for the import and sets the selector back to 0 afterwards,
            // inside the same hold on the engine.
            if (selector >= 0)
                man.setParameterValue(selector, static_cast<float>(record->index), false);
            if (data && size > 0)
                man.setStateInfo(data, size, 0);
            if (selector >= 0)
                man.setParameterValue(selector, 0.0f, false);
        });

    const int n = getNumParameters();
    for (int i = 0; i < n; ++i)
    {
        const QZ_ParameterInfo* info = getParameterInfo(i, false);
        // Skips parameters without info, meters, and those carrying a flag in kNoRefreshFlags.
        if (!info || info->baseType() == k_meter || (info->flags & kNoRefreshFlags) != 0)
            continue;
        // Hands the parameter the value it already holds, so the point is the update of the
        // display and not a change of value.
        extern_setParameter(i, getParameterValuePointer(i), false);
    }
}

char* QZ_VST3_ViewInterface::getStateInfo(const char* module, int* size)
{
    // Without a processor or an audio manager there is no engine to hold, so the base does the
    // export.
    if (!processor || !getAudioMan())
        return QZ_Base_View_Interface::getStateInfo(module, size);
    const QZ_ModuleRecord* record = nullptr;
    const int selector = stateModuleSelector(module, record);
    // Filled in by the lambda and returned right after the hand-over, so this relies on
    // editEngineNamesOnly running the lambda before it returns.
    char* copy = nullptr;
    // The engine is the audio thread's; the export changes no value a host reads.
    processor->editEngineNamesOnly([&](QZ_AudioMan& man) {
        if (selector >= 0)
            man.setParameterValue(selector, static_cast<float>(record->index), false);
        copy = copyOfState(&man, size);
        // Reset after the copy is made, so the selection applies to this export and the engine
        // goes on without it.
        if (selector >= 0)
            man.setParameterValue(selector, 0.0f, false);
    });
    return copy;
}


// Null while no editor is open, so callers have to check.
void* QZ_VST3_ViewInterface::getNativeWindow()
{
    return window ? window->getHandle() : nullptr;
}
