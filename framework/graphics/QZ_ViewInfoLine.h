// One line of the editor's parameter information (the status lines a shape or a control
// fills while it is edited). The view manager holds the lines; GUI thread only.
#pragma once

struct QZ_ViewInfoLine
{
    // Whoever wrote the line (untyped): a module record, a control, a shape or null.
    const void* source;
    bool visible;
    char title[32];
    char text[35];
};
