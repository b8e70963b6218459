// The editor's only road to the plug-in core: one per open editor, held (not owned) by the
// view manager. The host layer provides the real one; tests use a fake with a parameter
// table. Every call comes from the GUI thread.
#pragma once

#include <cstdint>

class QZ_ViewMan;
struct QZ_ControlPort;
struct QZ_ModuleRecord;
struct QZ_ParameterInfo;

class QZ_View_Interface
{
public:
    virtual ~QZ_View_Interface() = default;

    virtual void attachViewMan(QZ_ViewMan* viewMan) = 0;

    // Records: null when the index or names address nothing.
    virtual QZ_ParameterInfo* getParameterInfo(int index, bool published) = 0;
    virtual std::int32_t getNumParameters() = 0;
    virtual std::int32_t getNumModules() = 0;
    virtual QZ_ModuleRecord* getModuleInfo(int moduleIndex) = 0;
    virtual QZ_ParameterInfo* findParameter(const char* moduleShortName, const char* parameterShortName) = 0;

    // The live value (the data of a complex parameter); null when the core has none.
    virtual float* getParameterValuePointer(int index) = 0;
    // Writes the value's text into `out` (32 bytes per value).
    virtual void getParameterValueString(int index, const float* value, char* out) = 0;
    // The GUI sets a value (a float, or a text for text parameters); the host is told.
    virtual void view_setParameter(int index, const void* value) = 0;
    // Sets a value as if it came from outside the GUI.
    virtual void extern_setParameter(int index, const void* value, bool published) = 0;
    // Puts the port into one of the parameter's 8 slots (false when none is free); index -1
    // with connect false removes the port everywhere.
    virtual bool connect(QZ_ControlPort* port, int index, bool connect) = 0;
    virtual void touchParameter(int index, bool begin) = 0;
    virtual bool hostParameterClick(int parameterId, int modifiers) = 0;
    virtual void setParameterLocked(QZ_ParameterInfo* record, bool lock) = 0;

    virtual std::int32_t getNumMetaParameters() = 0;
    virtual const char* getNextMetaParameterName(int unused) = 0;
    virtual std::int32_t getNumMetaTargets() = 0;
    virtual std::int32_t getMetaTarget(int source, int slot) = 0;
    virtual void assignMetaTarget(int source, int parameterIndex, int slot) = 0;

    virtual void selectPage(int page) = 0;
    virtual void setSelectedModule(const char* moduleName) = 0;

    virtual const char* getCurrentPresetName(void* reserved) = 0;
    virtual const char* getCurrentSuffix(void* reserved) = 0;
    virtual void setCurrentPresetName(const char* name, const char* suffix, void* reserved) = 0;
    virtual void syncPresetName() = 0;
    virtual void goNextPreset(const char* text) = 0;
    virtual void goPrevPreset(const char* text) = 0;

    // The state text of the whole plug-in (or of one module), owned by the interface.
    virtual const char* getStateInfo(const char* moduleName, std::int32_t* size) = 0;
    virtual void setStateInfo(const char* state, std::int32_t size, int a, int b) = 0;

    virtual void addPresetLocation(const char* module, int kind) = 0;
    virtual const char* getCurrentPresetFolder(const char* module, int kind) = 0;
    virtual void setCurrentPresetFolder(const char* folder) = 0;

    virtual void warnUnconnectedParameters() = 0;
    virtual void refreshAllParameters() = 0;
    virtual void updateModSourceUsage(bool force) = 0;

    // Delivers queued InterCom texts to the view manager's receiveCom.
    virtual void processInterComMessages() = 0;
    virtual void sendInterComMessage(const char* addressee, const char* subject, const char* text) = 0;

    virtual void resizeEditor(int width, int height) = 0;
};
