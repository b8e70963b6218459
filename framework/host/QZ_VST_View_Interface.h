// The view interface of the VST 2 editor. VST 2 runs editor and engine in one process, so
// the view reads the adapter's audio manager directly: parameter records live, values
// handed to the engine the way the host's are, and every automatable change also reported
// to the host.
// It is the editor's view interface role too (QZ_VST_ViewInterfaceSeam). Host GUI thread only:
// the adapter queues what other threads change, and the editor's tick hands it over.
#pragma once

#include "QZ_Base_View_Interface.h"
#include "QZ_VST_GuiSeam.h"

class QZ_VST_base;

class QZ_VST_View_Interface : public QZ_Base_View_Interface, public QZ_VST_ViewInterfaceSeam
{
public:
    explicit QZ_VST_View_Interface(QZ_VST_Editor& editor);
    ~QZ_VST_View_Interface() override;

    // Live records of the audio manager, not the attach-time copy.
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    void resizeEditor(float width, float height) override;
    QZ_AudioMan* getAudioMan() override;
    // Sets the value, tells the host about automatable values, then the controls follow.
    void view_setParameter(int index, const void* value) override;
    // Through the adapter's hand-over to the audio thread.
    void setEngineValue(int index, float plain) override;
    // Automatable parameters only: the host's begin and end of an edit gesture.
    void touchParameter(int index, bool begin) override;
    // The view shows the name, and the adapter keeps it as the program name.
    void nativePresetChanged(const char* name) override;
    // The adapter's program name becomes the current preset name; nothing before attaching.
    void presentPresetChanged() override;
    // A preset's state goes to the engine; the preset notification it causes is skipped.
    void setStateInfo(const void* data, int size, const char* module, PresetListItem* item) override;
    void* getNativeWindow() override { return getEditorWindow(); }
    void fillControllerAssignments(ControllerAssignmetChunk* chunk) override;
    void fillControllerAssignments(ControllerAssignmetChunk& chunk) override;
    void extern_setParameter(int index, const void* value, bool published) override;
    // A name other than the current one becomes the current ".fxp" preset; the view shows it.
    void externSetPresetName(const char* name) override;

    void* getEditorWindow();
    bool isAttached() const { return attached; }

protected:
    void attachFinished() override;
    // The adapter's published values, meters and blocks.
    float shownValue(int index) override;
    QZ_EngineReadings* engineReadings() override;

private:
    QZ_VST_base* getEffect() const;

    QZ_VST_Editor& editor;
    bool attached = false;
};
