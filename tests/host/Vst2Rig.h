// One VST 2 instance of the product driven through the host stub, as a host drives it: the
// adapter with its editor, created the way the library's entry creates them, and closed
// through the dispatcher. Also a fake GUI stack for the editor that records what it is asked.
#pragma once

#include "ControllerAssignmetChunk.h"
#include "QZ_AudioMan.h"
#include "QZ_Types.h"
#include "QZ_VST_Edit.h"
#include "QZ_VST_Editor.h"
#include "QZ_VST_GuiSeam.h"
#include "QZ_Vst2HostStub.h"
#include "Zelquorin_AudioMan.h"

#include <string>
#include <vector>

inline QZ_AudioMan* makeZelquorin(std::uint32_t id)
{
    return new Zelquorin_AudioMan(id);
}

struct Vst2Rig
{
    QZ_Vst2HostStub host;
    QZ_VST_Edit* plugin = nullptr;
    AEffect* effect = nullptr;

    // freshProcess: as if the library were just loaded (no blocks counted, no song loaded).
    explicit Vst2Rig(bool create = true, bool freshProcess = true)
    {
        if (freshProcess)
            QZ_VST_base::resetProcessWideState();
        if (create)
            start();
    }
    void start()
    {
        plugin = new QZ_VST_Edit(QZ_Vst2HostStub::callback(), Zelquorin_AudioMan::kPluginID, &makeZelquorin);
        new QZ_VST_Editor(plugin);
        effect = plugin->getAeffect();
    }
    ~Vst2Rig()
    {
        if (effect)
            QZ_Vst2HostStub::close(effect);
    }
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f)
    {
        return QZ_Vst2HostStub::dispatch(effect, opcode, index, value, ptr, opt);
    }
    std::string text(std::int32_t opcode, std::int32_t index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    QZ_AudioMan& man() { return *plugin->getAudioMan(); }
    QZ_VST_Editor& editor() { return *plugin->getVstEditor(); }
    // The host index of a parameter by module and short name (internal scheme).
    std::int32_t internalIndex(const char* module, const char* parameter)
    {
        return man().findParameterIndex(module, parameter) + QZ_VST_base::kInternalIndexBase;
    }
};

// What the fake GUI saw, in order.
struct GuiLog
{
    std::vector<std::string> events;
    void add(const std::string& event) { events.push_back(event); }
    bool has(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
};

struct FakeVst2ViewInterface : QZ_VST_ViewInterfaceSeam
{
    GuiLog& log;
    explicit FakeVst2ViewInterface(GuiLog& l) : log(l) { log.add("new view interface"); }
    ~FakeVst2ViewInterface() override { log.add("delete view interface"); }
    void extern_setParameter(int index, const void* value, bool published) override
    {
        log.add("extern_setParameter " + std::to_string(index) + " " +
                std::to_string(*static_cast<const float*>(value)) + (published ? " published" : ""));
    }
    void presentPresetChanged() override { log.add("presentPresetChanged"); }
    void externSetPresetName(const char* name) override { log.add(std::string("externSetPresetName ") + name); }
    void fillControllerAssignments(ControllerAssignmetChunk& chunk) override
    {
        log.add("fillControllerAssignments");
        chunk.addPage();
    }
};

struct FakeViewMan : QZ_VST_ViewManSeam
{
    GuiLog& log;
    float skinWidth;
    float skinHeight;
    bool handlesKeys = true;
    FakeViewMan(GuiLog& l, float w, float h) : log(l), skinWidth(w), skinHeight(h) { log.add("new view manager"); }
    ~FakeViewMan() override { log.add("delete view manager"); }
    void setPath(int kind, const char* folder) override { log.add("setPath " + std::to_string(kind) + " " + folder); }
    void setProcessDescription(const QZ_ProcessDescription&) override { log.add("setProcessDescription"); }
    void initialize(float, float, float& width, float& height) override
    {
        log.add("initialize " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
        width = skinWidth;
        height = skinHeight;
    }
    bool handleKeyEvent(int key, int) override
    {
        log.add("key " + std::to_string(key));
        return handlesKeys;
    }
    void handleMouseWheel(float x, float y, int modifiers, float distance) override
    {
        log.add("wheel " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                std::to_string(modifiers) + " " + std::to_string(static_cast<int>(distance)));
    }
    bool handleMouseDown(float x, float y, int buttons) override
    {
        log.add("mouseDown " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                std::to_string(buttons));
        return true;
    }
    void onTimer() override { log.add("onTimer"); }
    void invalidateRect(const float* rect) override
    {
        log.add(rect ? "invalidate " + std::to_string(static_cast<int>(rect[2])) + "x" +
                           std::to_string(static_cast<int>(rect[3]))
                     : std::string("invalidate all"));
    }
    void requestFullRedraw() override { log.add("requestFullRedraw"); }
    void presetNameChanged() override { log.add("presetNameChanged"); }
};

struct FakeWindow : QZ_VST_WindowSeam
{
    GuiLog& log;
    int handle = 7;
    FakeWindow(GuiLog& l, int w, int h) : log(l)
    {
        log.add("new window " + std::to_string(w) + "x" + std::to_string(h));
    }
    ~FakeWindow() override { log.add("delete window"); }
    void* getHandle() override { return &handle; }
    void setSize(float w, float h) override
    {
        log.add("setSize " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    }
    void resizeHostFrames(float w, float h) override
    {
        log.add("resizeHostFrames " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    }
    void getCursorPosition(int& x, int& y) override
    {
        x = 130;
        y = 250;
    }
    void getTopLeft(int& x, int& y) override
    {
        x = 100;
        y = 200;
    }
    int getModifierKeys() override { return 4; }
    int getMouseButtons() override { return 1; }
    void handleWaitingEvents() override { log.add("handleWaitingEvents"); }
};

struct FakeGuiFactory : QZ_VST_GuiFactory
{
    GuiLog log;
    float skinWidth = 712.0f;
    float skinHeight = 350.0f;
    bool failWindow = false;
    FakeViewMan* lastViewMan = nullptr;
    FakeGuiFactory() { QZ_VST_Editor::setGuiFactory(this); }
    ~FakeGuiFactory() override { QZ_VST_Editor::setGuiFactory(nullptr); }
    QZ_VST_ViewInterfaceSeam* createViewInterface(QZ_VST_Editor&) override { return new FakeVst2ViewInterface(log); }
    QZ_VST_ViewManSeam* createViewMan(QZ_VST_ViewInterfaceSeam&, QZ_VST_Editor&, void*) override
    {
        return lastViewMan = new FakeViewMan(log, skinWidth, skinHeight);
    }
    QZ_VST_WindowSeam* createWindow(int width, int height, void*, QZ_VST_ViewManSeam&) override
    {
        if (failWindow)
            return nullptr;
        return new FakeWindow(log, width, height);
    }
};
