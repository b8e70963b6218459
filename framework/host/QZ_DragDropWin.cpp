/*
 * Carries presets, MIDI files and text through the platform's drag and drop, in both directions.
 * For an outgoing drag, startDrag wraps the bytes in a data object under a private clipboard
 * format, adds a temporary file for MIDI, and runs the platform's drag loop, with the drop source
 * deciding when it ends. For an incoming drag, the drop target accepts or refuses on entry, keeps
 * a reference to the offered object while the drag is over the window, and passes movement,
 * leaving and data to the handler. The handler turns the cursor position into a window point and
 * calls the view manager. The objects are reference counted and the drop target may outlive its
 * handler, so the handler detaches itself before releasing it.
 */
#include "QZ_DragDropWin.h"

#include "QZ_Assert.h"
#include "QZ_Guarded.h"
#include "QZ_PlatformFileDrop.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"
#include "QZ_PlatformWindow.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_WindowsWindow.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace QZ_Platform;

namespace
{
// Indexed by drag type, so the order has to follow the enumeration. Both ends of a drag find each
// other by these names: a changed name no longer matches a program that registers the old one.
constexpr const char* kFormatNames[Num_QZ_DragDropTypes] = {
    "ZAVO_CLIPBOARD_UNKNOWN",
    "ZAVO_CLIPBOARD_PresetFile",
    "ZAVO_CLIPBOARD_MidiFile",
    "ZAVO_CLIPBOARD_Text",
};

// Filled by registerClipboardFormats. getClipboardFormat registers again when it finds an entry
// without a format.
ClipboardFormat registeredFormats[Num_QZ_DragDropTypes] = {};

// The formats exist from load on, before any window.
const bool formatsRegisteredAtLoad = (registerClipboardFormats(), true);

FormatDescriptor fileDropFormat()
{
    // Aspect, index and storage keep the descriptor's defaults. createDataObject leaves the same
    // fields alone for its file entry, so the two match in CDataObject::find.
    FormatDescriptor format;
    format.format = kClipboardFileDrop;
    return format;
}

bool offers(DataObject* data, const FormatDescriptor& format)
{
    return data && data->queryGetData(format) == kResultOk;
}

bool endsWithMid(const char* path)
{
    const std::size_t n = std::strlen(path);
    if (n < 4)
        return false;
    const char* tail = path + n - 4;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so ".MID" matches too.
    // "song.midi" does not: its last four characters are "midi", without the dot.
    return tail[0] == '.' && (tail[1] | 0x20) == 'm' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'd';
}
} // namespace

void registerClipboardFormats()
{
    (void)formatsRegisteredAtLoad;
    for (int type = 0; type < Num_QZ_DragDropTypes; ++type)
        registeredFormats[type] = registerClipboardFormat(kFormatNames[type]);
}

// --- format enumerator ----------------------------------------------------------------------------------

CEnumFormatEtc::CEnumFormatEtc(const FormatDescriptor* records, std::uint32_t count, std::uint32_t start)
    : formats(records, records + count), position(start)
{
}

Result CEnumFormatEtc::next(std::uint32_t count, FormatDescriptor* out, std::uint32_t* fetched)
{
    if (count == 0 || !out)
        return kErrorInvalidArgument;
    std::uint32_t copied = 0;
    // May deliver fewer than asked. Example: with 3 formats, position 2 and count 2, one is
    // copied, fetched becomes 1 and the answer is kResultFalse. Entries of out beyond that are not
    // written.
    while (copied < count && position < formats.size())
        out[copied++] = formats[position++];
    if (fetched)
        *fetched = copied;
    return copied == count ? kResultOk : kResultFalse;
}

Result CEnumFormatEtc::skip(std::uint32_t count)
{
    // Added in 64 bits so that a huge count cannot wrap around. Example: position 1 plus 5 in a
    // list of 3 gives 6, so the position stops at 3 and the answer is kResultFalse.
    const std::uint64_t target = std::uint64_t(position) + count;
    position = target > formats.size() ? std::uint32_t(formats.size()) : std::uint32_t(target);
    return target <= formats.size() ? kResultOk : kResultFalse;
}

Result CEnumFormatEtc::reset()
{
    position = 0;
    return kResultOk;
}

Result CEnumFormatEtc::clone(FormatEnumerator** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = nullptr;
    if (formats.empty())
        return kErrorInvalidArgument;
    // The copy has its own list and goes on from the current position, not from the start.
    auto* copy = new (std::nothrow) CEnumFormatEtc(formats.data(), std::uint32_t(formats.size()), position);
    if (!copy)
        return kErrorOutOfMemory;
    *out = copy;
    return kResultOk;
}

