// The keys a window reports, and the one table that turns them into the codes the view
// manager reads (and, for code that wants them, the Windows virtual-key numbers). Pure
// functions, any thread.
#pragma once

namespace QZ_Platform
{
enum class Key : int
{
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Escape, Left, Up, Right, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Space, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Shift, Control, Alt,
    Count
};

// The view manager's key code: letters 'A'..'Z', digits '0'..'9', escape 27, arrows left 28,
// right 29, up 30, down 31, F1..F5 'g', 'c', 's', 'i', 'h'; 0 for every other key and for any
// value outside the enumeration.
int frameworkKeyCode(Key key);
// The Windows virtual-key number of the key (0 for none or out of range).
int virtualKeyCode(Key key);
// Short name for traces and test output ("F1", "A", "Left"); "?" outside the enumeration.
const char* keyName(Key key);
} // namespace QZ_Platform
