// The other side of a drag, for tests and tools: ForeignDataObject is data that another
// application drags onto our window (for example a file manager's file list), and
// RecordingDropTarget is another application that takes our drags (a file manager, a DAW
// track), keeping what was dropped. Both are reference counted; the creator holds the first
// reference. GUI thread only.
#pragma once

#include "QZ_PlatformDragDrop.h"

#include <map>
#include <string>
#include <vector>

namespace QZ_Platform
{
class ForeignDataObject : public RefCounted<DataObject>
{
public:
    ForeignDataObject() = default;
    // Offers the bytes in that format (global memory, content aspect).
    void add(ClipboardFormat format, std::vector<std::uint8_t> bytes);
    // Offers a file list (kClipboardFileDrop); false when the list cannot be carried.
    bool addFiles(const std::vector<std::u16string>& files);

    Result getData(const FormatDescriptor& format, StorageMedium& medium) override;
    Result getDataHere(const FormatDescriptor& format, StorageMedium& medium) override;
    Result queryGetData(const FormatDescriptor& format) override;
    Result getCanonicalFormat(const FormatDescriptor& in, FormatDescriptor& out) override;
    Result setData(const FormatDescriptor& format, StorageMedium& medium, bool release) override;
    Result enumFormats(DataDirection direction, FormatEnumerator** out) override;
    Result advise(const FormatDescriptor& format, std::uint32_t flags, Unknown* sink,
                  std::uint32_t* connection) override;
    Result unadvise(std::uint32_t connection) override;
    Result enumAdvise(Unknown** out) override;

private:
    ~ForeignDataObject() override = default;
    std::map<ClipboardFormat, std::vector<std::uint8_t>> offers_;
};

class RecordingDropTarget : public RefCounted<DropTarget>
{
public:
    // Takes drags that offer any of the formats, with a copy.
    explicit RecordingDropTarget(std::vector<ClipboardFormat> accepted);

    Result dragEnter(DataObject* data, std::uint32_t keyState, PixelPoint screenPoint, std::uint32_t& effect) override;
    Result dragOver(std::uint32_t keyState, PixelPoint screenPoint, std::uint32_t& effect) override;
    Result dragLeave() override;
    Result drop(DataObject* data, std::uint32_t keyState, PixelPoint screenPoint, std::uint32_t& effect) override;

    // "enter", "over", "leave", "drop", one per call.
    const std::vector<std::string>& calls() const { return calls_; }
    // Bytes of every accepted format the last drop delivered.
    const std::map<ClipboardFormat, std::vector<std::uint8_t>>& dropped() const { return dropped_; }
    // The files of a dropped file list, when there was one that could be read.
    const std::vector<std::u16string>& droppedFiles() const { return files_; }

private:
    ~RecordingDropTarget() override = default;
    bool offersAny(DataObject* data) const;
    std::vector<ClipboardFormat> accepted_;
    bool accepting_ = false;
    std::vector<std::string> calls_;
    std::map<ClipboardFormat, std::vector<std::uint8_t>> dropped_;
    std::vector<std::u16string> files_;
};
} // namespace QZ_Platform