Result CreateEnumFormatEtc(std::uint32_t count, const FormatDescriptor* formats, FormatEnumerator** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = nullptr;
    if (count == 0 || !formats)
        return kErrorInvalidArgument;
    // The enumerator copies the records, so the caller's array need not outlive this call.
    auto* enumerator = new (std::nothrow) CEnumFormatEtc(formats, count);
    if (!enumerator)
        return kErrorOutOfMemory;
    *out = enumerator;
    return kResultOk;
}

// --- data object ---------------------------------------------------------------------------------------------

CDataObject::CDataObject(const FormatDescriptor* records, const StorageMedium* stored, int count)
{
    // Both lists grow together: formats[i] describes media[i], which lets one index from find
    // serve both.
    for (int i = 0; i < count; ++i)
    {
        formats.push_back(records[i]);
        media.push_back(stored[i]);
    }
}

int CDataObject::find(const FormatDescriptor& format) const
{
    // Storage is a bit mask, and one common bit is enough; format and aspect must be equal. The
    // descriptor's index is not compared. The first match wins.
    for (std::size_t i = 0; i < formats.size(); ++i)
        if ((formats[i].storage & format.storage) != 0 && formats[i].format == format.format &&
            formats[i].aspect == format.aspect)
            return int(i);
    return -1;
}

Result CDataObject::getData(const FormatDescriptor& format, StorageMedium& medium)
{
    const int index = find(format);
    // The storage is checked again because find looks at the descriptor, while the medium states
    // its own storage.
    if (index < 0 || media[std::size_t(index)].storage != kStorageGlobalMemory)
        return kErrorBadFormat;
    medium.storage = kStorageGlobalMemory;
    medium.bytes = media[std::size_t(index)].bytes;
    return kResultOk;
}

Result CDataObject::getDataHere(const FormatDescriptor&, StorageMedium&)
{
    return kErrorBadFormat;
}

Result CDataObject::queryGetData(const FormatDescriptor& format)
{
    return find(format) >= 0 ? kResultOk : kErrorBadFormat;
}

Result CDataObject::getCanonicalFormat(const FormatDescriptor& in, FormatDescriptor& out)
{
    out = in;
    return kErrorNotImplemented;
}

Result CDataObject::setData(const FormatDescriptor&, StorageMedium&, bool)
{
    return kErrorNotImplemented;
}

Result CDataObject::enumFormats(DataDirection direction, FormatEnumerator** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = nullptr;
    // Only reading is offered, in line with setData, which takes nothing. An object without
    // formats gets kErrorInvalidArgument from CreateEnumFormatEtc.
    if (direction != DataDirection::Get)
        return kErrorNotImplemented;
    return CreateEnumFormatEtc(std::uint32_t(formats.size()), formats.data(), out);
}

Result CDataObject::advise(const FormatDescriptor&, std::uint32_t, Unknown*, std::uint32_t*)
{
    return kErrorAdviseNotSupported;
}

Result CDataObject::unadvise(std::uint32_t)
{
    return kErrorAdviseNotSupported;
}

Result CDataObject::enumAdvise(Unknown** out)
{
    if (out)
        *out = nullptr;
    return kErrorAdviseNotSupported;
}

Result CreateDataObject(const FormatDescriptor* formats, const StorageMedium* media, int count, CDataObject** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = nullptr;
    // An empty object is allowed: with count 0 both arrays may be null.
    if (count < 0 || (count > 0 && (!formats || !media)))
        return kErrorInvalidArgument;
    // Not the nothrow form, because the lists filled in the constructor can run out of memory as
    // well. Either case becomes a result code, and out stays null.
    try
    {
        *out = new CDataObject(formats, media, count);
        return kResultOk;
    }
    catch (const std::bad_alloc&)
    {
        return kErrorOutOfMemory;
    }
}

// --- drop source -----------------------------------------------------------------------------------------------

Result CDropSource::queryContinueDrag(bool escapePressed, std::uint32_t keyState)
{
    // Tested before the button, so Escape wins when both happen at once.
    if (escapePressed)
        return kResultDragCancel;
    // Letting go of the primary button is what drops; as long as it is held the drag goes on.
    if ((keyState & kDragKeyPrimaryButton) == 0)
        return kResultDragDrop;
    return kResultOk;
}

Result CDropSource::giveFeedback(std::uint32_t)
{
    // Leaves the cursor to the platform, which shows its standard one for the effect.
    return kResultDefaultCursors;
}

Result CreateDropSource(CDropSource** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = new (std::nothrow) CDropSource;
    return *out ? kResultOk : kErrorOutOfMemory;
}

