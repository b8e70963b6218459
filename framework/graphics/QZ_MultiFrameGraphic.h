// A film strip: its child graphics are the frames, kept in ascending byte order of their
// names, and a value 0..1 picks the frame to draw. A name with "_rot<degrees>" turns and
// cross-fades neighbouring frames (a knob made of few pictures turns smoothly); a name with
// "_LED" makes an LED strip whose position picks the frame while the value acts as alpha.
// The image scan makes one per folder of frames. GUI thread.
#pragma once

#include "QZ_Graphic.h"

class QZ_MultiFrameGraphic : public QZ_Graphic
{
public:
    QZ_MultiFrameGraphic(QZ_GuiObjectOwner* owner, int themeIndex);

    // Message 32 does nothing while nobody asked for the strip.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // The first frame is appended; later ones go through insertFrame.
    void addChild(QZ_Tree* node) override;
    // Also reads the rotation span ("_rot%d") and the LED flag ("_LED") from the name.
    void setName(const char* text) override;
    const char* getType() const override { return "multi"; }
    // The base load, then (every call) the first frame's size becomes the strip's.
    void load(float value) override;
    // An LED strip tells the controls (message 47) and takes the position first.
    void setFrame(float position) override;
    void drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float alphaValue,
                   QZ_Colour* overrideA, QZ_Colour* overrideB) override;

    // In byte order of names; an equal name goes right after the first of its kind.
    virtual void insertFrame(QZ_Graphic* graphic);
    virtual int getNumFrames() const { return frameCount; }
    // -1 when no frame has that name.
    virtual int getFrameIndex(const char* text) const;
    // The last frame's name past the end; "" without frames. out holds 32 bytes.
    virtual void getFrameName(int index, char* out) const;

    float getRotationSpan() const { return rotationSpan; }
    bool isLedStrip() const { return ledFlag; }
    float getLedPosition() const { return ledPosition; }

private:
    QZ_Graphic* frameAt(int index) const;

    int frameCount = 0;
    float rotationSpan = 0.0f;
    float ledPosition = 0.0f;
    bool ledFlag = false;
};
