// The VST 3 adapter's editor: one object that is both the plug view the host embeds and the
// view interface the GUI talks to. The processor makes it on the host's createView("editor")
// and hands out the same object (with a reference added) on later requests; the host's last
// release deletes it. attached builds the view manager and the editor window inside the
// host's window (an X11 window id on Linux, or one of our own windows in tests and tools);
// removed deletes both. On Linux the window's 25 ms tick and its display events run on the
// run loop the host offers through its plug frame.
//
// GUI thread only, like every IPlugView call; the reference count is atomic. Every host call
// catches everything, traces it and answers with a failure value. The processor is not owned:
// its terminate and destructor detach a view that outlives them, which then calls nothing.
#pragma once

#include "IPlugView.h"
#include "QZ_Base_View_Interface.h"

#include <atomic>
#include <map>

namespace Steinberg::Vst
{
class IComponentHandler;
}
class QZ_AGG_ViewMan;
struct QZ_ModuleRecord;
class QZ_VST3_Processor;
class QZ_WindowsWindow;

class QZ_VST3_ViewInterface : public Steinberg::IPlugView, public QZ_Base_View_Interface
{
public:
    using tresult = Steinberg::tresult;
    using uint32 = Steinberg::uint32;

    static constexpr float kDefaultWidth = 712.0f;
    static constexpr float kDefaultHeight = 350.0f;

    explicit QZ_VST3_ViewInterface(QZ_VST3_Processor* processor);
    QZ_VST3_ViewInterface(const QZ_VST3_ViewInterface&) = delete;
    QZ_VST3_ViewInterface& operator=(const QZ_VST3_ViewInterface&) = delete;

    // --- FUnknown
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 addRef() override;
    // The last release deletes the object; a release at 0 is traced and answers 0.
    uint32 release() override;

    // --- IPlugView
    // "X11EmbedWindowID" (Linux hosts) and "HWND" (our own windows).
    tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult attached(void* parent, Steinberg::FIDString type) override;
    tresult removed() override;
    tresult onWheel(float distance) override;
    tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult getSize(Steinberg::ViewRect* size) override;
    tresult onSize(Steinberg::ViewRect* newSize) override;
    tresult onFocus(Steinberg::TBool state) override;
    tresult setFrame(Steinberg::IPlugFrame* frame) override;
    tresult canResize() override;
    tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // Resizes the window when it exists.
    void setWindowSize(float width, float height);

    // --- QZ_View_Interface overrides, in slot order
    // Asks the host's frame to resize, then resizes the window.
    void resizeEditor(float width, float height) override;
    // Drains the processor's pending changes into the marks, then the base's tick work.
    void processInterComMessages() override;
    // The processor's audio manager; null once the processor is gone.
    QZ_AudioMan* getAudioMan() override;
    // Sets the value and tells the host (performEdit) for automatable parameters; outside a
    // gesture of the parameter the edit is one of its own (beginEdit, performEdit, endEdit).
    void view_setParameter(int index, const void* value) override;
    // The audio preferences' requests and settings, which the editor sends as it opens, reach
    // the engine through the blocks (see view_setParameter); other messages as before.
    void sendInterComMessage(const char* addressees, const char* subject, const char* body) override;
    // beginEdit / endEdit for automatable parameters; the view counts the gestures open.
    void touchParameter(int index, bool begin) override;
    void nativePresetChanged(const char* name) override;
    // The name and suffix of "PCore"/"PFile".
    void presentPresetChanged() override;
    // A state or, for a native module list, one module's preset ("SelMod" selects it during
    // the import); then every value is shown again.
    void setStateInfo(const void* data, int size, const char* module, PresetListItem* item) override;
    // The state (QZ_ALLOC; the caller frees it), exported with the engine held as a load
    // holds it, after the values set before; a module list's module is selected only for it.
    char* getStateInfo(const char* module, int* size) override;
    void* getNativeWindow() override;

    // --- own
    // The framework key of a VST 3 virtual key code (0 for keys it does not know).
    static int frameworkKey(Steinberg::int16 keyCode);
    // The framework's modifier mask of VST 3 modifiers: bits set for keys held, shift 1,
    // command 2, control 4, alternate 8.
    static int frameworkModifiers(Steinberg::int16 modifiers);

    // The processor's terminate or destructor: the editor closes and leaves the host's run loop,
    // gestures still open end unheard, and the view, which stays with the host until it releases
    // it, calls nothing on the host from now on.
    void detachProcessor();
    QZ_VST3_Processor* getProcessor() const { return processor; }
    Steinberg::IPlugFrame* getFrame() const { return plugFrame; }
    QZ_WindowsWindow* getWindow() const { return window; }
    QZ_AGG_ViewMan* getAggViewMan() const { return aggViewMan; }
    int getReferenceCount() const { return referenceCount.load(); }
    // The host's run loop drives the window (Linux hosts).
    bool isOnHostRunLoop() const { return timerRegistered; }

protected:
    ~QZ_VST3_ViewInterface() override;
    // Plain values, meters and blocks as the processor shows them to the GUI thread, never the
    // engine's own while blocks render.
    float shownValue(int index) override;
    QZ_EngineReadings* engineReadings() override;
    // With the records held: a host's worker thread may load a state meanwhile.
    void readEngineRecords(const std::function<void()>& read) override;

private:
    // Both handlers belong to the view; the host's counts on them never delete anything.
    class TimerHandler : public Steinberg::Linux::ITimerHandler
    {
    public:
        explicit TimerHandler(QZ_VST3_ViewInterface& owner) : owner(owner) {}
        tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        uint32 addRef() override { return 1; }
        uint32 release() override { return 1; }
        void onTimer() override;

    private:
        QZ_VST3_ViewInterface& owner;
    };
    class EventHandler : public Steinberg::Linux::IEventHandler
    {
    public:
        explicit EventHandler(QZ_VST3_ViewInterface& owner) : owner(owner) {}
        tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        uint32 addRef() override { return 1; }
        uint32 release() override { return 1; }
        void onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;

    private:
        QZ_VST3_ViewInterface& owner;
    };

    // The host's component handler where it may be called now (its UI thread), else null.
    Steinberg::Vst::IComponentHandler* hostHandler() const;
    void attach(void* parent);
    void destroyEditor();
    void joinRunLoop();
    void leaveRunLoop();
    // endEdit for every gesture still open (the editor closed while a control was held).
    void endOpenGestures();

    std::atomic<Steinberg::int32> referenceCount{1};
    QZ_VST3_Processor* processor = nullptr;
    Steinberg::IPlugFrame* plugFrame = nullptr;
    float viewRect[4] = {0.0f, 0.0f, kDefaultWidth, kDefaultHeight};
    QZ_WindowsWindow* window = nullptr;
    QZ_AGG_ViewMan* aggViewMan = nullptr;

    TimerHandler timerHandler{*this};
    EventHandler eventHandler{*this};
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    bool timerRegistered = false;
    bool eventsRegistered = false;
    // An edit the blocks make for the editor: no lock, no file, no allocation behind it.
    bool editForBlocks(int index, const void* value);
    // Set while sendInterComMessage sends such a message (GUI thread).
    bool messageForBlocks = false;
    // Published ids with a gesture open and how many (GUI thread).
    std::map<Steinberg::uint32, int> openGestures;
};