// --- drop target --------------------------------------------------------------------------------------------------

CDropTarget::CDropTarget(QZ_DragDropWin* owner) : handler(owner)
{
}

CDropTarget::~CDropTarget()
{
    forgetData();
}

void CDropTarget::detach()
{
    // The platform may still hold a reference and call in after the handler is gone. With a null
    // handler and accepting off, such calls answer with no effect and touch nothing of the
    // handler.
    handler = nullptr;
    accepting = false;
    forgetData();
}

void CDropTarget::forgetData()
{
    // Gives back the reference taken in dragEnter. Harmless to call twice, since the pointer is
    // cleared.
    if (data)
        data->release();
    data = nullptr;
}

int CDropTarget::offeredType(DataObject* offered)
{
    if (!offered)
        return 0;
    // A file list counts as MIDI whatever files it holds, because the names are looked at only
    // after the drop, in dropFile. It is asked first, so it also decides for an object that offers
    // private formats too.
    if (offers(offered, fileDropFormat()))
        return QZ_DragDropType_MidiFile;
    for (int type = QZ_DragDropType_Text; type >= QZ_DragDropType_PresetFile; --type)
        if (offers(offered, QZ_DragDropWin::makeFormatEtc(type)))
            return type;
    return 0;
}

std::uint32_t CDropTarget::dropEffect(std::uint32_t keyState, std::uint32_t allowed)
{
    // A key counts only if the source allows its effect; without one, move is preferred to copy.
    // Example: startDrag allows copy alone, so its drags give copy even with Shift held.
    if ((keyState & kDragKeyControl) && (allowed & kDropEffectCopy))
        return kDropEffectCopy;
    if ((keyState & kDragKeyShift) && (allowed & kDropEffectMove))
        return kDropEffectMove;
    if (allowed & kDropEffectMove)
        return kDropEffectMove;
    if (allowed & kDropEffectCopy)
        return kDropEffectCopy;
    return kDropEffectNone;
}

Result CDropTarget::dragEnter(DataObject* offered, std::uint32_t keyState, PixelPoint, std::uint32_t& effect)
{
    // Drops a reference left by an earlier drag, so that storing the new object does not leak it.
    forgetData();
    accepting = false;
    if (handler && offered)
    {
        accepting = offers(offered, fileDropFormat());
        // Starts after the unknown type, so an object that offers only that one is refused.
        for (int type = QZ_DragDropType_PresetFile; type < Num_QZ_DragDropTypes && !accepting; ++type)
            accepting = offers(offered, QZ_DragDropWin::makeFormatEtc(type));
    }
    if (!accepting)
    {
        effect = kDropEffectNone;
        return kResultOk;
    }
    // The object is used again in dragOver, after this call has returned, so it needs a reference
    // of its own. forgetData releases it on leave, drop or detach.
    offered->addRef();
    data = offered;
    // The effect goes both ways: it comes in as the effects the source allows and goes out as the
    // one chosen.
    effect = dropEffect(keyState, effect);
    if (handler->getWindow())
        handler->getWindow()->focus();
    return kResultOk;
}

Result CDropTarget::dragOver(std::uint32_t keyState, PixelPoint, std::uint32_t& effect)
{
    if (!accepting || !handler)
    {
        effect = kDropEffectNone;
        return kResultOk;
    }
    const int type = offeredType(data);
    QZ_STD::trace("m_pDataObject %X, type %d dndHandler %d", unsigned(reinterpret_cast<std::uintptr_t>(data)), type,
                  handler ? 1 : 0);
    // The view manager is told on each move, even if the type has not changed, because the point
    // under the cursor may have.
    handler->handleDragOver(type);
    QZ_STD::trace("DONE with handleDragOver");
    effect = dropEffect(keyState, effect);
    return kResultOk;
}

Result CDropTarget::dragLeave()
{
    // Released before the handler is told, so nothing of the drag is held here during that call.
    forgetData();
    accepting = false;
    if (handler)
        handler->handleDragLeave();
    return kResultOk;
}

