// The product's editor without a display: opening, painting, clicking, dragging.
#include "ProductEditorSession.h"

#include "QZ_AGG_ViewMan.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_AudioMan.h"
#include "QZ_ParameterInterface.h"
#include "QZ_Types.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_VST3_Processor_diZo.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_ViewControl.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
#include "QZ_WindowsWindow.h"
#include "Vst3HostObjects.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace ZelquorinEditor
{
namespace
{
// Frames per processed block. setupProcessing announces it as the largest block, and renderNote
// sizes its channel buffers by it, so the two must stay equal.
constexpr int kBlock = 256;

// Gives one UTF-16 unit per byte. Reading through unsigned char keeps a byte above 127 from
// sign-extending: 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (unsigned char c : text)
        out.push_back(char16_t(c)); // the paths we make are ASCII
    return out;
}

// The data folder the plug-in finds, once chosen for this process.
std::string& chosenDataFolder()
{
    // An empty string means no folder has been chosen yet; both functions that choose one test for
    // that first.
    static std::string folder;
    return folder;
}

// The plug-in finds its data folder beside its library.
void useLibrary(const fs::path& library)
{
    // Static because only a raw pointer to the characters is handed on: they have to outlive this
    // call.
    static std::u16string path;
    path = widen(library.string());
    QZ_Platform::setModuleFilePathOverride(path.c_str());
}
} // namespace

// The first choice wins: once a folder is set, here or by useInstalledBundle, later calls return
// it and ignore both arguments.
std::string installDataFolder(const std::string& dataFolder, const std::string& work)
{
    if (!chosenDataFolder().empty())
        return chosenDataFolder();
    std::error_code failed;
    const fs::path bundle = fs::path(work) / "bundle";
    const fs::path data = bundle / "Zelquorin.data";
    fs::create_directories(data, failed);
    if (failed)
        return "";
    // Merges into a folder left by an earlier run: files of the same name are replaced, others
    // already there stay.
    fs::copy(dataFolder, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
    if (failed)
        return "";
    useLibrary(bundle / "Zelquorin.so");
    // Recorded only after the copy succeeded, so a failed attempt leaves the choice open and can
    // be repeated.
    chosenDataFolder() = data.string();
    return chosenDataFolder();
}

// Has to run before the first Session. open() calls installDataFolder, which then finds this
// folder already chosen and copies nothing.
std::string useInstalledBundle(const std::string& bundle)
{
    if (!chosenDataFolder().empty())
        return chosenDataFolder();
    const fs::path binary = fs::path(bundle) / "Contents" / "x86_64-linux";
    if (!fs::is_directory(binary / "Zelquorin.data"))
        return "";
    useLibrary(binary / "Zelquorin.so");
    chosenDataFolder() = (binary / "Zelquorin.data").string();
    return chosenDataFolder();
}

// The host side of the plug-in interface. The processor and the view receive raw pointers to these
// members, so this object must outlive both.
struct Session::Host
{
    vst3host::HostApplication application;
    vst3host::ComponentHandler handler;
    vst3host::PlugFrame frame;
    vst3host::EventList events;
    vst3host::ParameterChanges input;
    vst3host::ParameterChanges output;
    QZ_Platform::HeadlessWindow window{nullptr, 900, 600, "HostFrame"};
};

Session::Session(const std::string& dataFolder, const std::string& work) : host(std::make_unique<Host>())
{
    open(dataFolder, work);
}

Session::Session(const std::string& dataFolder, const std::string& work, unsigned long x11HostWindow)
    : host(std::make_unique<Host>()), x11Parent(x11HostWindow)
{
    // x11Parent is already set here, which matters because openEditor picks the parent window by
    // it.
    open(dataFolder, work);
}

Session::Session(const std::string& dataFolder, const std::string& work, RunLoopOffer offer)
    : host(std::make_unique<Host>())
{
    // The offer must precede open(), since open() passes the application to the processor's
    // initialize.
    if (offer == RunLoopOffer::hostContextToo)
        host->application.offerRunLoop(&host->frame);
    open(dataFolder, work);
}

Session::~Session()
{
    // Runs before the members are destroyed, so the view and processor are released while the host
    // objects they point to still exist.
    close();
}

// Each failure leaves its reason in problem and returns early with opened still false, which is
// what ok() reports.
void Session::open(const std::string& dataFolder, const std::string& work)
{
    if (installDataFolder(dataFolder, work).empty())
    {
        problem = "cannot lay out the data folder from " + dataFolder;
        return;
    }
    processor = new QZ_VST3_Processor_diZo;
    if (processor->initialize(&host->application) != kResultOk)
    {
        problem = "the processor does not initialise";
        return;
    }
    processor->setComponentHandler(&host->handler);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, 44100.0};
    // The setup is given while the processor is still inactive, as VST 3 requires; activation
    // follows.
    processor->setupProcessing(setup);
    processor->setActive(true);
    openEditor();
}

