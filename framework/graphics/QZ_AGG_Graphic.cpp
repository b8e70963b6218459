// The PNG graphic drawn through AGG: loading, gamma, scaled copies and drawing states.
#include "QZ_AGG_Graphic.h"

#include "QZ_AGG_Context.h"
#include "QZ_GraphicsMessage.h"
#include "QZ_PlatformLasting.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PngDecoder.h"
#include "QZ_STD.h"

#include <boost/thread/lock_guard.hpp>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// One decoded image of the process, shared by every graphic of that path and file name.
struct CacheEntry
{
    std::string fullPath;
    std::string fileName;
    std::unique_ptr<QZ_Platform::PixelMap> pixelMap;
    // One for each graphic that holds the map. The entry is created with 1 for its first user and
    // deleted when the count falls to 0.
    int referenceCount = 0;
    CacheEntry* next = nullptr;
};

// Lasting: an editor closed after the library's static destructors still gives its images back.
QZ_Platform::Lasting<boost::mutex> lastingCacheMutex;
boost::mutex& cacheMutex = *lastingCacheMutex;
CacheEntry* cacheHead = nullptr;
int decodeCount = 0;

// Under cacheMutex.
const QZ_Platform::PixelMap* acquire(const char* fullPath, const char* fileName, float gamma)
{
    for (CacheEntry* entry = cacheHead; entry; entry = entry->next)
        if (entry->fileName == fileName && entry->fullPath == fullPath)
        {
            // Each successful acquire owes one release; the caller shares the same pixels and must
            // not delete them.
            ++entry->referenceCount;
            return entry->pixelMap.get();
        }
    auto map = std::make_unique<QZ_Platform::PixelMap>(QZ_Platform::PixelOrder::RGBA);
    // Counted before the result is known, so a failed decode counts too.
    ++decodeCount;
    // A failure adds no entry and the unique_ptr frees the map, so the next request tries the file
    // again.
    if (QZ_PngDecoder::decodeFile(fullPath, gamma, *map) != QZ_PngDecoder::Result::ok)
        return nullptr;
    auto* entry = new CacheEntry{fullPath, fileName, std::move(map), 1, cacheHead};
    cacheHead = entry;
    return entry->pixelMap.get();
}

// Under cacheMutex.
void release(const QZ_Platform::PixelMap* map)
{
    // `link` addresses the pointer that leads to the entry, either cacheHead or the previous
    // `next`, so unlinking the first entry needs no case of its own.
    for (CacheEntry** link = &cacheHead; *link; link = &(*link)->next)
        if ((*link)->pixelMap.get() == map)
        {
            CacheEntry* entry = *link;
            // With two graphics on one file the count is 2: the first release leaves 1 and keeps
            // the pixels, the second reaches 0 and frees them.
            if (--entry->referenceCount <= 0)
            {
                *link = entry->next;
                delete entry;
            }
            return;
        }
}
} // namespace

int QZ_AGG_Graphic::getCacheEntryCount()
{
    boost::lock_guard<boost::mutex> lock(cacheMutex);
    int n = 0;
    for (CacheEntry* entry = cacheHead; entry; entry = entry->next)
        ++n;
    return n;
}

int QZ_AGG_Graphic::getDecodeCount()
{
    boost::lock_guard<boost::mutex> lock(cacheMutex);
    return decodeCount;
}

QZ_AGG_Graphic::QZ_AGG_Graphic(QZ_GuiObjectOwner* owner, const char* path, const char* pngFileName, int theme)
    : QZ_PngGraphic(owner, pngFileName, theme)
{
    if (!path)
        path = "";
    // A path of 512 characters or more is stored cut; the flag makes loadPng refuse it instead of
    // opening whatever the shortened path names.
    pathTooLong = std::strlen(path) >= sizeof fullPath;
    // strncpy writes no terminator when it cuts, so the last byte relies on the zero initialiser
    // of fullPath.
    std::strncpy(fullPath, path, sizeof fullPath - 1);
    const std::size_t length = std::strlen(fileName);
    if (length < 31)
    {
        setName(fileName);
        // Cuts the last four characters whatever they are: "knob.png" has 8, so the end moves to
        // index 4 and leaves "knob".
        if (length > 4)
            name[length - 4] = '\0';
    }
    else
    {
        char first[31] = {};
        std::memcpy(first, fileName, 30);
        setName(first);
    }
}