Result CDropTarget::drop(DataObject* offered, std::uint32_t keyState, PixelPoint, std::uint32_t& effect)
{
    // A refused drop still ends the drag, so the kept reference is given back here as well.
    if (!accepting || !handler || !offered)
    {
        forgetData();
        accepting = false;
        effect = kDropEffectNone;
        return kResultOk;
    }
    // The handler may go while a drop is delivered (a control closing the editor).
    offered->addRef();
    bool deliveredMidi = false;
    // Delivers each private format the object offers, so one drop can call the handler several
    // times. The handler is tested on each round because detach may have cleared it during the one
    // before.
    for (int type = QZ_DragDropType_PresetFile; type < Num_QZ_DragDropTypes && handler; ++type)
    {
        StorageMedium medium;
        if (offered->getData(QZ_DragDropWin::makeFormatEtc(type), medium) != kResultOk)
            continue;
        handler->handleDrop(type, int(medium.bytes.size()), medium.bytes.data());
        if (type == QZ_DragDropType_MidiFile)
            deliveredMidi = true;
        releaseMedium(medium);
    }
    // Our own MIDI drag also offers its temporary file: the data came once already.
    StorageMedium files;
    // For files from other programs. The handler is tested again, as the loop above may have ended
    // because it went.
    if (handler && !deliveredMidi && offered->getData(fileDropFormat(), files) == kResultOk)
    {
        FileDrop list;
        parseFileDrop(files.bytes.data(), files.bytes.size(), list);
        if (!list.files.empty())
        {
            // Only the first file of the list is used; dropFile then decides by its extension.
            const std::string path = utf16ToUtf8(list.files.front().c_str());
            handler->dropFile(path.c_str());
        }
        else
            QZ_STD::trace("dropped file list could not be read");
        releaseMedium(files);
    }
    offered->release();
    effect = dropEffect(keyState, effect);
    forgetData();
    accepting = false;
    return kResultOk;
}

// --- the handler ----------------------------------------------------------------------------------------------------

ClipboardFormat QZ_DragDropWin::getClipboardFormat(int type)
{
    QZ_ASSERT_MSG(type >= QZ_DragDropType_Unknown, "type >= QZ_DragDropType_Unknown");
    QZ_ASSERT_MSG(type < Num_QZ_DragDropTypes, "type < Num_QZ_DragDropTypes");
    // Tries the registration once more if this type has no format yet; if that fails too, the
    // caller gets the empty entry.
    if (registeredFormats[type] == kClipboardNoFormat)
        registerClipboardFormats();
    return registeredFormats[type];
}

FormatDescriptor QZ_DragDropWin::makeFormatEtc(int type)
{
    FormatDescriptor format;
    format.format = getClipboardFormat(type);
    format.aspect = kAspectContent;
    format.index = -1;
    format.storage = kStorageGlobalMemory;
    return format;
}

QZ_DragDropWin::QZ_DragDropWin(QZ_ViewMan* newViewMan, Window* newWindow) : viewMan(newViewMan), window(newWindow)
{
    // Made before the window check, so the destructor can detach and release it without testing
    // for null.
    dropTarget = new CDropTarget(this);
    if (!window)
        return;
    const Result result = registerDropTarget(*window, dropTarget);
    // Kept so that the destructor revokes only a registration that succeeded.
    registered = result == kResultOk;
    if (!registered)
        QZ_STD::trace("RegisterDragDrop failed %X", unsigned(result));
}

QZ_DragDropWin::~QZ_DragDropWin()
{
    // The order matters: first the window stops sending drags, then the target forgets this
    // handler, and last our reference goes. If someone else still holds the target, it lives on
    // without a handler.
    if (registered && window)
        revokeDropTarget(*window);
    dropTarget->detach();
    dropTarget->release();
}

void QZ_DragDropWin::startDrag(int type, int size, const void* data)
{
    // Declared outside the guarded block so that the releases at the end also run after one of its
    // early returns.
    CDropSource* source = nullptr;
    CDataObject* object = nullptr;
    QZ_STD::guarded("QZ_DragDropWin::startDrag", [&] {
        if (type < QZ_DragDropType_Unknown || type >= Num_QZ_DragDropTypes || size < 0 || (!data && size > 0))
        {
            QZ_STD::trace("Error! drag of type %d with %d bytes refused", type, size);
            return;
        }
        if (CreateDropSource(&source) != kResultOk || createDataObject(type, size, data, &object) != kResultOk)
        {
            QZ_STD::trace("Error! drag of type %d could not start", type);
        }
        else
        {
            std::uint32_t effect = kDropEffectNone;
            // Returns when the drag is over. Only copying is allowed, and the effect that comes
            // back is not used.
            doDragDrop(object, source, kDropEffectCopy, effect);
        }
    });
    if (object)
        object->release();
    if (source)
        source->release();
}

