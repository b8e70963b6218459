// Stepping to the next and previous preset over a list's folder chain, depth first, wrapping
// at both ends.
#include "QZ_View_PresetLists.h"

#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_STD.h"
#include "QZ_View_PresetLists_lock.h"

namespace
{
// Steps to a neighbouring preset and loads it. Both directions look up the current preset by name
// and extension and try its neighbour in the same folder first. Failing that, they move the list's
// current folder along the chain, wrapping at the ends, until a folder yields a preset. The folder
// has to be made current before its items are asked for, and the visible folder count bounds the
// walk, so it ends even when all folders are empty.
PresetFolder* folderAfter(PresetFolder* root, PresetFolder* folder)
{
    return (folder && folder->getNext()) ? folder->getNext() : root;
}

PresetFolder* folderBefore(PresetFolder* root, PresetFolder* folder)
{
    // The root has nothing before it, so it wraps to the end: in a chain A, B, C, stepping back
    // from A gives C, and from C gives B.
    if (!folder || folder == root)
        return PresetFolder::getLast(root);
    PresetFolder* previous = PresetFolder::getPrevious(root, folder);
    return previous ? previous : PresetFolder::getLast(root);
}
} // namespace

// The undo step is added first, while the preset being left is still current. The item must not be
// null, as it is read before loadPreset can check it.
void QZ_View_PresetLists::loadStep(PresetListItem* item, const char* module)
{
    host.addPresetUndo();
    setCurrentPresetName(item->getName(), item->getExtension(), module);
    loadPreset(item, module, false);
}

void QZ_View_PresetLists::goNextPreset(const char* module)
{
    const LockState::Guard guard(*lock);
    const bool junkShown = host.areJunkPresetsShown();
    ModulePresetList* list = findList(module);
    if (!list || !list->getPresetFolders())
        return;
    PresetFolder* root = list->getPresetFolders();
    PresetFolder* walk = list->getCurrentFolder();
    const char* name = list->getCurrentPresetName();
    PresetListItem* current = nullptr;
    if (!name)
        QZ_STD::trace("QZ_View_Interface::goNextPreset currentPresetName == NULL");
    else if (name[0] != '\0')
    {
        QZ_STD::trace("QZ_View_Interface::goNextPreset looking for %s - %s", name, list->getCurrentPresetExtension());
        current = doesPresetExist(name, list->getCurrentPresetExtension(), module);
    }
    const int folders = PresetFolder::countVisible(root, true);

    if (PresetListItem* next = current ? current->getNext(junkShown) : nullptr)
    {
        QZ_STD::trace("QZ_View_Interface::goNextPreset currentPresetLi is set");
        loadStep(next, module);
        return;
    }
    QZ_STD::trace("QZ_View_Interface::goNextPreset currentPresetLi not set");
    // The current preset was the last one here, so the walk moves on before looking; otherwise the
    // loop would find this folder's first preset again. With no current preset, this folder is
    // tried first.
    if (current)
    {
        // The walk moves with the current folder, so the folders after it, and at last the
        // folder the walk began in, each get their turn.
        walk = folderAfter(root, walk);
        setCurrentPresetFolder(walk, module);
    }
    for (int i = 0; i < folders; ++i)
    {
        if (PresetListItem* first = list->getCurrentItems())
        {
            loadStep(first, module);
            return;
        }
        walk = folderAfter(root, walk);
        setCurrentPresetFolder(walk, module);
    }
}

void QZ_View_PresetLists::goPrevPreset(const char* module)
{
    const LockState::Guard guard(*lock);
    const bool junkShown = host.areJunkPresetsShown();
    ModulePresetList* list = findList(module);
    if (!list || !list->getPresetFolders())
        return;
    PresetFolder* root = list->getPresetFolders();
    PresetFolder* walk = list->getCurrentFolder();
    const char* name = list->getCurrentPresetName();
    PresetListItem* current = nullptr;
    if (name && name[0] != '\0')
        current = doesPresetExist(name, list->getCurrentPresetExtension(), module);
    const int folders = PresetFolder::countVisible(root, true);

    if (current)
    {
        PresetListItem* first = list->getCurrentItems();
        if (current != first)
            if (PresetListItem* previous = PresetListItem::getPrevious(first, current, junkShown))
            {
                loadStep(previous, module);
                return;
            }
        // Moves before looking, so from A in a chain A, B, C the order is C, B, A, and the
        // starting folder comes last.
        for (int i = 0; i < folders; ++i)
        {
            walk = folderBefore(root, walk);
            setCurrentPresetFolder(walk, module);
            PresetListItem* items = list->getCurrentItems();
            PresetListItem* last = PresetListItem::getLast(items);
            // With junk hidden, a junk item at the end gives way to an earlier one. If there is
            // none, last becomes null and the walk goes on.
            if (last && !junkShown && last->isJunk())
                last = PresetListItem::getPrevious(items, last, false);
            if (last)
            {
                loadStep(last, module);
                return;
            }
        }
        return;
    }
    // Reached only without a current preset: the current folder's first item is tried, then the
    // first items of the folders before it.
    for (int i = 0; i < folders; ++i)
    {
        if (PresetListItem* first = list->getCurrentItems())
        {
            loadStep(first, module);
            return;
        }
        walk = folderBefore(root, walk);
        setCurrentPresetFolder(walk, module);
    }
}
