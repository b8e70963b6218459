// The product's own editor without a display, as a host opens it: the product's VST 3
// processor (with its audio manager), its plug view attached to a headless host window, and
// the data folder laid out beside a stand-in library path so the editor reads the product's
// skin scripts, presets and tunings. The session renders audio through the processor, drives
// the editor through its window and saves pictures of what it shows. Used by the picture
// tool and the product's editor tests.
//
// One session at a time per process: the data folder the plug-in finds is kept for the life
// of the process, so every session of a process works in the same copy of the data folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QZ_AGG_ViewMan;
class QZ_AudioMan;
class QZ_VST3_Processor;
class QZ_VST3_ViewInterface;
class QZ_ViewControl;
struct QZ_ParameterInfo;
namespace QZ_Platform
{
class HeadlessWindow;
class Window;
}
namespace vst3host
{
class ComponentHandler;
class ParameterChanges;
class PlugFrame;
}

namespace ZelquorinEditor
{
// Copies the authored data folder to <work>/bundle/Zelquorin.data (once per process) and makes
// the plug-in look for its data there. Returns the copy's path ("" on failure).
std::string installDataFolder(const std::string& dataFolder, const std::string& work);
// Instead, makes the plug-in find the data folder of an installed bundle, which it leaves as
// it is (once per process, before any session). Returns that folder ("" when it has none).
std::string useInstalledBundle(const std::string& bundle);

class Session
{
public:
    // Opens the editor at once; ok() tells whether it opened.
    Session(const std::string& dataFolder, const std::string& work);
    // Opens it inside that X window of the display $DISPLAY names, as a Linux host does: the
    // host's run loop is frame().runFor, and input comes from the X server.
    Session(const std::string& dataFolder, const std::string& work, unsigned long x11HostWindow);
    // Where the host offers its run loop (frame().runFor) besides the editor's frame.
    enum class RunLoopOffer
    {
        editorOnly,
        hostContextToo,
    };
    Session(const std::string& dataFolder, const std::string& work, RunLoopOffer offer);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return opened; }
    const std::string& error() const { return problem; }
    // The editor size the plug view reports to the host.
    int width() const;
    int height() const;

    QZ_AGG_ViewMan* viewMan() const;
    QZ_VST3_ViewInterface* view() const { return plugView; }
    // The plug-in's component and controller, for the host's own calls (states, blocks).
    QZ_VST3_Processor* plugin() const { return processor; }
    QZ_AudioMan* audioMan() const;
    // The headless host window's editor (sessions without a display only).
    QZ_Platform::HeadlessWindow& window() const;
    // The editor's platform window, either kind.
    QZ_Platform::Window* platformWindow() const;
    vst3host::PlugFrame& frame() const;
    vst3host::ComponentHandler& handler() const;
    // What the next rendered block carries as parameter changes (a host's MIDI controllers).
    vst3host::ParameterChanges& inputChanges() const;
    // Closes the editor as a host does (removed, release); the processor stays. reopen opens
    // it again in the same host window.
    void closeEditor();
    bool reopenEditor();
    // The skin control of that name, or null.
    QZ_ViewControl* find(const char* name) const;
    // A control's rectangle in window pixels (its own bounds are in its parent's frame).
    bool windowRect(const QZ_ViewControl* control, int& x, int& y, int& w, int& h) const;
    // The live value of a parameter by module and short name (NaN when there is none), with
    // the editor's edits taken as the next block takes them.
    float parameter(const char* module, const char* name) const;
    float parameter(const QZ_ParameterInfo* info) const;

    // --- input, in window pixels ---------------------------------------------------------
    void click(int x, int y, int modifiers = 0);
    // Press at the first point, drag to the second, release there.
    void dragFromTo(int x0, int y0, int x1, int y1, int modifiers = 0);
    // A click in the middle of the named control; false when it is not there or hidden.
    bool clickControl(const char* name, int modifiers = 0);
    // A click on the row of the preset browser's folder tree or preset list (by the control's
    // name) that shows the folder or preset of that name; false when no row shows it.
    bool clickBrowserRow(const char* paneName, const char* name);
    // Timer ticks of the editor window (25 ms each).
    void tick(int n = 1);

    // --- pictures ------------------------------------------------------------------------
    void paint();
    bool savePng(const std::string& path);

    // --- audio ---------------------------------------------------------------------------
    // Renders a held note through the processor: seconds of note-on, then seconds of release.
    // Returns the stereo output interleaved.
    std::vector<float> renderNote(int pitch, double held, double released, double rate = 44100.0);
    // Renders without notes: what still sounds dies away. A note held longer than it is
    // rendered (released 0) stays held.
    std::vector<float> renderSilence(double seconds, double rate = 44100.0);
    // The CPU load readout depends on how fast the machine rendered: from now on every
    // rendered block leaves it at this percentage instead (pictures that must not depend on
    // the machine use it).
    void holdCpuLoad(float percent) { heldCpuLoad = percent; }

private:
    void open(const std::string& dataFolder, const std::string& work);
    bool openEditor();
    void close();

    struct Host;
    std::unique_ptr<Host> host;
    QZ_VST3_Processor* processor = nullptr;
    QZ_VST3_ViewInterface* plugView = nullptr;
    bool opened = false;
    unsigned long x11Parent = 0;
    std::string problem;
    float heldCpuLoad = -1.0f;
};

// Root mean square of interleaved samples.
double rms(const std::vector<float>& samples);
} // namespace ZelquorinEditor