QZ_AGG_Graphic::~QZ_AGG_Graphic()
{
    // Inside a destructor the virtual call resolves to this class's unload(), not to an override
    // further down.
    unload();
    dropScaledCopies();
}

void QZ_AGG_Graphic::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == QZ_GraphicsMessage::kViewInitialized)
        dropScaledCopies();
    QZ_PngGraphic::receiveMessage(sender, type, value, data);
}

float QZ_AGG_Graphic::getGamma()
{
    if (!guiOwner)
        return 2.2f;
    // A higher setting gives a lower gamma. Setting 2 and unknown values share the default, which
    // also serves a graphic without an owner.
    switch (guiOwner->getGraphicsGamma())
    {
    case 0:
        return 2.6f;
    case 1:
        return 2.4f;
    case 3:
        return 2.05f;
    case 4:
        return 1.9f;
    default:
        return 2.2f;
    }
}

bool QZ_AGG_Graphic::loadLocked(float gamma)
{
    // The caller holds loadMutex, which isn't recursive, so loadPng must not call back into
    // loadNow, loadIfNeeded or unload.
    loadFailed = !loadPng(fullPath, gamma);
    return !loadFailed;
}

bool QZ_AGG_Graphic::loadNow()
{
    boost::lock_guard<boost::mutex> lock(loadMutex);
    // Checked under the lock, so a thread that waited for another's load finds the pixels. A
    // failed load leaves none and is tried again at the next call.
    if (isLoaded())
        return true;
    return loadLocked(getGamma());
}

bool QZ_AGG_Graphic::loadIfNeeded()
{
    boost::lock_guard<boost::mutex> lock(loadMutex);
    if (!loadFailed && isLoaded())
        return true;
    return loadLocked(getGamma());
}

bool QZ_AGG_Graphic::loadPng(const char*, float gamma)
{
    if (isLoaded())
        return true;
    if (pathTooLong)
    {
        QZ_STD::trace("Can't open '%s'", fullPath);
        return false;
    }
    const QZ_Platform::PixelMap* map = nullptr;
    {
        // Held over the decode too, so one file is decoded once even when two threads ask.
        boost::lock_guard<boost::mutex> lock(cacheMutex);
        map = acquire(fullPath, fileName, gamma);
    }
    if (!map)
        return false;
    setWidth(float(map->width()));
    setHeight(float(map->height()));
    bool anyTransparent = false;
    // Stops at the first pixel whose fourth byte, the alpha, isn't 255; a fully opaque image is
    // read to its end.
    for (int y = 0; y < map->height() && !anyTransparent; ++y)
    {
        const std::uint8_t* row = map->row(y);
        for (int x = 0; x < map->width(); ++x)
            if (row[std::size_t(x) * 4u + 3u] != 255)
            {
                anyTransparent = true;
                break;
            }
    }
    alpha = anyTransparent;
    if (!anyTransparent && guiOwner && guiOwner->isEditMode())
    {
        alpha = true;
        QZ_STD::trace("overriding Alpha - %s\n", fileName);
    }
    // Stored last: isLoaded() reads this pointer without a lock, so size and alpha must be set
    // before another thread can see it.
    pixelMap.store(map);
    return true;
}

void QZ_AGG_Graphic::unload()
{
    boost::lock_guard<boost::mutex> lock(loadMutex);
    // Cleared before the release that may free the map. A second unload gets null here and can't
    // give the reference back twice.
    const QZ_Platform::PixelMap* map = pixelMap.exchange(nullptr);
    if (!map)
        return;
    // Locks are taken in the order loadMutex, then cacheMutex, as when loading; the reverse order
    // elsewhere could deadlock.
    boost::lock_guard<boost::mutex> cacheLock(cacheMutex);
    release(map);
}

float QZ_AGG_Graphic::getWidth()
{
    if (!isLoaded())
        loadNow();
    if (const QZ_Platform::PixelMap* map = pixelMap.load())
        return float(map->width());
    return width;
}

float QZ_AGG_Graphic::getHeight()
{
    if (!isLoaded())
        loadNow();
    if (const QZ_Platform::PixelMap* map = pixelMap.load())
        return float(map->height());
    return height;
}

