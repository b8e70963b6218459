// The editor's image graphic: one PNG file of the skin's image folders, decoded into a 32-bit
// pixel map (straight alpha, R G B A) and drawn by the AGG context. Decoded images are shared
// through a process-wide cache keyed by full path and file name, with reference counts, so
// editors that use the same file decode it once. Each graphic also keeps up to 16 pre-scaled
// copies of itself for the widths controls draw it at.
//
// Pixels load lazily: at the first draw or size query, or in an image-loader pass once a
// control asked for the image with load(). Loads may come from two threads; a lock around the
// cache and one around each graphic's load make a file decode once and never show half
// loaded. Drawing, scaled copies and reloads stay on the GUI thread. The graphic owns its
// scaled copies; the cache owns the pixel maps.
#pragma once

#include "QZ_PngGraphic.h"

#include <atomic>
#include <boost/thread/mutex.hpp>

class QZ_AGG_Context;

namespace QZ_Platform
{
class PixelMap;
}

class QZ_AGG_Graphic : public QZ_PngGraphic
{
public:
    static constexpr int kFullPathSize = 512;
    static constexpr int kMaxScaledCopies = 16;

    // Named after the file: less its extension when shorter than 31 characters, else its
    // first 30 characters.
    QZ_AGG_Graphic(QZ_GuiObjectOwner* owner, const char* fullPath, const char* fileName, int themeIndex);
    ~QZ_AGG_Graphic() override;

    // Message 63 (the view was initialised) drops the scaled copies.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // The image's size (loading it when needed); the stored size while it has no pixels.
    float getWidth() override;
    float getHeight() override;
    // A loaded graphic decodes again with the current gamma and tells the controls
    // (message 47); then the chain goes on. True when any graphic of the chain has pixels
    // after reloading.
    bool reload() override;
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;
    // At the image's own width: scaled directly; otherwise through a scaled copy when one
    // can be had.
    void draw(QZ_Context* context, const QZ_Rect& rect, float value) override;

    // All three answer true when the graphic holds pixels afterwards.
    bool isLoaded() const override { return pixelMap.load() != nullptr; }
    bool loadIfNeeded() override;
    bool loadNow() override;
    // Gives the pixel map back to the cache.
    virtual void unload();
    // The screen gamma of the view's "Graphics Gamma" setting.
    virtual float getGamma();
    // Takes the image from the cache or decodes it; the graphic's own path is used, not
    // `path`. True when pixels are held.
    virtual bool loadPng(const char* path, float gamma);

    // The copy for a width (ceil), made on first use; null when all 16 are taken by other
    // widths or the width is not drawable.
    QZ_AGG_Context* getScaledCopy(float width);
    void dropScaledCopies();
    int getNumScaledCopies() const;

    const QZ_Platform::PixelMap* getPixelMap() const { return pixelMap.load(); }
    const char* getFullPath() const { return fullPath; }
    bool hasLoadFailed() const { return loadFailed; }

    // --- the process-wide cache (tests and diagnostics) ---------------------------------------------
    static int getCacheEntryCount();
    // Decodes done since the process started.
    static int getDecodeCount();

private:
    bool loadLocked(float gamma);

    std::atomic<const QZ_Platform::PixelMap*> pixelMap{nullptr};
    char fullPath[kFullPathSize] = {};
    bool pathTooLong = false;
    bool loadFailed = false;
    QZ_AGG_Context* scaledCopies[kMaxScaledCopies] = {};
    boost::mutex loadMutex;
};
