// The view manager's undo history: the open group, closing it into the history, undo, redo
// and the undo and redo buttons of the skin.
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_UndoObject.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"

namespace
{
// end on the record, then on its subtree; with `siblings`, the same for every later sibling.
// Every record is asked, also after one has answered true.
bool endRecords(QZ_UndoObject* first, bool siblings)
{
    bool changed = false;
    for (QZ_UndoObject* record = first; record; record = siblings ? record->nextRecord() : nullptr)
    {
        if (record->end())
            changed = true;
        if (endRecords(record->firstChildRecord(), true))
            changed = true;
    }
    return changed;
}

// undo or redo on the record, then its subtree (and the later siblings with `siblings`); a
// record's done flag changes after its own operation and those below it.
void walkRecords(QZ_UndoObject* first, bool siblings, bool isUndo)
{
    for (QZ_UndoObject* record = first; record; record = siblings ? record->nextRecord() : nullptr)
    {
        if (isUndo)
            record->undo();
        else
            record->redo();
        walkRecords(record->firstChildRecord(), true, isUndo);
        record->setDone(!isUndo);
    }
}

void runHook(QZ_UndoObject* first, bool siblings)
{
    for (QZ_UndoObject* record = first; record; record = siblings ? record->nextRecord() : nullptr)
    {
        record->addedToGroup();
        runHook(record->firstChildRecord(), true);
    }
}

// The last group still done and the first one undone (either may be null); the done groups
// come first in the history.
void findDoneBoundary(QZ_UndoObject* history, QZ_UndoObject** lastDone, QZ_UndoObject** firstUndone)
{
    *lastDone = nullptr;
    *firstUndone = nullptr;
    for (QZ_UndoObject* group = history; group; group = group->nextRecord())
    {
        if (!group->isDone())
        {
            *firstUndone = group;
            return;
        }
        *lastDone = group;
    }
}
} // namespace

void QZ_ViewMan::addUndo(QZ_UndoObject* record)
{
    if (!record)
        return;
    if (!undoGroup)
        undoGroup = record;
    else
        undoGroup->addChild(record);
    record->addedToGroup();
    runHook(record->firstChildRecord(), true);
}

void QZ_ViewMan::closeUndoGroup()
{
    keyMoveUndoOpen = false;
    wheelUndoOpen = false;
    if (!undoGroup)
        return;
    QZ_UndoObject* group = undoGroup;
    undoGroup = nullptr;

    if (endRecords(group, false))
    {
        // A new step drops every step that was undone and not redone.
        QZ_UndoObject* lastDone = nullptr;
        QZ_UndoObject* firstUndone = nullptr;
        findDoneBoundary(undoHistory, &lastDone, &firstUndone);
        if (firstUndone)
        {
            if (lastDone)
                lastDone->cutChainAfter();
            else
                undoHistory = nullptr;
            delete firstUndone;
        }

        if (!undoHistory)
            undoHistory = group;
        else
            undoHistory->addSibling(group);

        int count = 0;
        for (QZ_UndoObject* entry = undoHistory; entry; entry = entry->nextRecord())
            ++count;
        if (count > kMaxUndoSteps)
        {
            // Cut the chain before the newest ten, so that deleting the old part (which takes
            // its later siblings with it) leaves them alone.
            QZ_UndoObject* lastOld = undoHistory;
            for (int i = 1; i < count - kMaxUndoSteps; ++i)
                lastOld = lastOld->nextRecord();
            QZ_UndoObject* oldest = undoHistory;
            undoHistory = lastOld->cutChainAfter();
            delete oldest;
        }
    }
    else
    {
        QZ_STD::trace("undoObject %s reports invalid!\n", group->getName());
        if (group == undoHistory)
        {
            // Never leave the history pointing at a deleted group.
            QZ_STD::trace("fix... need to NULL undoObjects");
            undoHistory = group->cutChainAfter();
        }
        group->cutChainAfter();
        delete group;
    }
    updateUndoButtons();
}

void QZ_ViewMan::undo()
{
    QZ_STD::trace("undo!\n");
    if (keyMoveUndoOpen)
        closeUndoGroup();
    QZ_UndoObject* lastDone = nullptr;
    QZ_UndoObject* firstUndone = nullptr;
    findDoneBoundary(undoHistory, &lastDone, &firstUndone);
    if (lastDone)
    {
        const bool history = constructionHistory;
        const bool several = lastDone->countRecords() > 1;
        if (several)
            constructionHistory = false;
        walkRecords(lastDone, false, true);
        if (several)
            constructionHistory = history;
        if (dirtySlotsStarted)
            draw(nullptr);
    }
    updateUndoButtons();
}

void QZ_ViewMan::redo()
{
    QZ_STD::trace("redo!\n");
    if (keyMoveUndoOpen)
        closeUndoGroup();
    QZ_UndoObject* lastDone = nullptr;
    QZ_UndoObject* firstUndone = nullptr;
    findDoneBoundary(undoHistory, &lastDone, &firstUndone);
    if (firstUndone)
    {
        const bool history = constructionHistory;
        const bool several = firstUndone->countRecords() > 1;
        if (several)
            constructionHistory = false;
        walkRecords(firstUndone, false, false);
        if (several)
            constructionHistory = history;
        if (dirtySlotsStarted)
            draw(nullptr);
    }
    updateUndoButtons();
}

void QZ_ViewMan::flushUndoHistory()
{
    QZ_STD::trace("flushing Undo History");
    QZ_UndoObject* group = undoGroup;
    QZ_UndoObject* history = undoHistory;
    undoGroup = nullptr;
    undoHistory = nullptr;
    delete group;
    delete history;
    updateUndoButtons();
}

void QZ_ViewMan::updateUndoButtons()
{
    if (!rootControl)
        return;
    QZ_UndoObject* lastDone = nullptr;
    QZ_UndoObject* firstUndone = nullptr;
    findDoneBoundary(undoHistory, &lastDone, &firstUndone);
    const struct
    {
        const char* button;
        const char* highlight;
        bool available;
    } buttons[] = {{"UndoButton", "UndoHighlight", lastDone != nullptr},
                   {"RedoButton", "RedoHighlight", firstUndone != nullptr}};
    for (const auto& entry : buttons)
    {
        auto* button = dynamic_cast<QZ_ViewControl*>(rootControl->findObject(entry.button));
        if (!button)
            continue;
        if (!entry.available)
            button->setGraphic(nullptr, 0);
        else if (QZ_Graphic* highlight = getGraphic(entry.highlight))
            button->setGraphic(highlight, 0);
        button->invalidate();
    }
}
