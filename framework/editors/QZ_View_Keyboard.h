// The on-screen piano keyboard of the skin (type "Keyboard"): 61 keys from note 36, laid out
// on fixed proportions of an octave (140 units wide). Each timer tick it polls the core for
// the last played note and velocity and for the held-key bitmap, and shows them; a click
// plays the key under the mouse through InternalKey and InternalVel, louder towards the
// bottom of the key, and a click on a held key releases it. Notes are not captured: a played
// note sounds until the next click. Other keyboards derive from it for the ports, slots,
// polling and playing. GUI thread only.
#pragma once

#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"

#include <cstdint>

class QZ_View_Keyboard : public QZ_ViewControl
{
public:
    enum Port
    {
        kPortKeyMeter = 0,
        kPortVelMeter = 1,
        kPortInternalKey = 2,
        kPortInternalVel = 3,
        kPortKeyPressed = 4,
    };
    enum Colour
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourValue = 2,
    };
    // Graphic slots: the three keyboard images, the top key's pressed image, then the pressed
    // images of the twelve semitones from C.
    enum Graphic
    {
        kGraphicBackground = 0,
        kGraphicValue = 1,
        kGraphicHandle = 2,
        kGraphicTopKey = 3,
        kGraphicFirstSemitone = 4,
    };
    static constexpr int kNumPorts = 5;
    static constexpr int kNumColours = 3;
    static constexpr int kNumGraphics = 16;
    static constexpr int kNumKeys = 61;
    static constexpr int kFirstNote = 36;
    static constexpr int kKeyPressedBytes = 16;
    // The menu command of the edit menu's "vertical" entry (it changes nothing).
    static constexpr int kMenuVertical = (1 << 16) | 5;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_Keyboard(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_Keyboard() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Every port answers the last note sent.
    float* getValuePointer(int port) override;
    void setParameterValue(int port, float* value) override;
    void mouseDoubleClick(const QZ_Point& point, int modifiers) override;
    // Plays the key under the point; never captures the mouse.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    // The wheel does nothing here and is not passed on.
    void mouseWheel(float /*amount*/, int /*modifiers*/) override {}
    // While visible: polls the meters and the held keys; a change redraws.
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    int buildEditMenu(const QZ_Point& point, bool standalone) override;
    void draw(QZ_Context* context) override;
    void boundsChanged() override { updateLayout(); }

    // Key counts and key sizes from the bounds.
    virtual void updateLayout();
    // Runs updateLayout when the size changed since the last layout.
    void refreshLayout();

    // The note and velocity a click at the point plays (before the held-key rule).
    virtual void keyAt(const QZ_Point& point, int* note, int* velocity);
    // Whether the core reports the note as held (last polled copy).
    bool isHeld(int note) const;
    // Sends a note with a velocity the way a click does: a note not held first releases the
    // previous one; a held note is released (velocity 0).
    void play(int note, int velocity);

    int getWhiteKeys() const { return whiteKeys; }
    int getBlackKeys() const { return blackKeys; }
    float getWhiteWidth() const { return whiteWidth; }
    float getBlackWidth() const { return blackWidth; }
    float getOctaveWidth() const { return octaveWidth; }
    float getBlackHeight() const { return blackHeight; }
    float getKeyMeter() const { return keyMeter; }
    float getVelMeter() const { return velMeter; }
    // Where a semitone's key begins within the octave.
    float semitoneStart(int semitone) const;

protected:
    // Names "<pattern %d>" with the object number; for keyboards deriving from this one.
    QZ_View_Keyboard(QZ_ViewMan* viewMan, const QZ_Rect& bounds, const char* namePattern);
    // Reads KeyMeter, VelMeter and KeyPressed from the core; true when anything changed.
    bool pollCore();
    // The upper end of each semitone's key within the octave.
    void semitoneEnds(float ends[12]) const;
    // InternalKey, then InternalVel, as the core takes a note (velocity 0 releases it).
    void sendNote(float note, float velocity);
    // The keyboard's own entries of the edit menu, after the base's.
    virtual void addKeyboardMenuItems();

    float keyMeter = 60.0f;
    float velMeter = 64.0f;
    float internalKey = 0.0f;
    float internalVel = 0.0f;
    std::uint8_t keyPressed[kKeyPressedBytes] = {};
    int numKeys = kNumKeys;
    int whiteKeys = 36;
    int blackKeys = 25;
    float whiteWidth = 20.0f;
    float octaveWidth = 140.0f;
    float blackWidth = 13.0f;
    float blackHeight = 70.0f;
    // The size the layout was made for.
    float layoutWidth = -1.0f;
    float layoutHeight = -1.0f;
};
