// The VST 2 editor: opening and closing its GUI, its size, idle ticks and the change queue.
#include "QZ_VST_Editor.h"

#include "QZ_AudioMan.h"
#include "QZ_EditorOpening.h"
#include "QZ_EngineReadings.h"
#include "QZ_Guarded.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_Types.h"
#include "QZ_VST_GuiSeam.h"
#include "QZ_VST_base.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
// One factory serves all editors of the process. It is null until setGuiFactory is called, and
// open returns false as long as it is.
std::atomic<QZ_VST_GuiFactory*> guiFactory{nullptr};

// VST 2 virtual key codes 0..57 to framework keys (arrows 28..31, escape 27, delete 8, F1..F5
// the letters of their commands); 0: no key.
constexpr int kKeyTable[Vst2::VKEY_LAST + 1] = {
    0, 0, 0, 0, 0, 0, 27, 0, 0, 0,      // 0..9: escape at 6
    0, 28, 30, 29, 31, 0, 0, 0, 0, 0,   // 10..19: left, up, right, down
    0, 0, 8, 0, 0, 0, 0, 0, 0, 0,       // 20..29: delete at 22
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 30..39
    103, 99, 115, 105, 104, 0, 0, 0, 0, 0, // 40..49: F1..F5
    0, 0, 0, 0, 0, 0, 0, 0,             // 50..57
};
} // namespace

QZ_VST_Editor::QZ_VST_Editor(QZ_VST_base* owner) : AEffEditor(owner)
{
    rect.top = 0;
    rect.left = 0;
    // The base size stands until openGui has asked the view for its own, so a host that calls
    // getRect before opening gets a usable rectangle.
    rect.bottom = QZ_VST_base::kBaseHeight;
    rect.right = QZ_VST_base::kBaseWidth;
    hostRect = rect;
    if (owner)
        owner->setEditor(this);
}

QZ_VST_Editor::~QZ_VST_Editor()
{
    // The parts are tested along with the flag because opened becomes true only at the very end of
    // openGui.
    if (opened || viewMan || viewInterface || window)
        close();
}

void QZ_VST_Editor::setGuiFactory(QZ_VST_GuiFactory* factory)
{
    guiFactory.store(factory);
}

QZ_VST_GuiFactory* QZ_VST_Editor::getGuiFactory()
{
    return guiFactory.load();
}

QZ_VST_base* QZ_VST_Editor::getVstEffect() const
{
    // The cast holds because the constructor accepts nothing but a QZ_VST_base. The result can be
    // null, so callers must test it.
    return static_cast<QZ_VST_base*>(effect);
}

bool QZ_VST_Editor::getRect(ERect** out)
{
    QZ_STD::trace("QZ_VST_Editor::getRect %d x %d", rect.right, rect.bottom);
    // The host gets a pointer to the editor's own member, valid as long as the editor lives and
    // showing later size changes. hostRect keeps the size as it was at this call.
    if (out)
        *out = &rect;
    hostRect = rect;
    return true;
}

void QZ_VST_Editor::destroyGui()
{
    // The window first: its timer and drop target still point at the view manager.
    delete window;
    window = nullptr;
    delete viewMan;
    viewMan = nullptr;
    // The view manager was built on this interface, so the interface goes last.
    delete viewInterface;
    viewInterface = nullptr;
    if (QZ_VST_base* owner = getVstEffect())
        owner->getEngineReadings().setEditorOpen(false);
}

bool QZ_VST_Editor::open(void* parentWindow)
{
    // A GUI part that fails to build (the window's assertions throw) leaves no editor, and
    // nothing is thrown into the host.
    const std::optional<bool> result = QZ_STD::guarded("QZ_VST_Editor::open", std::nullopt,
                                                       [&]() -> std::optional<bool> { return openGui(parentWindow); });
    // An empty result means that something was thrown; false means that openGui failed in an
    // ordinary way and has already cleaned up after itself.
    if (result)
        return *result;
    // Each part is stored in its member as soon as it exists, so this finds whatever was built
    // before the throw. Deleting the null ones does nothing.
    destroyGui();
    opened = false;
    systemWindow = nullptr;
    return false;
}

