// The editor's dialogs as data: caption, size in dialog units, items in tab order (a text
// with the lines it may wrap over). Enter Text's line under the edit says why a text was not
// taken.
#pragma once

#include "QZ_PlatformDialogs.h"

namespace QZ_Platform
{
// Items with id -1 are plain labels: Dialog's lookups by id pass over them, so code cannot read or
// change their text. The prompt has an id of its own and can be changed.
inline constexpr DialogItemTemplate kSavePresetItems[] = {
    {DialogItemKind::Text, kDialogItemPrompt, "Enter Presetname"},
    {DialogItemKind::Edit, kDialogItemText, ""},
    {DialogItemKind::Text, -1, "Author"},
    {DialogItemKind::Edit, kDialogItemAuthor, ""},
    {DialogItemKind::Text, -1, "Description - What is it? What does it sound like?", 2},
    {DialogItemKind::MultiLineEdit, kDialogItemDescription, ""},
    {DialogItemKind::Text, -1, "Usage - How to use and/or play it. What does MIDI do?", 2},
    {DialogItemKind::MultiLineEdit, kDialogItemUsage, ""},
    {DialogItemKind::DefaultButton, kDialogItemOk, "OK"},
    {DialogItemKind::Button, kDialogItemCancel, "Cancel"},
};

// The prompt starts empty and is filled in later through its id, so it needs its own place in the
// list even without text.
inline constexpr DialogItemTemplate kEnterTextLineItems[] = {
    {DialogItemKind::Edit, kDialogItemText, ""},
    {DialogItemKind::Text, kDialogItemPrompt, ""},
    {DialogItemKind::DefaultButton, kDialogItemOk, "OK"},
    {DialogItemKind::Button, kDialogItemCancel, "Cancel"},
};

inline constexpr DialogItemTemplate kEnterTextLinesItems[] = {
    {DialogItemKind::MultiLineEdit, kDialogItemText, ""},
    {DialogItemKind::DefaultButton, kDialogItemOk, "OK"},
    {DialogItemKind::Button, kDialogItemCancel, "Cancel"},
};

// There is no OK here, so code that presses buttons by id must use one of these three. Cancel
// matters in each dialog: it is what DialogResponder answers by default, and pressing an id that
// is not a button fails the modal run.
inline constexpr DialogItemTemplate kPresetExistsItems[] = {
    {DialogItemKind::Text, -1, "A preset with that filename already exists!"},
    {DialogItemKind::Text, -1, "What do you want me to do?"},
    {DialogItemKind::DefaultButton, kDialogItemBackupSave, "Backup + Save"},
    {DialogItemKind::Button, kDialogItemCancel, "Cancel"},
    {DialogItemKind::Button, kDialogItemOverwrite, "Overwrite"},
};

// Takes the array by reference so that N is deduced from it; a plain pointer does not compile.
template <std::size_t N>
constexpr int itemCount(const DialogItemTemplate (&)[N])
{
    return int(N);
}

// Dialogs::findTemplate searches by id, as two entries share the caption "Enter Text". A Dialog
// keeps a pointer to its entry.
inline constexpr DialogTemplate kDialogTemplates[] = {
    {kDialogSavePreset, "Save Preset", 186, 239, kSavePresetItems, itemCount(kSavePresetItems)},
    {kDialogEnterTextLine, "Enter Text", 186, 52, kEnterTextLineItems, itemCount(kEnterTextLineItems)},
    {kDialogEnterTextLines, "Enter Text", 186, 90, kEnterTextLinesItems, itemCount(kEnterTextLinesItems)},
    {kDialogPresetExists, "Preset exists", 192, 62, kPresetExistsItems, itemCount(kPresetExistsItems)},
};
} // namespace QZ_Platform