bool QZ_AGG_Graphic::reload()
{
    bool result = false;
    if (isLoaded())
    {
        // Needed first, because loadPng returns at once while pixels are held. It locks loadMutex
        // itself, so the lock below starts only afterwards.
        unload();
        {
            boost::lock_guard<boost::mutex> lock(loadMutex);
            result = loadLocked(getGamma());
        }
        // Sent with loadMutex free, so a receiver that asks for the size or draws can load without
        // deadlock.
        sendMessage(QZ_GuiKind::kViewControl, QZ_GraphicsMessage::kGraphicChanged, 0, this);
    }
    // Runs even when this graphic succeeded; placed straight into the `||` it would be skipped
    // then.
    const bool chain = QZ_PngGraphic::reload();
    return result || chain;
}

void QZ_AGG_Graphic::drawState(QZ_Context* context, const QZ_Rect& rect, float, float angle, float alphaValue,
                               QZ_Colour*, QZ_Colour*)
{
    if (!isLoaded())
        loadNow();
    if (auto* agg = dynamic_cast<QZ_AGG_Context*>(context))
        agg->drawGraphicRotated(this, rect, angle, alphaValue);
}

void QZ_AGG_Graphic::draw(QZ_Context* context, const QZ_Rect& rect, float)
{
    if (!context)
        return;
    if (!isLoaded())
        loadNow();
    auto* agg = dynamic_cast<QZ_AGG_Context*>(context);
    // Width in device pixels: scale 2 and a 50 wide rect give 100, which draws a 100 wide image
    // directly.
    const float deviceWidth = context->getScale() * rect.w;
    if (agg && deviceWidth == getWidth())
    {
        agg->drawGraphicScaled(this, rect);
        return;
    }
    if (QZ_AGG_Context* copy = getScaledCopy(deviceWidth))
    {
        QZ_Rect target = rect;
        copy->drawInto(context, &target, 0);
        return;
    }
    // Without a copy, the image is scaled afresh at each draw.
    if (agg)
        agg->drawGraphicScaled(this, rect);
}

QZ_AGG_Context* QZ_AGG_Graphic::getScaledCopy(float copyWidth)
{
    const double w = std::ceil(double(copyWidth));
    // Written as a negated range so that NaN, which fails both comparisons, is refused before the
    // conversion to int.
    if (!(w >= 1.0 && w <= double(QZ_Platform::PixelMap::kMaxSide)) || !isLoaded())
        return nullptr;
    // Slots fill from the front and are emptied together, so the first null ends the search and is
    // the place for a new copy.
    int slot = 0;
    for (; slot < kMaxScaledCopies && scaledCopies[slot]; ++slot)
        if (scaledCopies[slot]->getWidth() == int(w))
            return scaledCopies[slot];
    if (slot == kMaxScaledCopies)
        return nullptr;
    // Keeps the proportions: a 200 x 100 image at width 50 gives height 25. A zero width yields
    // infinity or NaN, which the range check refuses.
    const double h = std::ceil(double(getHeight()) * w / double(getWidth()));
    if (!(h >= 1.0 && h <= double(QZ_Platform::PixelMap::kMaxSide)))
        return nullptr;
    const QZ_Rect area{0.0f, 0.0f, float(w), float(h)};
    QZ_Context* made = guiOwner ? guiOwner->createOffScreenContext(area) : new QZ_AGG_Context(int(w), int(h));
    auto* copy = dynamic_cast<QZ_AGG_Context*>(made);
    // The owner may supply another kind of context or null; either way no slot is used.
    if (!copy)
    {
        delete made;
        return nullptr;
    }
    scaledCopies[slot] = copy;
    copy->drawGraphicScaled(this, area);
    return copy;
}

void QZ_AGG_Graphic::dropScaledCopies()
{
    for (QZ_AGG_Context*& copy : scaledCopies)
    {
        // Contexts handed out by getScaledCopy() are invalid from here on.
        delete copy;
        copy = nullptr;
    }
}

int QZ_AGG_Graphic::getNumScaledCopies() const
{
    int n = 0;
    while (n < kMaxScaledCopies && scaledCopies[n])
        ++n;
    return n;
}