bool QZ_VST_Editor::openGui(void* parentWindow)
{
    systemWindow = parentWindow;
    QZ_STD::trace("QZ_VST_Editor::open");
    QZ_VST_base* owner = getVstEffect();
    QZ_AudioMan* audioMan = owner ? owner->getAudioMan() : nullptr;
    QZ_VST_GuiFactory* factory = guiFactory.load();
    if (!audioMan || !factory)
    {
        QZ_STD::trace("QZ_VST_Editor::open: no GUI available");
        systemWindow = nullptr;
        return false;
    }
    // The host may open again without closing; the old parts must go before their pointers are
    // overwritten.
    if (viewMan || viewInterface || window)
        destroyGui();
    const QZ_ProcessDescription& description = *audioMan->getProcessDescription();

    viewInterface = factory->createViewInterface(*this);
    // A missing view interface skips this step, so the one test below covers the failure of either
    // part.
    viewMan = viewInterface ? factory->createViewMan(*viewInterface, *this, parentWindow) : nullptr;
    if (!viewMan)
    {
        QZ_STD::trace("Error! QZ_VST_Editor::open could not build the view");
        destroyGui();
        systemWindow = nullptr;
        return false;
    }

    QZ_STD::trace("Before ViewMan->initialize()");
    // These are starting values. The view is opened before the window exists, because the window
    // is created with the width and height that hold after that call.
    float width = static_cast<float>(kInitialWidth);
    float height = static_cast<float>(kInitialHeight);
    QZ_openEditorView(*viewMan, description, width, height);
    QZ_STD::trace("After ViewMan->initialize()");
    // ERect stores 16-bit edges, so the right edge is the left one plus the width.
    rect.right = static_cast<std::int16_t>(rect.left + static_cast<int>(width));
    rect.bottom = static_cast<std::int16_t>(rect.top + static_cast<int>(height));

    QZ_STD::trace("NEW WINDOW");
    window = factory->createWindow(static_cast<int>(width), static_cast<int>(height), parentWindow, *viewMan);
    if (!window)
    {
        QZ_STD::trace("Error! QZ_VST_Editor::open could not create the window");
        destroyGui();
        systemWindow = nullptr;
        return false;
    }
    QZ_STD::trace("created.");

    // Marks made while closed are covered by the full refresh below.
    owner->getGuiChanges().clear();
    // Blocks copy the meters and blocks for the editor from now on.
    owner->getEngineReadings().setEditorOpen(true);
    char name[64] = {};
    owner->copyProgramName(name);
    // A program name of "..." is shown as "initialize". That name is only written to the view,
    // whereas any other name goes through the full preset refresh and tells the view manager too.
    if (std::strcmp(name, "...") == 0)
        QZ_STD::snprintf(name, sizeof name, "%s", "initialize");
    if (std::strcmp(name, "initialize") != 0)
    {
        viewInterface->presentPresetChanged();
        viewMan->presetNameChanged();
    }
    else
        viewInterface->externSetPresetName("initialize");

    // This comes after both the view manager and the window exist, as resize skips whichever is
    // missing.
    resize(width, height);
    QZ_STD::trace("/ QZ_VST_Editor::open");
    opened = true;
    return true;
}

void QZ_VST_Editor::close()
{
    opened = false;
    destroyGui();
    systemWindow = nullptr;
    QZ_STD::trace("closed editor.");
}

void QZ_VST_Editor::resize(float width, float height)
{
    // The rectangle is updated before the host is asked to resize, so a host that calls getRect
    // from within sizeWindow reads the new size.
    rect.right = static_cast<std::int16_t>(rect.left + static_cast<int>(width));
    rect.bottom = static_cast<std::int16_t>(rect.top + static_cast<int>(height));
    if (viewMan)
        viewMan->invalidateRect(nullptr);
    QZ_VST_base* owner = getVstEffect();
    if (!owner)
        return;
    if (owner->canHostDo("sizeWindow") == 1)
    {
        // The editor's own window follows only when the host has accepted the new size.
        if (owner->sizeWindow(static_cast<int>(width), static_cast<int>(height)) && window)
            window->setSize(width, height);
        QZ_AudioMan* audioMan = owner->getAudioMan();
        // A host that can do sizeWindow looks after its own frames, so the method ends here. The
        // host named in this test is the exception and gets its frames resized as well, like hosts
        // without sizeWindow.
        if (!audioMan || std::strcmp(audioMan->getHostName(), "Orion") != 0)
            return;
    }
    if (window)
        window->resizeHostFrames(width, height);
}

int QZ_VST_Editor::mapKey(const VstKeyCode& key)
{
    // The table ends at VKEY_LAST, so this test has to come before the lookup. Key code 11 gives
    // 28 and 6 gives 27, while 58 falls outside and returns the character.
    if (key.virt > Vst2::VKEY_LAST)
        return key.character;
    return kKeyTable[key.virt];
}

