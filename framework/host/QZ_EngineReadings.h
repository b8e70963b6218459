// What an editor reads of the engine that only the engine writes, and when it hears of it: the
// meters (levels and peaks, MIDI and CPU activity, the modulation sources' usage words) and
// the complex blocks (the preset's file name and other texts, level data, tables, key states).
// While blocks render, the holder of the engine's lock copies them at the end of its work (a
// block, a state load, an edit) into a free buffer and hands that over; the GUI thread takes
// the newest copy at its tick and reads it until its next take, so it never reads what the
// audio thread is writing. Three buffers: neither side waits, the publisher always has one to
// fill and the GUI thread always holds one.
// While an editor is open a block copies only when the GUI thread has asked since the last copy
// (each take asks for the next), so at most once per editor tick whatever the block size; the
// peaks (levels' peaks, MIDI activity) are held at their highest over the blocks between two
// copies, so a short peak between two ticks is still shown. Loads and edits, and blocks that
// loaded a program, copy always, so an editor that opens reads what they left. What the work
// marks for the editor (a parameter, the preset) is held until the copy after it is handed
// over, and then goes to the editor's change queue: an editor that hears of a change reads a
// copy that holds it.
// Left out, for the GUI thread to read from the engine: the InterCom object's meter and blocks
// and the blocks the engine computes as they are read (queues), which cross on their own.
// Owned by a host adapter; laid out once while nothing renders.
#pragma once

#include "QZ_GuiChangeQueue.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class QZ_AudioMan;
class QZ_AudioObject;

class QZ_EngineReadings
{
public:
    // While nothing renders (the adapter's creation): what the engine's parameter table holds
    // to copy; the first copy is made and taken at once.
    void layOut(QZ_AudioMan& engine);
    // The adapter, as blocks start and stop rendering (activation, resume). While none render
    // the GUI thread reads the engine itself.
    void setRendering(bool on) { rendering.store(on, std::memory_order_release); }
    // GUI thread: an editor opens (blocks copy for it from now on, the first at once) or closes.
    void setEditorOpen(bool open)
    {
        if (open)
            openings.fetch_add(1, std::memory_order_relaxed);
        copyWanted.store(open, std::memory_order_relaxed);
        editorOpen.store(open, std::memory_order_release);
    }

    // Engine locked, while blocks render: a change the work made for the editor to show,
    // held until the copy after it is handed over.
    void holdParameterChange(int index) { held.markParameter(index); }
    void holdPresetChange() { held.markPresetChanged(); }
    // Engine locked, at the end of a block, or of a load or an edit (force): copies the meters
    // and blocks and hands the copy over, a block's only for an open editor that asked for it
    // or after a program load; then hands what was held to the editor's queue (with an editor
    // open, only with a copy). A block of an open editor that does not copy holds its peaks.
    // Returns whether it copied.
    bool publish(QZ_AudioMan& engine, bool force, QZ_GuiChangeQueue& editor); // audio thread
    // GUI thread, at the editor's tick: the newest copy handed over becomes the one read (false
    // when none came since), and the next block of an open editor copies again.
    bool take();
    // GUI thread: the taken copy's meter value (a float) or block of an internal parameter
    // index while blocks render, valid until the next take; null where the engine is read
    // (nothing renders, or a parameter left out).
    const void* shown(int index) const;
    // Whether a parameter's meter or block is copied.
    bool holds(int index) const;
    // Copies handed over since the layout (tests).
    unsigned publications() const { return publicationCount.load(std::memory_order_relaxed); }

private:
    struct Entry
    {
        int index;
        int offset;
        int size; // 0: a meter (one float)
        // A block's module (the engine's modules stay for its life) and port; computed: level
        // data the module makes as it is read.
        QZ_AudioObject* module;
        int port;
        bool computed;
    };
    // The shared slot: the buffer handed over last, and whether the GUI thread has taken it.
    static constexpr unsigned kBufferMask = 3;
    static constexpr unsigned kFresh = 4;

    // A meter whose highest value since the last copy is what the copy shows.
    struct Peak
    {
        int offset;
        float* meter;
        float highest;
    };
    static constexpr int kMaxPeaks = 4;

    unsigned char* buffer(unsigned which) const { return storage.get() + std::size_t(which) * stride; }
    void copy(QZ_AudioMan& engine);
    void holdPeaks();

    std::vector<Entry> entries;
    // By internal index: the entry, or -1.
    std::vector<int> entryOf;
    std::size_t stride = 0;
    std::unique_ptr<unsigned char[]> storage;
    // The publisher's buffer (engine locked) and the GUI thread's.
    unsigned back = 2;
    unsigned front = 0;
    std::atomic<unsigned> handedOver{1};
    std::atomic<bool> rendering{false};
    std::atomic<bool> editorOpen{false};
    // Set by the GUI thread's take, cleared by the copy that answers it.
    std::atomic<bool> copyWanted{false};
    Peak peaks[kMaxPeaks] = {};
    int peakCount = 0;
    // Editors opened so far, and the one the peaks are held for (engine locked).
    std::atomic<unsigned> openings{0};
    unsigned peaksHeldFor = 0;
    QZ_GuiChangeQueue held;
    std::atomic<unsigned> publicationCount{0};
};
