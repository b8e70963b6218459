// One row per key: the key, its Windows virtual-key number, the view manager's code, a name.
#pragma once

#include "QZ_PlatformKeys.h"

#include <cstddef>

namespace QZ_Platform
{
// Holds the constant table that gives each key its codes and name. The enumerator's value is the
// row index, so the rows must stand in the order of Key: Key::Right is 40, and row 40 holds 0x27
// and 29. A new key needs its enumerator before Count and its row at the same place here.
struct KeyRow
{
    Key key;
    int virtualKey;
    // 0 when the view manager has no code for the key, as for F6 and Space.
    int frameworkCode;
    const char* name;
};

// The arrow rows follow the enumeration (left, up, right, down) while their framework codes run
// left, right, up, down, so 30 comes before 29 on purpose.
inline constexpr KeyRow kKeyTable[] = {
    {Key::None, 0, 0, "None"},
    {Key::A, 0x41, 'A', "A"}, {Key::B, 0x42, 'B', "B"}, {Key::C, 0x43, 'C', "C"}, {Key::D, 0x44, 'D', "D"},
    {Key::E, 0x45, 'E', "E"}, {Key::F, 0x46, 'F', "F"}, {Key::G, 0x47, 'G', "G"}, {Key::H, 0x48, 'H', "H"},
    {Key::I, 0x49, 'I', "I"}, {Key::J, 0x4A, 'J', "J"}, {Key::K, 0x4B, 'K', "K"}, {Key::L, 0x4C, 'L', "L"},
    {Key::M, 0x4D, 'M', "M"}, {Key::N, 0x4E, 'N', "N"}, {Key::O, 0x4F, 'O', "O"}, {Key::P, 0x50, 'P', "P"},
    {Key::Q, 0x51, 'Q', "Q"}, {Key::R, 0x52, 'R', "R"}, {Key::S, 0x53, 'S', "S"}, {Key::T, 0x54, 'T', "T"},
    {Key::U, 0x55, 'U', "U"}, {Key::V, 0x56, 'V', "V"}, {Key::W, 0x57, 'W', "W"}, {Key::X, 0x58, 'X', "X"},
    {Key::Y, 0x59, 'Y', "Y"}, {Key::Z, 0x5A, 'Z', "Z"},
    {Key::Digit0, 0x30, '0', "0"}, {Key::Digit1, 0x31, '1', "1"}, {Key::Digit2, 0x32, '2', "2"},
    {Key::Digit3, 0x33, '3', "3"}, {Key::Digit4, 0x34, '4', "4"}, {Key::Digit5, 0x35, '5', "5"},
    {Key::Digit6, 0x36, '6', "6"}, {Key::Digit7, 0x37, '7', "7"}, {Key::Digit8, 0x38, '8', "8"},
    {Key::Digit9, 0x39, '9', "9"},
    {Key::Escape, 0x1B, 27, "Escape"},
    {Key::Left, 0x25, 28, "Left"},
    {Key::Up, 0x26, 30, "Up"},
    {Key::Right, 0x27, 29, "Right"},
    {Key::Down, 0x28, 31, "Down"},
    {Key::F1, 0x70, 'g', "F1"}, {Key::F2, 0x71, 'c', "F2"}, {Key::F3, 0x72, 's', "F3"},
    {Key::F4, 0x73, 'i', "F4"}, {Key::F5, 0x74, 'h', "F5"},
    {Key::F6, 0x75, 0, "F6"}, {Key::F7, 0x76, 0, "F7"}, {Key::F8, 0x77, 0, "F8"}, {Key::F9, 0x78, 0, "F9"},
    {Key::F10, 0x79, 0, "F10"}, {Key::F11, 0x7A, 0, "F11"}, {Key::F12, 0x7B, 0, "F12"},
    {Key::Space, 0x20, 0, "Space"},
    {Key::Enter, 0x0D, 0, "Enter"},
    {Key::Tab, 0x09, 0, "Tab"},
    {Key::Backspace, 0x08, 0, "Backspace"},
    {Key::Delete, 0x2E, 0, "Delete"},
    {Key::Insert, 0x2D, 0, "Insert"},
    {Key::Home, 0x24, 0, "Home"},
    {Key::End, 0x23, 0, "End"},
    {Key::PageUp, 0x21, 0, "PageUp"},
    {Key::PageDown, 0x22, 0, "PageDown"},
    {Key::Shift, 0x10, 0, "Shift"},
    {Key::Control, 0x11, 0, "Control"},
    {Key::Alt, 0x12, 0, "Alt"},
};

// Catches a missing or surplus row, as the array takes its length from the rows. Two swapped rows
// would pass here; the order has its own assertion where the table is read.
static_assert(sizeof(kKeyTable) / sizeof(kKeyTable[0]) == std::size_t(Key::Count), "one row per key");
} // namespace QZ_Platform