bool Session::openEditor()
{
    plugView = static_cast<QZ_VST3_ViewInterface*>(processor->createView("editor"));
    if (!plugView)
    {
        problem = "the controller has no editor";
        return false;
    }
    // The frame is set before attaching, so the view already has its host frame while it builds
    // its window.
    plugView->setFrame(&host->frame);
    const bool attached =
        x11Parent != 0
            ? plugView->attached(reinterpret_cast<void*>(x11Parent), kPlatformTypeX11EmbedWindowID) == kResultOk
            : plugView->attached(reinterpret_cast<void*>(host->window.handle()), kPlatformTypeHWND) == kResultOk;
    if (!attached)
    {
        problem = "the editor does not attach";
        return false;
    }
    // Attaching alone is not enough: the accessors also need the window and the view manager, so
    // both must exist before the session counts as open.
    opened = plugView->getWindow() && plugView->getAggViewMan();
    if (!opened)
        problem = "the editor has no window";
    return opened;
}

// May be called repeatedly: plugView is nulled after release, so a second call only clears opened.
void Session::closeEditor()
{
    if (plugView)
    {
        plugView->removed();
        plugView->release();
        plugView = nullptr;
    }
    opened = false;
}

bool Session::reopenEditor()
{
    closeEditor();
    return processor && openEditor();
}

QZ_Platform::Window* Session::platformWindow() const
{
    return plugView && plugView->getWindow() ? plugView->getWindow()->getWindow() : nullptr;
}

vst3host::PlugFrame& Session::frame() const
{
    return host->frame;
}

vst3host::ComponentHandler& Session::handler() const
{
    return host->handler;
}

vst3host::ParameterChanges& Session::inputChanges() const
{
    return host->input;
}

// The view goes first because the processor created it. Nulling the processor makes another call
// harmless.
void Session::close()
{
    closeEditor();
    if (processor)
    {
        processor->setActive(false);
        processor->terminate();
        processor->release();
        processor = nullptr;
    }
}

int Session::width() const
{
    ViewRect r{};
    return plugView && plugView->getSize(&r) == kResultOk ? r.right - r.left : 0;
}

int Session::height() const
{
    ViewRect r{};
    return plugView && plugView->getSize(&r) == kResultOk ? r.bottom - r.top : 0;
}

QZ_AGG_ViewMan* Session::viewMan() const
{
    return plugView ? plugView->getAggViewMan() : nullptr;
}

QZ_AudioMan* Session::audioMan() const
{
    return processor ? processor->getAudioMan() : nullptr;
}

// Needs an attached view with a window. The cast is unchecked, so it holds only for headless
// sessions; an X11 session uses platformWindow().
QZ_Platform::HeadlessWindow& Session::window() const
{
    return static_cast<QZ_Platform::HeadlessWindow&>(*plugView->getWindow()->getWindow());
}

QZ_ViewControl* Session::find(const char* name) const
{
    QZ_AGG_ViewMan* v = viewMan();
    QZ_ViewControl* root = v ? v->getRootControl() : nullptr;
    return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(name)) : nullptr;
}

// When this returns false the four outputs are untouched, so callers must test the result before
// reading them.
bool Session::windowRect(const QZ_ViewControl* control, int& x, int& y, int& w, int& h) const
{
    if (!control)
        return false;
    const float scale = viewMan() ? viewMan()->getScale() : 1.0f;
    const QZ_Rect b = control->getBounds();
    // Each value is scaled and rounded on its own, halves away from zero: at scale 1.5, x 11
    // becomes 17 (16.5) and w 20 becomes 30.
    x = int(std::lround(b.x * scale));
    y = int(std::lround(b.y * scale));
    w = int(std::lround(b.w * scale));
    h = int(std::lround(b.h * scale));
    return true;
}

float Session::parameter(const char* module, const char* name) const
{
    QZ_AudioMan* man = audioMan();
    return parameter(man ? man->findParameter(module, name) : nullptr);
}

float Session::parameter(const QZ_ParameterInfo* info) const
{
    // NaN equals nothing, not even itself, so a comparison against an expected value fails for an
    // unknown parameter instead of matching by chance.
    if (!info || !processor)
        return std::numeric_limits<float>::quiet_NaN();
    // The engine with the editor's edits taken, as the next block would take them.
    float value = 0.0f;
    processor->editEngine([&](QZ_AudioMan& engine) { value = engine.getParameterValue(info->ParamID, false); });
    return value;
}

void Session::click(int x, int y, int modifiers)
{
    window().mouseDown(x, y, modifiers);
    window().up(x, y);
}

