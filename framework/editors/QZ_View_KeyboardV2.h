// The second on-screen keyboard of the skin (type "KeyboardV2"): the key layout comes from its
// graphics. The background image is as many white keys wide as the keyboard has ("key_wp"
// measures one white key, "key_csp" one black key), the five black keys of an octave sit at
// skin-set centres, and held keys show their semitone's image, whose opacity can follow the
// played velocity. It polls and plays like the first keyboard, but captures the mouse: a drag
// glides from key to key and, in the note-off mode, the release ends the note. The key count
// stays within MIDI's notes however wide the background is. GUI thread only.
#pragma once

#include "QZ_View_Keyboard.h"

#include <cstdint>
#include <cstdio>

class QZ_View_KeyboardV2 : public QZ_View_Keyboard
{
public:
    // The black keys of an octave: C sharp, D sharp, F sharp, G sharp, A sharp.
    static constexpr int kNumBlackPositions = 5;
    static constexpr float kDefaultPositions[kNumBlackPositions] = {0.13f, 0.3f, 0.55f, 0.71f, 0.87f};
    // Whole octaves and the top C, ending at or below note 127 (the top key is note 120).
    static constexpr int kMaxKeys = 85;
    static constexpr int kNotes = 128;
    // The edit menu's "NoteOffOnMouseUp" entry.
    static constexpr int kMenuNoteOffOnMouseUp = (2 << 16) | 5;

    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_KeyboardV2(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_KeyboardV2() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // Besides the note and velocity, keeps the velocity of the note they name.
    void setParameterValue(int port, float* value) override;
    // Plays the key under the point; captures the mouse. A point on no key plays nothing.
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    // Gliding: a new key under the mouse releases the last note and plays its own.
    void mouseDrag(const QZ_Point& point) override;
    // In the note-off mode the last note ends here.
    void mouseUp(const QZ_Point& point) override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    // Key counts and sizes from the graphics (the first keyboard's proportions without them).
    void updateLayout() override;
    // The note and velocity under the point; note -1 where no key is.
    void keyAt(const QZ_Point& point, int* note, int* velocity) override;
    void writeControl(std::FILE* file) override;
    void setProperty(const char* name, int id, const char* value) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    int getNumKeys() const { return numKeys; }
    float getImageScale() const { return imageScale; }
    // Where a semitone's key begins within the octave.
    float semitoneOffset(int semitone) const;
    // The velocity last played or metered for the note, 0..1; 0 outside MIDI's notes.
    float getNoteVelocity(int note) const;
    // 1: the release sends the note-off; 0: a note sounds until the next press.
    int getControlMode() const { return controlMode; }
    float getVelocityEffectOnAlpha() const { return velocityEffectOnAlpha; }

protected:
    void addKeyboardMenuItems() override;

private:
    // The graphic sizes a layout depends on; a change of any of them lays the keys out again.
    struct ImageSizes
    {
        float whiteWidth = 0.0f;
        float whiteHeight = 0.0f;
        float blackWidth = 0.0f;
        float backgroundWidth = 0.0f;
        bool operator==(const ImageSizes&) const = default;
    };
    ImageSizes currentImageSizes();
    // True when the graphics gave a layout: the key count, scale and key widths.
    bool layoutFromGraphics(const ImageSizes& sizes);
    // Lays out again when the bounds or the graphics changed since the last layout.
    void refreshImageLayout();
    // Notes outside MIDI's range are ignored.
    void storeVelocity(float note, float value);
    float keyAlpha(int note) const;

    float velocity[kNotes] = {};
    float positions[kNumBlackPositions] = {};
    float velocityEffectOnAlpha = 0.0f;
    std::int32_t controlMode = 1;
    float imageScale = 1.0f;
    // How many white keys the background image holds.
    int imageWhiteKeys = 36;
    float offsets[12] = {};
    ImageSizes layoutImages;
};
