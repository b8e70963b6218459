// The kinds of data a drag carries, each bound to one private clipboard format of the
// editor window's drag and drop. Controls start a drag of one kind with
// QZ_ViewMan::beginDragDrop(control, type, size, bytes), which returns when the drag is over,
// and take drops through QZ_ViewControl::dragOver (type of what is offered; -1 when the drag
// left the window) and QZ_ViewControl::drop (type, size, bytes; the bytes are only valid
// during the call). What the bytes mean belongs to the control that starts the drag: preset
// file contents or path, MIDI file bytes, text.
#pragma once

enum QZ_DragDropType : int
{
    QZ_DragDropType_Unknown = 0,
    QZ_DragDropType_PresetFile = 1,
    QZ_DragDropType_MidiFile = 2,
    QZ_DragDropType_Text = 3,
    Num_QZ_DragDropTypes = 4
};
