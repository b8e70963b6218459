// The view interface's preset operations: they go to its preset lists (QZ_View_PresetLists),
// which reach the interface back through a small host made here. The chain of lists and the
// lock stay the interface's own members.
#include "QZ_View_Interface.h"

#include "QZ_GuiMessage.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_PresetLists.h"

// Adapts the view interface to the host that the preset lists expect, and forwards the interface's
// preset operations to those lists. A call enters through an interface method, passes presets(),
// which builds this object on first use, and runs in the lists. Whatever the lists need from the
// plug-in comes back through the overrides here to the owner, where virtual calls reach the
// format's own versions. Being nested, the class can hand the lists the owner's protected chain
// pointer and lock. Requests that need the screen go on to the view manager and have a fallback
// for when there is none.
class QZ_View_Interface::PresetSide final : public QZ_View_PresetHost
{
public:
    // The chain is passed by address, so the lists can set the interface's own head pointer. The
    // lists receive this host before it is fully built, but the owner reference is already set by
    // then because it is declared first.
    explicit PresetSide(QZ_View_Interface& owner)
        : owner(owner), lists(*this, &owner.presetLists, owner.interfaceLock)
    {
    }

    void getPluginInfo(QZ_ProcessDescription* destination) override { owner.getPluginInfo(destination); }
    QZ_ParameterInfo* findParameter(const char* module, const char* parameter) override
    {
        return owner.findParameter(module, parameter);
    }
    QZ_ModuleRecord* getModuleInfo(int index) override { return owner.getModuleInfo(index); }
    QZ_ModuleRecord* getModuleInfoL(const char* longName) override { return owner.getModuleInfoL(longName); }
    void* getParameterValuePointer(int index) override { return owner.getParameterValuePointer(index); }
    void view_setParameter(int index, const void* value) override { owner.view_setParameter(index, value); }
    void refreshParameters(int module) override { owner.refreshParameters(module); }
    void nativePresetChanged(const char* name) override { owner.nativePresetChanged(name); }
    // The base interface answers null here and in getStateInfo, so a format without its own
    // version yields no data.
    char* createFxpChunk(QZ_FileObject* file, std::int32_t* size) override { return owner.createFxpChunk(file, size); }
    char* getStateInfo(const char* module, std::int32_t* size) override { return owner.getStateInfo(module, size); }
    void setStateInfo(const char* data, std::int32_t size, const char* module, PresetListItem* item) override
    {
        owner.setStateInfo(data, size, module, item);
    }
    void fillControllerAssignments(ControllerAssignmetChunk* chunk) override { owner.fillControllerAssignments(chunk); }
    int getViewState() override { return owner.getViewState(); }
    const char* getNativeSuffix() override { return owner.getNativeSuffix(); }
    std::int32_t getNumParameters() override { return owner.getNumParameters(); }
    const char* getSelectedModuleName() override { return owner.getSelectedModuleName(); }
    // Without a view manager or a root control the message is dropped. The cast removes const
    // because message data is a plain void pointer; receivers must not write to the module name.
    void sendRootMessage(int type, const char* module) override
    {
        QZ_ViewMan* viewMan = owner.getViewMan();
        if (QZ_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr)
            root->sendMessage(0, type, 0, const_cast<char*>(module));
    }
    bool areJunkPresetsShown() override
    {
        // The query is answered through the data pointer: a receiver sets this byte. It starts at
        // 0, so no view manager or no reply counts as not shown.
        unsigned char shown = 0;
        if (QZ_ViewMan* viewMan = owner.getViewMan())
            viewMan->sendMessage(0, QZ_GuiMessage::kJunkQuery, 0, &shown);
        return shown != 0;
    }
    void addPresetUndo() override
    {
        // No pointer to the new undo object is kept here, so releasing it is left to the view
        // manager.
        if (QZ_ViewMan* viewMan = owner.getViewMan())
            viewMan->addUndo(new QZ_ViewControl_StateUndo(viewMan, "preset", nullptr));
    }
    // The host-side view manager asks the user with a dialog; without a view manager nobody can
    // ask: cancel, so nothing is written over.
    void askPresetExists(const char* name, std::function<void(int)> answered) override
    {
        // Calling an empty std::function throws, so the callback is tested before it gets the
        // cancel answer 0.
        if (QZ_ViewMan* viewMan = owner.getViewMan())
            viewMan->askPresetExists(name, std::move(answered));
        else if (answered)
            answered(0);
    }

    // Must stay declared before the lists: members are built in this order, and the lists may call
    // back through the owner.
    QZ_View_Interface& owner;
    QZ_View_PresetLists lists;
};

