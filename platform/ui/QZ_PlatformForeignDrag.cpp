// The other side of a drag, for tests and tools.
#include "QZ_PlatformForeignDrag.h"

#include "QZ_PlatformFileDrop.h"

namespace QZ_Platform
{
namespace
{
// Plays either end of a drag: a data object offering fixed bytes per format, and a drop target
// that logs its calls and keeps what it received. The data object hands out bytes only after
// queryGetData has agreed to the request. The target decides in dragEnter whether it wants
// anything offered; dragOver and drop rely on that through accepting_, so a drop without an
// accepted enter takes nothing.
bool isPlainContent(const FormatDescriptor& format)
{
    return format.aspect == kAspectContent && (format.storage & kStorageGlobalMemory) != 0;
}
} // namespace

void ForeignDataObject::add(ClipboardFormat format, std::vector<std::uint8_t> bytes)
{
    offers_[format] = std::move(bytes);
}

bool ForeignDataObject::addFiles(const std::vector<std::u16string>& files)
{
    std::vector<std::uint8_t> record;
    if (!buildFileDrop(files, record))
        return false;
    add(kClipboardFileDrop, std::move(record));
    return true;
}

Result ForeignDataObject::getData(const FormatDescriptor& format, StorageMedium& medium)
{
    // This check also protects the lookup below: operator[] on an unknown format would insert an
    // empty offer, and later queries would then accept it.
    if (queryGetData(format) != kResultOk)
        return kErrorBadFormat;
    medium.storage = kStorageGlobalMemory;
    medium.bytes = offers_[format.format];
    return kResultOk;
}

Result ForeignDataObject::getDataHere(const FormatDescriptor&, StorageMedium&)
{
    return kErrorBadFormat;
}

Result ForeignDataObject::queryGetData(const FormatDescriptor& format)
{
    return isPlainContent(format) && offers_.count(format.format) ? kResultOk : kErrorBadFormat;
}

Result ForeignDataObject::getCanonicalFormat(const FormatDescriptor&, FormatDescriptor&)
{
    return kErrorNotImplemented;
}

Result ForeignDataObject::setData(const FormatDescriptor&, StorageMedium&, bool)
{
    return kErrorNotImplemented;
}

Result ForeignDataObject::enumFormats(DataDirection, FormatEnumerator** out)
{
    // Cleared even though the call fails, so the caller does not go on with a stale pointer.
    if (out)
        *out = nullptr;
    return kErrorNotImplemented;
}

Result ForeignDataObject::advise(const FormatDescriptor&, std::uint32_t, Unknown*, std::uint32_t*)
{
    return kErrorAdviseNotSupported;
}

Result ForeignDataObject::unadvise(std::uint32_t)
{
    return kErrorAdviseNotSupported;
}

Result ForeignDataObject::enumAdvise(Unknown** out)
{
    if (out)
        *out = nullptr;
    return kErrorAdviseNotSupported;
}

RecordingDropTarget::RecordingDropTarget(std::vector<ClipboardFormat> accepted) : accepted_(std::move(accepted))
{
}

bool RecordingDropTarget::offersAny(DataObject* data) const
{
    if (!data)
        return false;
    for (ClipboardFormat format : accepted_)
    {
        // The defaults ask for content in global memory, so only the format needs setting.
        FormatDescriptor descriptor;
        descriptor.format = format;
        if (data->queryGetData(descriptor) == kResultOk)
            return true;
    }
    return false;
}

Result RecordingDropTarget::dragEnter(DataObject* data, std::uint32_t, PixelPoint, std::uint32_t& effect)
{
    calls_.push_back("enter");
    accepting_ = offersAny(data);
    // effect arrives as what the source allows: 3 (copy and move) becomes 1, while a source
    // allowing only move (2) gets 0.
    effect = accepting_ ? (effect & kDropEffectCopy) : kDropEffectNone;
    return kResultOk;
}

Result RecordingDropTarget::dragOver(std::uint32_t, PixelPoint, std::uint32_t& effect)
{
    calls_.push_back("over");
    effect = accepting_ ? (effect & kDropEffectCopy) : kDropEffectNone;
    return kResultOk;
}

Result RecordingDropTarget::dragLeave()
{
    calls_.push_back("leave");
    accepting_ = false;
    return kResultOk;
}

Result RecordingDropTarget::drop(DataObject* data, std::uint32_t, PixelPoint, std::uint32_t& effect)
{
    calls_.push_back("drop");
    // Emptied before the check, so a refused drop does not leave the results of an earlier one.
    dropped_.clear();
    files_.clear();
    if (!accepting_ || !data)
    {
        effect = kDropEffectNone;
        return kResultOk;
    }
    for (ClipboardFormat format : accepted_)
    {
        FormatDescriptor descriptor;
        descriptor.format = format;
        StorageMedium medium;
        // A format that was not delivered is skipped; the others are still taken.
        if (data->getData(descriptor, medium) != kResultOk)
            continue;
        if (format == kClipboardFileDrop)
        {
            // files_ is filled only from a record that parses completely, though the raw bytes are
            // kept either way. Parsing has to come before the bytes are moved away below.
            FileDrop list;
            if (parseFileDrop(medium.bytes.data(), medium.bytes.size(), list))
                files_ = list.files;
        }
        dropped_[format] = std::move(medium.bytes);
        releaseMedium(medium);
    }
    effect &= kDropEffectCopy;
    accepting_ = false;
    return kResultOk;
}
} // namespace QZ_Platform
