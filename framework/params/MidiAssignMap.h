// The product's table of MIDI controller assignments (which controller on which channel
// drives which parameter, how its data are read) and its page layout. Two tables exist per
// product: the audio preference store's, used by the engine for MIDI learn and controller
// dispatch, and the view-side store's, shown by the MIDI-learn pane and the assignment menu.
// They meet in the file "/support/com.<vendor>.<product>.midiassign.txt"; every write raises
// a process-wide write count that the audio side announces over InterCom.
//
// The file is the user's too: lines the reader cannot use (hand comments, entries for
// parameters this build lacks, numbers out of range) are kept and written back in place, the
// file is rewritten only when its content changes, and a file that could not be read is left
// alone. Writes go through QZ_Filesystem::save, so a failed write leaves the old file whole.
//
// Threads: entries and count are guarded by the table's mutex; reads and writes of
// assignment files by the process-wide file mutex (always taken before the table's). The
// engine's controller lookups only try-lock it. Saving is never done on the audio thread: the
// engine marks the table (requestSave) and the idle timer writes it. The table owns its
// entry and page arrays, allocated once; adding, editing and lookups never allocate.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class QZ_Filesystem;
class QZ_IParameterProvider;
class path;
struct QZ_ParameterInfo;

// One assignment.
struct QZ_MidiAssign
{
    std::uint8_t channel;    // 1..16; 0 matches every channel
    std::uint8_t controller; // 0..127
    std::int32_t paramIndex; // ParamID, -1 for none
    std::uint8_t type;       // index into kMidiAssignTypeNames
    std::uint8_t value;      // a page number, 0 for none
    std::uint8_t mode;       // index into kMidiControllerModeNames
    std::uint8_t fromText;   // 1 read from a line, 0 learned
    std::uint8_t option;     // 1 "Yes": acts only while page `value` is selected
    std::int32_t remainder;  // encoder steps not yet applied (integer stepping)
};

struct QZ_MidiAssignPage
{
    char name[24];
    std::uint8_t pageId;
    std::uint8_t left, right, up, down;
};

class MidiAssignMap
{
public:
    static constexpr int kMaxAssigns = 1024; // slots; at most 1023 in use
    static constexpr int kMaxPages = 128;    // slots; at most 127 in use
    // Entry and page lines are cut to this many characters, all the file reader keeps.
    static constexpr int kMaxLineLength = 127;

    MidiAssignMap();
    MidiAssignMap(const MidiAssignMap&) = delete;
    MidiAssignMap& operator=(const MidiAssignMap&) = delete;
    ~MidiAssignMap();

    boost::mutex& getMutex() { return mutex; }
    int getNumberOfMIDIassigns() const { return count; }
    // Values of 1024 and more, or negative, are traced and give 1023.
    void setNumberOfMIDIassigns(int n);
    QZ_MidiAssign* getEntries() { return entries; }
    QZ_MidiAssignPage* getPages() { return pages; }
    int getNumberOfPages() const { return numPages; }

    // Appends a copy; the caller holds the mutex.
    void addAssign(const QZ_MidiAssign& entry);
    // First entry of that channel and controller (or parameter), skipping types 6 and 7.
    QZ_MidiAssign* findAssign(int channel, int controller);
    QZ_MidiAssign* findAssignForParameter(int paramIndex);
    // Both take the mutex; later entries move up and the freed slots are cleared.
    void removeAssignsOfParameter(int paramIndex);
    void removeAssign(const QZ_MidiAssign* entry);

    static QZ_ParameterInfo* findParameterByName(QZ_IParameterProvider* provider, const char* module,
                                                 const char* parameter);
    // One entry line as in the file (no line end), cut to capacity - 1 characters.
    static int printAssign(char* out, int capacity, const QZ_MidiAssign* entry, QZ_IParameterProvider* provider);
    // A line "channel:controller=module:parameter, type, page, mode, option"; false when it
    // does not hold those 7 fields, names a parameter that does not exist, or holds a number
    // out of range (channel 0..16, controller 0..127, page 0..255), which is traced.
    static bool parseAssignLine(const char* line, QZ_MidiAssign* entry, QZ_IParameterProvider* provider);
    // Replaces the entries (and, when the text has page lines, the pages) and the kept lines;
    // under the mutex.
    static bool parseText(const char* text, MidiAssignMap* map, QZ_IParameterProvider* provider);
    // A file that exists but cannot be read as text (unreadable, or holding zero bytes) leaves
    // the table as it was and blocks writeFile until a later read succeeds.
    static bool readFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map, QZ_IParameterProvider* provider);
    // True when the file holds the table: written now, or already holding this content (then
    // it is not touched and the write count stays). False, traced, when the write failed (the
    // old file stays whole) or the file is blocked by a failed read; reason, when given, then
    // receives why, for the user.
    static bool writeFile(QZ_Filesystem* filesystem, path file, MidiAssignMap* map,
                          QZ_IParameterProvider* provider, std::string* reason = nullptr);
    // Tells the user, in the editor's message box, that the table was not saved and why: the
    // file on disk is unchanged and the assignments made since hold until the plug-in closes.
    // An editor opened later shows it where none is open. Once until a write succeeds again:
    // each learn on a full disk would say the same.
    void reportNotSaved(QZ_Filesystem* filesystem, path file, const std::string& reason);
    // "/support/com.<vendor>.<product>.midiassign.txt".
    static void getFilePath(path& out, const char* product, const char* vendor);
    static int getFileWriteCount();
    // The write count of a "MIDI_ASSIGN_MAP_CHANGED" announcement: leading blanks, then a
    // decimal integer (limited to the int range). False when the text starts with no number.
    static bool parseWriteCount(const char* text, int* count);
    // The write count an InterCom message announces: true for the subject
    // "MIDI_ASSIGN_MAP_CHANGED" with a body parseWriteCount reads (a body it cannot read is
    // traced).
    static bool parseAnnouncement(const char* subject, const char* body, int* count);

    // Deferred saving: the engine marks the table, the idle timer takes the mark and writes.
    void requestSave() { savePending.store(true, std::memory_order_release); } // audio thread
    bool takeSaveRequest() { return savePending.exchange(false, std::memory_order_acq_rel); }

private:
    // A line of the file the reader did not take, written back before entry `before`.
    struct KeptLine
    {
        int before;
        std::string text;
    };

    void buildHeader();
    void removeAt(int index);
    // The file's text for the table as it is; under the table's mutex.
    std::string formatText(QZ_IParameterProvider* provider, bool traceLines);

    boost::mutex mutex;
    QZ_MidiAssign* entries;
    int count = 0;
    QZ_MidiAssignPage* pages;
    int numPages = 0;
    char header[128] = {};
    int headerLength = 0;
    std::atomic<bool> savePending{false};
    std::vector<KeptLine> kept;     // under the table's mutex
    // What the file holds as far as this table knows; under the file mutex.
    std::string fileText;
    bool fileTextKnown = false;
    bool fileBlocked = false; // the file exists but could not be read
    bool failureTold = false; // the user knows that the last write failed
};
