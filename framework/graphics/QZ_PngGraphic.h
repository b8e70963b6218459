// A graphic made from one image file of the skin's image folders. It keeps the file name and
// takes part in the image loader's passes (message 99); loading and drawing come from the
// image kind that decodes the file (QZ_AGG_Graphic). Image graphics write no skin lines.
// GUI thread, except the loads that a loading pass triggers.
#pragma once

#include "QZ_Graphic.h"

class QZ_PngGraphic : public QZ_Graphic
{
public:
    static constexpr int kFileNameSize = 256;
    // Loads started by one loading pass, over all receivers.
    static constexpr int kLoadsPerPass = 10;

    // The file name must be shorter than 255 characters (the assertion throws otherwise);
    // the image scan skips longer names before it gets here.
    QZ_PngGraphic(QZ_GuiObjectOwner* owner, const char* fileName, int themeIndex);

    // Message 32 does nothing while nobody asked for the image; message 99 (data: the pass's
    // shared counter) loads a requested, unloaded image while the counter is below 10.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const char* getType() const override { return "png"; }
    void writeGraphic(std::FILE*) override {}

    virtual int getNumFrames() const { return frameCount; }
    virtual const char* getFileName() const { return fileName; }
    // This graphic or a later sibling with exactly that file name (children are not searched).
    virtual QZ_PngGraphic* findByFileName(const char* text);
    virtual bool isLoaded() const = 0;
    virtual bool loadIfNeeded() = 0;
    virtual bool loadNow() = 0;

protected:
    int frameCount = 1;
    char fileName[kFileNameSize] = {};
};
