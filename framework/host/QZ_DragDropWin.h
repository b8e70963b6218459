// Drag and drop of one editor window, both ways. As the view manager's drag starter it runs a
// modal system drag of a control's bytes (beginDragDrop); as the window's drop target it hands
// drags from this and other programs to the view manager, which passes them to the control
// under the cursor. The editor window makes one when it opens and deletes it when it closes.
//
// The four private formats are registered once when the library loads, in the order of
// QZ_DragDropType. A MIDI drag also offers "zavo_midi.mid" as a file drop, written to the
// private per-user temporary folder; dropped ".mid" files are read back as MIDI data.
//
// GUI thread only. The data objects, sources, targets and enumerators are reference counted
// (the creator holds the first reference); a target outliving its handler (a host keeping a
// reference) answers "no drop" from then on.
#pragma once

#include "QZ_AGG_ViewMan.h"
#include "QZ_DragDropType.h"
#include "QZ_PlatformDragDrop.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QZ_DragDropWin;
class QZ_ViewMan;

// Registers the four private formats (again answers the same numbers).
void registerClipboardFormats();

class CEnumFormatEtc : public QZ_Platform::RefCounted<QZ_Platform::FormatEnumerator>
{
public:
    CEnumFormatEtc(const QZ_Platform::FormatDescriptor* formats, std::uint32_t count, std::uint32_t position = 0);

    // Copies up to count records; kResultOk only when all count came.
    QZ_Platform::Result next(std::uint32_t count, QZ_Platform::FormatDescriptor* out, std::uint32_t* fetched) override;
    // kResultFalse when the position passes the end.
    QZ_Platform::Result skip(std::uint32_t count) override;
    QZ_Platform::Result reset() override;
    QZ_Platform::Result clone(QZ_Platform::FormatEnumerator** out) override;

private:
    ~CEnumFormatEtc() override = default;
    std::vector<QZ_Platform::FormatDescriptor> formats;
    std::uint32_t position = 0;
};

class CDataObject : public QZ_Platform::RefCounted<QZ_Platform::DataObject>
{
public:
    // Keeps its own copies of the records and the bytes, so a receiver may hold it after the
    // drag and the creator may free its media.
    CDataObject(const QZ_Platform::FormatDescriptor* formats, const QZ_Platform::StorageMedium* media, int count);

    // A fresh copy of the first stored format that matches in format, aspect and a storage bit.
    QZ_Platform::Result getData(const QZ_Platform::FormatDescriptor& format, QZ_Platform::StorageMedium& medium) override;
    QZ_Platform::Result getDataHere(const QZ_Platform::FormatDescriptor& format,
                                    QZ_Platform::StorageMedium& medium) override;
    QZ_Platform::Result queryGetData(const QZ_Platform::FormatDescriptor& format) override;
    QZ_Platform::Result getCanonicalFormat(const QZ_Platform::FormatDescriptor& in,
                                           QZ_Platform::FormatDescriptor& out) override;
    QZ_Platform::Result setData(const QZ_Platform::FormatDescriptor& format, QZ_Platform::StorageMedium& medium,
                                bool release) override;
    QZ_Platform::Result enumFormats(QZ_Platform::DataDirection direction, QZ_Platform::FormatEnumerator** out) override;
    QZ_Platform::Result advise(const QZ_Platform::FormatDescriptor& format, std::uint32_t flags,
                               QZ_Platform::Unknown* sink, std::uint32_t* connection) override;
    QZ_Platform::Result unadvise(std::uint32_t connection) override;
    QZ_Platform::Result enumAdvise(QZ_Platform::Unknown** out) override;

private:
    ~CDataObject() override = default;
    int find(const QZ_Platform::FormatDescriptor& format) const;
    std::vector<QZ_Platform::FormatDescriptor> formats;
    std::vector<QZ_Platform::StorageMedium> media;
};

class CDropSource : public QZ_Platform::RefCounted<QZ_Platform::DropSource>
{
public:
    // Cancel on escape, drop once the primary button is up, else go on.
    QZ_Platform::Result queryContinueDrag(bool escapePressed, std::uint32_t keyState) override;
    QZ_Platform::Result giveFeedback(std::uint32_t effect) override;

private:
    ~CDropSource() override = default;
};

class CDropTarget : public QZ_Platform::RefCounted<QZ_Platform::DropTarget>
{
public:
    explicit CDropTarget(QZ_DragDropWin* handler);