Result QZ_DragDropWin::createDataObject(int type, int size, const void* data, CDataObject** out)
{
    if (!out)
        return kErrorInvalidArgument;
    *out = nullptr;
    if (size < 0 || (!data && size > 0))
        return kErrorInvalidArgument;
    FormatDescriptor formats[2];
    StorageMedium media[2];
    int count = 1;
    formats[0] = makeFormatEtc(type);
    media[0].storage = kStorageGlobalMemory;
    // One zero byte follows the data, so dragged text ends with a terminator. Example: 3 bytes of
    // text make a block of 4.
    media[0].bytes.assign(std::size_t(size) + 1, 0);
    if (size > 0)
        std::memcpy(media[0].bytes.data(), data, std::size_t(size));

    if (type == QZ_DragDropType_MidiFile)
    {
        char16_t folder[512] = {};
        char16_t path[1024] = {};
        // Whatever fails in this chain costs just the file entry: count stays 1 and the drag still
        // offers the private format. It goes on only if the folder was found, the file written and
        // its path short enough for a file drop.
        if (getPrivateTempFolder(folder, 512) != 0)
            QZ_STD::trace("WARNING! no temporary folder for the MIDI file of a drag");
        else if (const int error = replaceFileContents(folder, kMidiFileName, data, std::size_t(size), path, 1024))
            QZ_STD::trace("Error! %s could not be written (%d)", "zavo_midi.mid", error);
        else if (std::char_traits<char16_t>::length(path) > kMaxDropPath)
            QZ_STD::trace("WARNING! temporary MIDI path too long for a file drop");
        else
        {
            midiFilePath = path;
            std::vector<std::uint8_t> record;
            if (buildFileDrop({midiFilePath}, record))
            {
                formats[1].format = kClipboardFileDrop;
                media[1].storage = kStorageGlobalMemory;
                media[1].bytes = std::move(record);
                // Set last, when the second descriptor and medium are both complete.
                count = 2;
            }
        }
    }
    return CreateDataObject(formats, media, count, out);
}

void QZ_DragDropWin::dropPoint(float point[2]) const
{
    int x = 0;
    int y = 0;
    getCursorPosition(&x, &y);
    const PixelPoint origin = window ? window->screenOrigin() : PixelPoint{};
    // Screen position minus window origin. Example: a cursor at 500, 300 over a window at 420, 260
    // gives the point 80, 40.
    point[0] = float(x - origin.x);
    point[1] = float(y - origin.y);
}

void QZ_DragDropWin::handleDragOver(int type)
{
    QZ_STD::trace("handleDragOver( %d )", type);
    if (!viewMan)
        return;
    float point[2];
    dropPoint(point);
    viewMan->handleDragOver(point, getModifierKeys(), type);
}

void QZ_DragDropWin::handleDragLeave()
{
    if (!viewMan)
        return;
    // Leaving is reported as a drag over a point outside the window with type -1, so the view
    // manager needs no separate call for it.
    float point[2] = {-1.0f, -1.0f};
    viewMan->handleDragOver(point, getModifierKeys(), -1);
}

void QZ_DragDropWin::handleDrop(int type, int size, const void* data)
{
    QZ_STD::trace("handleDrop( %d )", type);
    if (!viewMan)
        return;
    float point[2];
    dropPoint(point);
    viewMan->handleDrop(point, getModifierKeys(), type, size, data);
    // Read again because the cursor may have moved while the drop was handled. The mouse-up then
    // follows at the new point.
    dropPoint(point);
    viewMan->handleMouseUp(point);
}

void QZ_DragDropWin::dropFile(const char* path)
{
    if (!path)
        return;
    QZ_STD::trace("GOT FILE %s", path);
    if (!endsWithMid(path))
        return;
    // One UTF-16 unit per UTF-8 byte is always enough: sequences of one to three bytes become one
    // unit, four bytes become two. The extra unit holds the terminator.
    std::u16string wide(std::strlen(path) + 1, u'\0');
    if (!utf8ToUtf16(path, wide.data(), int(wide.size())))
        return;
    std::FILE* file = openStream(wide.c_str(), "rb");
    if (!file)
    {
        QZ_STD::trace("Error! %s could not be opened", path);
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    bool tooLarge = false;
    for (;;)
    {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            break;
        // Checked before the chunk is added, so the buffer never grows past the limit, however
        // large the file is.
        if (std::int64_t(bytes.size() + n) > kMaxDroppedMidiFile)
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
    if (tooLarge)
    {
        QZ_STD::trace("Error! %s is larger than %d MiB, not read", path, int(kMaxDroppedMidiFile >> 20));
        return;
    }
    // A zero follows the file's bytes but is not counted: the size handed on is the length of the
    // file itself.
    bytes.push_back(0);
    handleDrop(QZ_DragDropType_MidiFile, int(bytes.size() - 1), bytes.data());
}