// The header only declares PresetSide, and an incomplete type cannot be deleted properly. Keeping
// the delete here, where the class is complete, lets other sources destroy an interface without
// seeing it.
void QZ_View_Interface::PresetSideDeleter::operator()(PresetSide* side) const
{
    delete side;
}

// Creation takes no lock and relies on the rule that the interface's operations run on the GUI
// thread. The object then lives as long as the interface unless the pointer is reset.
QZ_View_PresetLists& QZ_View_Interface::presets()
{
    if (!presetSide)
        presetSide.reset(new PresetSide(*this));
    return presetSide->lists;
}

void QZ_View_Interface::addPresetLocation(const char* module, int kind)
{
    presets().addPresetLocation(module, kind);
}

const char* QZ_View_Interface::addTuningLocation(QZ_ParameterInfo* tuning)
{
    return presets().addTuningLocation(tuning);
}

ModulePresetList* QZ_View_Interface::getModulePresetList(const char* module)
{
    return presets().getModulePresetList(module);
}

PresetFolder* QZ_View_Interface::getPresetRootFolder(const char* module)
{
    return presets().getPresetRootFolder(module);
}

PresetFolder* QZ_View_Interface::getCurrentPresetFolder(const char* module)
{
    return presets().getCurrentPresetFolder(module);
}

void QZ_View_Interface::setCurrentPresetFolder(PresetFolder* folder, const char* module)
{
    presets().setCurrentPresetFolder(folder, module);
}

PresetListItem* QZ_View_Interface::getFirstPresetItem(const char* module)
{
    return presets().getFirstPresetItem(module);
}

void QZ_View_Interface::presentPresetChanged()
{
    presets().presentPresetChanged();
}

void QZ_View_Interface::setCurrentPresetName(const char* name, const char* suffix, const char* module)
{
    presets().setCurrentPresetName(name, suffix, module);
}

const char* QZ_View_Interface::getCurrentPresetName(const char* module)
{
    return presets().getCurrentPresetName(module);
}

const char* QZ_View_Interface::getCurrentSuffix(const char* module)
{
    return presets().getCurrentSuffix(module);
}

void QZ_View_Interface::getPresetnameFromState(char* out, bool keepExtension)
{
    presets().getPresetnameFromState(out, keepExtension);
}

PresetListItem* QZ_View_Interface::doesPresetExist(const char* name, const char* suffix, const char* module)
{
    return presets().doesPresetExist(name, suffix, module);
}

void QZ_View_Interface::goNextPreset(const char* module)
{
    presets().goNextPreset(module);
}

void QZ_View_Interface::goPrevPreset(const char* module)
{
    presets().goPrevPreset(module);
}

void QZ_View_Interface::savePresetAs(const char* name, bool noQuestion)
{
    // The save changes the name in place: it works on a copy.
    char copy[QZ_View_PresetLists::kModulePathSize];
    // A null name becomes an empty one, and the copy is bounded by the buffer size. The caller's
    // text stays as it was, so the name finally used is not reported back.
    QZ_STD::Strncpy(copy, name ? name : "", static_cast<int>(sizeof copy));
    presets().savePresetAs(copy, noQuestion);
}

void QZ_View_Interface::sendPresetNameToAudioMan(const char* name)
{
    presets().sendPresetNameToAudioMan(name);
}

void QZ_View_Interface::rescanPresetFolder(const char* module)
{
    presets().rescanPresetFolder(module);
}

void QZ_View_Interface::createPresetFolder(const char* folderName, const char* module, const char* inFolder)
{
    presets().createPresetFolder(folderName, module, inFolder);
}

void QZ_View_Interface::refreshCurrentPresetFolder(const char* module)
{
    presets().refreshCurrentPresetFolder(module);
}

void QZ_View_Interface::scanPresetFolders(const char* module)
{
    presets().scanPresetFolders(module);
}

void QZ_View_Interface::readPresetFolder(const char* module)
{
    presets().readPresetFolder(module);
}

void QZ_View_Interface::loadPreset(PresetListItem* item, const char* module, bool quiet)
{
    presets().loadPreset(item, module, quiet);
}

// Unlike savePresetAs, this passes the caller's own buffer on, so the caller sees the changed name
// afterwards. The buffer must be writable.
bool QZ_View_Interface::savePreset(char* name, const char* module, bool noQuestion, bool noRefresh)
{
    return presets().savePreset(name, module, noQuestion, noRefresh);
}

void QZ_View_Interface::revealFile(QZ_FileObject* file)
{
    presets().revealFile(file);
}

char* QZ_View_Interface::createJukeboxPatch(int* size)
{
    return presets().createJukeboxPatch(size);
}