    QZ_Platform::Result dragEnter(QZ_Platform::DataObject* data, std::uint32_t keyState,
                                  QZ_Platform::PixelPoint screenPoint, std::uint32_t& effect) override;
    QZ_Platform::Result dragOver(std::uint32_t keyState, QZ_Platform::PixelPoint screenPoint,
                                 std::uint32_t& effect) override;
    QZ_Platform::Result dragLeave() override;
    QZ_Platform::Result drop(QZ_Platform::DataObject* data, std::uint32_t keyState, QZ_Platform::PixelPoint screenPoint,
                             std::uint32_t& effect) override;

    // The handler is going: every later call answers "no drop".
    void detach();
    bool isAccepting() const { return accepting; }

    // The type DragOver reports for what the data offers: the highest private type offered,
    // 2 when a file list is offered, 0 for nothing.
    static int offeredType(QZ_Platform::DataObject* data);
    // The effect for the keys and the effects the source allows.
    static std::uint32_t dropEffect(std::uint32_t keyState, std::uint32_t allowed);

private:
    ~CDropTarget() override;
    void forgetData();

    QZ_DragDropWin* handler = nullptr;
    bool accepting = false;
    QZ_Platform::DataObject* data = nullptr; // referenced while the drag is over the window
};

// The factories: kErrorInvalidArgument for a null out pointer (and, for the enumerator, no
// formats), kErrorOutOfMemory when allocation fails.
QZ_Platform::Result CreateDataObject(const QZ_Platform::FormatDescriptor* formats,
                                     const QZ_Platform::StorageMedium* media, int count, CDataObject** out);
QZ_Platform::Result CreateDropSource(CDropSource** out);
QZ_Platform::Result CreateEnumFormatEtc(std::uint32_t count, const QZ_Platform::FormatDescriptor* formats,
                                        QZ_Platform::FormatEnumerator** out);

class QZ_DragDropWin : public QZ_AGG_ViewMan::DragStarter
{
public:
    // The temporary MIDI file of a drag.
    static constexpr const char16_t* kMidiFileName = u"zavo_midi.mid";
    // Dropped ".mid" files larger than this are not read.
    static constexpr std::int64_t kMaxDroppedMidiFile = std::int64_t(16) << 20;
    // Longest path the file drop of a MIDI drag carries.
    static constexpr std::size_t kMaxDropPath = 511;

    // The private format of a type: the framework's assertion (thrown) for a type outside
    // 0..Num_QZ_DragDropTypes - 1.
    static QZ_Platform::ClipboardFormat getClipboardFormat(int type);
    static QZ_Platform::FormatDescriptor makeFormatEtc(int type);

    // Registers the window as a drop target (a failure is traced; drags out still work).
    QZ_DragDropWin(QZ_ViewMan* viewMan, QZ_Platform::Window* window);
    QZ_DragDropWin(const QZ_DragDropWin&) = delete;
    QZ_DragDropWin& operator=(const QZ_DragDropWin&) = delete;
    ~QZ_DragDropWin() override;

    // The modal drag of a control's bytes; returns when it is dropped or cancelled. A bad type
    // or a failure is traced and the drag does not start.
    void startDrag(int type, int size, const void* data) override;
    // The data object of a drag: the private format, and for MIDI the temporary file's drop.
    QZ_Platform::Result createDataObject(int type, int size, const void* data, CDataObject** out);

    // --- from the drop target, into the view manager --------------------------------------------
    void handleDragOver(int type);
    void handleDragLeave();
    void handleDrop(int type, int size, const void* data);
    // Only ".mid" files (any case) are read and handed on as MIDI data.
    void dropFile(const char* path);

    QZ_ViewMan* getViewMan() const { return viewMan; }
    QZ_Platform::Window* getWindow() const { return window; }
    CDropTarget* getDropTarget() const { return dropTarget; }
    bool isRegistered() const { return registered; }
    // The path of the last MIDI drag's temporary file ("" before one).
    const std::u16string& getMidiFilePath() const { return midiFilePath; }

private:
    // The cursor in window pixels.
    void dropPoint(float point[2]) const;

    CDropTarget* dropTarget = nullptr;
    QZ_ViewMan* viewMan = nullptr;
    QZ_Platform::Window* window = nullptr;
    bool registered = false;
    std::u16string midiFilePath;
};