bool QZ_VST_Editor::onKeyDown(VstKeyCode& key)
{
    const int mapped = mapKey(key);
    // A mapped value of 0 is never offered to the view. Returning false leaves the key to the
    // host.
    if (mapped != 0 && handleKeyEvent(mapped, 0))
    {
        QZ_STD::trace("key handled by zavo plugin");
        return true;
    }
    QZ_STD::trace("zavo plugin doesn't use key, returns false (VST) or jumps to default key handler (WindowProc)");
    return false;
}

bool QZ_VST_Editor::handleKeyEvent(int key, int)
{
    if (!viewMan)
        return false;
    QZ_STD::trace("QZ_VST_Editor::handleKeyEvent %d", key);
    return viewMan->handleKeyEvent(key, 0);
}

bool QZ_VST_Editor::onWheel(float distance)
{
    if (!viewMan || !window)
        return false;
    int x = 0, y = 0, left = 0, top = 0;
    window->getCursorPosition(x, y);
    window->getTopLeft(left, top);
    // The cursor and the window's corner are both screen positions, and the view wants the
    // difference: cursor x 500 with the window's left at 420 gives 80.
    viewMan->handleMouseWheel(static_cast<float>(x - left), static_cast<float>(y - top), window->getModifierKeys(),
                              distance);
    return true;
}

bool QZ_VST_Editor::mouseDown(int x, int y)
{
    QZ_STD::trace("mouse");
    if (!viewMan)
        return false;
    // Without a window there is nothing to ask for the buttons, so none are reported.
    return viewMan->handleMouseDown(static_cast<float>(x), static_cast<float>(y), window ? window->getMouseButtons() : 0);
}

void QZ_VST_Editor::redraw()
{
    if (!viewMan)
        return;
    // The view manager takes x, y, width and height, so the right and bottom edges are turned into
    // lengths.
    const float area[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top),
                           static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top)};
    viewMan->invalidateRect(area);
}

void* QZ_VST_Editor::getWindowHandle() const
{
    return window ? window->getHandle() : nullptr;
}

void QZ_VST_Editor::idleTick()
{
    ++idleTicks;
    // Marks are applied before onTimer, so the view manager's tick already works with the new
    // values. applyMarkedChanges needs both the owner and the view interface, which is why they
    // are tested here and in idle.
    if (QZ_VST_base* owner = getVstEffect(); owner && viewInterface)
        applyMarkedChanges(owner->getGuiChanges());
    if (viewMan)
        viewMan->onTimer();
}

void QZ_VST_Editor::idle()
{
    if (QZ_VST_base* owner = getVstEffect(); owner && viewInterface)
        applyMarkedChanges(owner->getGuiChanges());
    // On Linux no message loop serves the window: the host's idle call does, on its UI thread.
    if (window)
        window->handleWaitingEvents();
}

void QZ_VST_Editor::applyMarkedChanges(QZ_GuiChangeQueue& changes)
{
    // Not tested for null: both callers have done so.
    QZ_VST_base* owner = getVstEffect();
    QZ_AudioMan* audioMan = owner->getAudioMan();
    if (!audioMan)
        return;
    // Values and blocks as the blocks publish them: the marks first, then the copy, which holds
    // at least what they announce.
    std::vector<int> marked;
    changes.drainParameters([&](int index) { marked.push_back(index); });
    QZ_EngineReadings& readings = owner->getEngineReadings();
    readings.take();
    for (int index : marked)
    {
        // Marks carry internal indices, hence the false. An index without a record is skipped and
        // the rest still go through.
        const QZ_ParameterInfo* info = audioMan->getParameterInfo(index, false);
        if (!info)
            continue;
        if (info->baseType() == k_complex)
        {
            // The copy published for the editor comes first; the engine's own block is read only
            // when there is no such copy. A parameter with neither is left as it is shown.
            const void* data = readings.shown(index);
            if (!data)
                data = audioMan->getComplexParameterModuleData(index);
            if (data)
                viewInterface->extern_setParameter(index, data, false);
            continue;
        }
        const float value = owner->engineValue(index);
        // The view receives a pointer to a local float, valid only during this call. For complex
        // parameters the same argument points to the data block.
        viewInterface->extern_setParameter(index, &value, false);
    }
    // The preset and name marks are separate, so a change of name alone updates the text without a
    // full preset refresh.
    if (changes.takePresetChanged())
        viewInterface->presentPresetChanged();
    if (changes.takePresetName())
    {
        char name[64] = {};
        owner->copyProgramName(name);
        viewInterface->externSetPresetName(name);
    }
}