void Session::dragFromTo(int x0, int y0, int x1, int y1, int modifiers)
{
    window().mouseDown(x0, y0, modifiers);
    constexpr int kSteps = 8;
    // Multiplying before dividing keeps short drags moving: from 0 to 5 the steps are 0, 1, 1, 2,
    // 3, 3, 4, 5, and the last always lands on the end point.
    for (int i = 1; i <= kSteps; ++i)
        window().drag(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    window().up(x1, y1);
}

bool Session::clickControl(const char* name, int modifiers)
{
    QZ_ViewControl* control = find(name);
    int x, y, w, h;
    // The order matters: windowRect comes last, and x, y, w and h are read only once it has filled
    // them.
    if (!control || !control->isVisible() || !windowRect(control, x, y, w, h))
        return false;
    click(x + w / 2, y + h / 2, modifiers);
    return true;
}

// Finds the row by probing: it asks the pane what lies at the middle of each row and clicks the
// first whose name matches exactly. It does not scroll, so an entry outside the pane's visible
// rows gives false.
bool Session::clickBrowserRow(const char* paneName, const char* name)
{
    QZ_ViewControl* pane = find(paneName);
    // The pane's type decides how rows are looked up; a control that is neither kind is refused
    // below.
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(pane);
    auto* list = dynamic_cast<QZ_View_PresetSelector*>(pane);
    int x, y, w, h;
    if ((!tree && !list) || !name || !pane->isVisible() || !windowRect(pane, x, y, w, h))
        return false;
    // Rows are 16 pixels high; the tree's expander boxes lie at the left.
    const int rows = h / 16;
    // Only whole rows are probed: a pane 100 pixels high has 6. With y at 50, row 2 is probed at
    // 50 + 32 + 8 = 90.
    for (int row = 0; row < rows; ++row)
    {
        const QZ_Point point{float(x + w / 2), float(y + 16 * row + 8)};
        const char* shown = nullptr;
        if (tree)
            shown = tree->folderAt(point) ? tree->folderAt(point)->getName() : nullptr;
        else if (PresetListItem* item = list->itemAt(point))
            shown = item->getName();
        if (shown && std::strcmp(shown, name) == 0)
        {
            click(int(point.x), int(point.y));
            return true;
        }
    }
    return false;
}

void Session::tick(int n)
{
    window().tick(n);
}

void Session::paint()
{
    // Marks the whole window for repainting first, so the picture does not depend on which areas
    // happened to be out of date.
    window().requestFullPaint();
    window().paint();
}

bool Session::savePng(const std::string& path)
{
    paint();
    return plugView->getWindow()->getWindow()->saveScreenshot(path);
}

// A pitch below 0 plays no note.
std::vector<float> Session::renderNote(int pitch, double held, double released, double rate)
{
    std::vector<float> out;
    if (!processor)
        return out;
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    Vst::ProcessContext context{};
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    context.sampleRate = rate;
    context.state = Vst::ProcessContext::kPlaying;
    // Times are rounded to whole blocks: one second at 44100 is 172.27 blocks and renders 172. A
    // hold under half a block rounds to 0, putting note-on and note-off in the same first block.
    const long heldBlocks = std::lround(held * rate / kBlock);
    const long allBlocks = heldBlocks + std::lround(released * rate / kBlock);
    for (long b = 0; b < allBlocks; ++b)
    {
        // Cleared for every block; otherwise the note-on of block 0 would be sent again with each
        // later one.
        host->events.clear();
        if (pitch >= 0 && b == 0)
            host->events.noteOn(0, int16(pitch), 0.8f);
        // With no release blocks, b never reaches heldBlocks, so no note-off is sent and a later
        // render continues the note.
        if (pitch >= 0 && b == heldBlocks)
            host->events.noteOff(0, int16(pitch));
        host->output.clear();
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlock;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputParameterChanges = &host->input;
        data.outputParameterChanges = &host->output;
        data.inputEvents = &host->events;
        data.processContext = &context;
        processor->process(data);
        // Cleared after processing, not before, so changes queued through inputChanges() before
        // the call reach exactly one block, the first.
        host->input.clear();
        // A negative value means no load is held. The value is set after process() so that it
        // replaces whatever the block left there.
        if (heldCpuLoad >= 0.0f)
            if (QZ_AudioMan* man = audioMan(); man && man->getParaMan())
                man->getParaMan()->setCpuLoad(heldCpuLoad);
        // The position starts at 0 in each call and advances by 256 a block; it does not carry on
        // from an earlier render.
        context.projectTimeSamples += kBlock;
        for (int i = 0; i < kBlock; ++i)
        {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
    }
    return out;
}

std::vector<float> Session::renderSilence(double seconds, double rate)
{
    return renderNote(-1, seconds, 0.0, rate);
}

double rms(const std::vector<float>& samples)
{
    // Avoids dividing zero by zero, which would give NaN for an empty render.
    if (samples.empty())
        return 0.0;
    // Summed in double so that small squares are not lost in a long render. Samples 3 and 4 give
    // the root of 25 / 2, about 3.54.
    double sum = 0.0;
    for (float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}
} // namespace ZelquorinEditor
