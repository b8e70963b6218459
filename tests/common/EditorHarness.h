// A whole editor without a display, for tests: a parameter provider and view interface (the
// fake's parameter table), the host-side view manager on a headless host window, the editor
// window inside it, a manual clock, scripted menus and dialogs and an inline skin text. Input
// goes through the editor window exactly as a host's events would, so menus, text input and
// drags run inside the calls that start them and return with the scripted answer.
//
// One harness at a time per test (the clock, menu chooser and dialog responder are
// process-wide while it lives).
#pragma once

#include "FakeViewInterface.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformMenus.h"
#include "QZ_PlatformTimers.h"
#include "QZ_Types.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_WindowsWindow.h"
#include "TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace EditorTest
{
inline constexpr std::int32_t kDragKnobTypes[] = {k_float, k_integer};
inline const QZ_PortDefinition kDragKnobPorts[] = {{0, "value", 2, kDragKnobTypes}};

// A knob that follows vertical drags: one unit of the parameter per pixel upwards, written
// straight to the parameter. Its own skin type "DragKnob": a skin's 'Knob' is the real knob.
class DragKnob : public QZ_ViewControl
{
public:
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* r)
    {
        return new DragKnob(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{0, 0, 28, 28});
    }
    DragKnob(QZ_ViewMan* viewMan, const QZ_Rect& r) : QZ_ViewControl(viewMan, r)
    {
        factory = &create;
        init(0, 1, kDragKnobPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    bool mouseDown(const QZ_Point& point, int modifiers) override
    {
        ++presses;
        lastModifiers = modifiers;
        startY = point.y;
        const float* live = getValuePointer(0);
        startValue = live ? *live : 0.0f;
        return true;
    }
    // Straight on the parameter's own scale, limited to its range.
    void mouseDrag(const QZ_Point& point) override
    {
        const QZ_ParameterInfo* info = getParamInfo(0);
        if (!info)
            return;
        float value = std::clamp(startValue + (startY - point.y), info->minValue, info->maxValue);
        sendValue(0, &value);
    }
    void mouseUp(const QZ_Point&) override { ++releases; }
    void mouseDoubleClick(const QZ_Point&, int) override { ++doubleClicks; }
    void mouseWheel(float amount, int) override { wheelSum += amount; }
    bool handleMenuCommand(QZ_Point*, int menuValue, int index, QZ_MenuItem* entry) override
    {
        menuChoices.push_back({menuValue, index, entry && entry->text ? entry->text : ""});
        return true;
    }
    struct MenuChoice
    {
        int menuValue;
        int index;
        std::string text;
    };
    std::vector<MenuChoice> menuChoices;

    int presses = 0;
    int releases = 0;
    int doubleClicks = 0;
    int lastModifiers = 0;
    float wheelSum = 0.0f;

private:
    float startY = 0.0f;
    float startValue = 0.0f;
};
inline const ControlTypeInfo DragKnob::typeInfo = {"DragKnob", 28, 28, 0, &DragKnob::create, nullptr, 0};

// The view manager of the harness: the drawing context can be swapped for a recording one.
class HarnessViewMan : public QZ_AGG_ViewMan
{
public:
    using QZ_AGG_ViewMan::QZ_AGG_ViewMan;
    QZ_Context* getContext() override { return swapped ? swapped : QZ_AGG_ViewMan::getContext(); }
    QZ_Context* swapped = nullptr;
};

struct EditorOptions
{
    int width = 712;
    int height = 350;
    const char* productName = "Zelquorin";
};

class EditorHarness
{
public:
    using Options = EditorOptions;

    explicit EditorHarness(const std::string& skin = std::string(), Options options = Options())
        : options(options)
    {
        previousClock = QZ_Platform::setClockSource(&clock);
        previousChooser = QZ_Platform::Menus::setChooser(&menus);
        previousResponder = QZ_Platform::Dialogs::setResponder(&dialogs);
        for (const char* sub : {"Scripts", "Images", "Fonts"})
            std::filesystem::create_directories(folder / sub);
        host.setScreenOrigin({200, 100});
        open(skin);
    }

    ~EditorHarness()
    {
        close();
        QZ_Platform::Dialogs::setResponder(previousResponder);
        QZ_Platform::Menus::setChooser(previousChooser);
        QZ_Platform::setClockSource(previousClock);
    }

    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    // Opens the editor on a skin text, as a host's editor open does.
    void open(const std::string& skin)
    {
        close();
        std::ofstream(folder / "Scripts" / (std::string(options.productName) + ".txt")) << skin;
        viewMan = std::make_unique<HarnessViewMan>(view, nullptr, nullptr, reinterpret_cast<void*>(host.handle()));
        // The registrar lives while a view manager does.
        QZ_View_ControlsRegistrar* registrar = QZ_View_ControlsRegistrar::getRegistrar();
        if (!registrar->getControlTypeInfo(DragKnob::typeInfo.typeName))
            registrar->registerControlType(DragKnob::typeInfo, 0);
        viewMan->setPath(3, path("Scripts").c_str());
        viewMan->setPath(4, path("Images").c_str());
        viewMan->setPath(5, path("Fonts").c_str());
        QZ_ProcessDescription description;
        std::snprintf(description.productName, sizeof description.productName, "%s", options.productName);
        description.editorFlag = 0;
        viewMan->setProcessDescription(description);
        QZ_Rect bounds{0, 0, float(options.width), float(options.height)};
        viewMan->initialize(&bounds);
        // An opened editor shows its skin; a root the view manager left hidden is shown here.
        if (QZ_ViewControl* root = viewMan->getRootControl(); root && !root->isVisible())
            root->setVisible(true, 0xFFFFFFFFu, false);
        window = std::make_unique<QZ_WindowsWindow>(int(bounds.w), int(bounds.h), reinterpret_cast<void*>(host.handle()),
                                                    viewMan.get());
    }

    // Closes it as an editor close does: the window first, then the view manager.
    void close()
    {
        window.reset();
        viewMan.reset();
    }

    QZ_Platform::HeadlessWindow& headless() { return static_cast<QZ_Platform::HeadlessWindow&>(*window->getWindow()); }
    std::string path(const char* sub) const { return (folder / sub).string() + "/"; }
    template <typename T = QZ_ViewControl>
    T* find(const char* name)
    {
        QZ_ViewControl* root = viewMan->getRootControl();
        return root ? dynamic_cast<T*>(root->findObject(name)) : nullptr;
    }
    // The value of a parameter of the provider by module and short name.
    float parameter(const char* module, const char* name)
    {
        QZ_ParameterInfo* info = view->findParameter(module, name);
        return info ? view->value(info->ParamID) : -1.0f;
    }
    // Another provider (not owned) for the next open, such as an AudioManProvider.
    void useProvider(FakeViewInterface* other) { view = other ? other : &provider; }

    // --- input, in window pixels -------------------------------------------------------------------
    void press(int x, int y, int modifiers = 0) { headless().mouseDown(x, y, modifiers); }
    void drag(int x, int y) { headless().drag(x, y); }
    void release(int x, int y) { headless().up(x, y); }
    void doubleClick(int x, int y, int modifiers = 0) { headless().doubleClick(x, y, modifiers); }
    void wheel(float amount, int modifiers = 0) { headless().wheel(amount, modifiers); }
    bool key(QZ_Platform::Key k, int modifiers = 0) { return headless().key(k, modifiers); }
    // Timer ticks of the window (each runs the view manager's onTimer).
    int tick(int n = 1) { return headless().tick(n); }
    // Time passes: the clock and the window timer move together.
    int advance(unsigned milliseconds)
    {
        clock.advance(milliseconds);
        return headless().advance(milliseconds);
    }
    // The next popup menu shown chooses this item ("Sub/Item"), or closes without a choice.
    void chooseMenu(const std::string& path) { menus.choosePath(path); }
    void chooseNothing() { menus.chooseNothing(); }
    // Types the text into the open Enter Text dialog and presses OK; false without one.
    bool submitText(const std::string& text, int button = QZ_Platform::kDialogItemOk)
    {
        QZ_Platform::Dialog* dialog = viewMan->getOpenDialog();
        if (!dialog || !dialog->setItemText(QZ_Platform::kDialogItemText, text))
            return false;
        return QZ_Platform::Dialogs::press(dialog, button);
    }
    bool cancelText() { return QZ_Platform::Dialogs::press(viewMan->getOpenDialog(), QZ_Platform::kDialogItemCancel); }
    // Paints the whole window as a host's paint request would.
    void paint()
    {
        headless().requestFullPaint();
        headless().paint();
    }
    // The editor window's pixels as a PNG, for a person to look at.
    bool savePng(const std::string& file) const { return window->getWindow()->saveScreenshot(file); }
    void swapContext(QZ_Context* context) { viewMan->swapped = context; }

    Options options;
    // The default provider: a parameter table the test fills before open.
    FakeViewInterface provider;
    FakeViewInterface* view = &provider;
    QZ_Platform::ManualClock clock;
    QZ_Platform::ScriptedMenuChooser menus;
    QZ_Platform::ScriptedDialogResponder dialogs;
    QZ_Platform::HeadlessWindow host{nullptr, 900, 600, "HostFrame"};
    std::unique_ptr<HarnessViewMan> viewMan;
    std::unique_ptr<QZ_WindowsWindow> window;

private:
    TestFolder folder{"editor"};
    QZ_Platform::ClockSource* previousClock = nullptr;
    QZ_Platform::MenuChooser* previousChooser = nullptr;
    QZ_Platform::DialogResponder* previousResponder = nullptr;
};
} // namespace EditorTest
