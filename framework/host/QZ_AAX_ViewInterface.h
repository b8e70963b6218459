// The view interface of the AAX editor. Under AAX the editor may not reach the processing
// object's memory: every table, value, text and state it needs crosses the host's custom-data
// channel (QZ_AAX_CustomData ids) of the effect's parameters object, and edits the host must
// record go through the AAX parameter calls (touch, set normalised value, release) with the
// parameter's AAX id. The only shared link is the registration (custom data 1000006), through
// which the processing side marks what the editor must show.
//
// The AAX editor (QZ_AAX_EffectGUI_Win) makes it before its view manager, which attaches it
// (tables loaded, registration done); the editor deletes it after the view manager, and the
// destructor unregisters it. GUI thread only. Channel failures are traced and leave the tables
// empty or the value unchanged; nothing is thrown into the host.
#pragma once

#include "QZ_View_Interface.h"

#include <cstdint>
#include <vector>

class AAX_IEffectParameters;
class QZ_AAX_EffectGUI_Win;

class QZ_AAX_ViewInterface : public QZ_View_Interface
{
public:
    // parameters and gui are not owned; nativeWindow is the container's window.
    QZ_AAX_ViewInterface(AAX_IEffectParameters* parameters, QZ_AAX_EffectGUI_Win* gui, void* nativeWindow);
    ~QZ_AAX_ViewInterface() override;

    // --- QZ_View_Interface, in slot order
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    int getNumParameters(bool published) override;
    int getNumParameters() override { return numParameterCopies; }
    int getNumModules() override { return numModules; }
    // Asks the editor's container for the size, height first.
    void resizeEditor(float width, float height) override;
    // Unregisters and frees the tables.
    void teardown() override;
    // Loads the tables over the channel, then the base, then registers.
    void attachViewMan(QZ_ViewMan* viewMan) override;
    void view_setParameter(int index, const void* value) override;
    // Modifiers 14: the host's own parameter menu.
    bool hostParameterClick(int index, int modifiers) override;
    void getParameterValueString(int index, const float* value, char* out) override;
    // The value buffer (or the complex buffer), valid until the next call.
    float* getParameterValuePointer(int index) override;
    void touchParameter(int index, bool begin) override;
    void getPluginInfo(void* destination) override;
    void nativePresetChanged(const char* name) override;
    void presentPresetChanged() override;
    char* createFxpChunk(QZ_FileObject* file, int* size) override;
    // The state over the channel (QZ_ALLOC; the caller frees it).
    char* getStateInfo(const char* module, int* size) override;
    void setStateInfo(const void* data, int size, const char* module, PresetListItem* item) override;
    void* getNativeWindow() override { return nativeWindow; }

    // --- own
    // The processing side marked changes for the editor: shows them (the view manager's tick).
    void processInterComMessages() override;
    AAX_IEffectParameters* getParameters() const { return parameters; }
    bool isRegistered() const { return registered; }
    // The modulation-source selector chosen at attach (-1: none).
    int getModSourceSelector() const { return modSourceSelector; }

private:
    // Custom-data calls; false (traced) on a host error.
    bool readData(std::uint32_t id, void* data, std::uint32_t size, std::uint32_t* written = nullptr);
    bool writeData(std::uint32_t id, const void* data, std::uint32_t size);
    // Size query: false when the channel refuses it.
    bool querySize(std::uint32_t id, std::uint32_t& size);
    void registerSelf(bool on);
    void loadTables();
    void freeCopies();
    const char* hostId(const QZ_ParameterInfo& info);

    AAX_IEffectParameters* parameters = nullptr;
    QZ_AAX_EffectGUI_Win* gui = nullptr;
    int numParameterCopies = 0;
    QZ_ParameterInfo* parameterCopy = nullptr;
    int automatableCount = 0;
    float valueBuffer = 0.0f;
    std::vector<std::uint8_t> complexBuffer;
    std::vector<std::uint8_t> changeBuffer; // the marked changes read at each tick
    void* nativeWindow = nullptr;
    bool registered = false;
    int modSourceSelector = -1;
    char idText[16] = {};
};
