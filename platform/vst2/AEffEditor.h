// The editor role of a VST 2 plug-in: the effect's dispatcher hands the host's editor calls
// (rectangle, open in a parent window, close, idle, keys, wheel, knob mode) to the editor the
// effect holds. The base answers as an editor that shows nothing. Host GUI thread.
#pragma once

#include "QZ_Vst2.h"

class AudioEffect;

class AEffEditor
{
public:
    // Does not register itself with the effect; subclasses call AudioEffect::setEditor.
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }
    // The editor's rectangle, owned by the editor; false when there is none.
    virtual bool getRect(ERect** rect)
    {
        if (rect)
            *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow)
    {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*key*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(int /*mode*/) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
