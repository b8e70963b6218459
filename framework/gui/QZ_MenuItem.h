// One entry of the view manager's menu table, and the records of the editor's four-character
// commands. Controls fill the table in their menu builders, the window layer shows it and the
// chosen entry goes back to the control. GUI thread only.
#pragma once

#include <cstdint>

namespace QZ_MenuFlags
{
// Low byte: the number of the menu that holds the entry (0 = main menu).
inline constexpr std::uint32_t kMenuMask = 0xFF;
inline constexpr std::uint32_t kSubMenu = 0x10000;
inline constexpr std::uint32_t kChecked = 0x40000;
inline constexpr std::uint32_t kSeparator = 0x80000;
// The table keeps its own copy of the text (at most 63 characters).
inline constexpr std::uint32_t kOwnedText = 0x100000;
// The command applies to every selected control.
inline constexpr std::uint32_t kForSelection = 0x200000;
} // namespace QZ_MenuFlags

struct QZ_MenuItem
{
    const char* text;
    std::uint32_t flags;
    // The command or menu identifier; for a submenu entry, its submenu number.
    std::int32_t value;
    // Whatever the builder attaches (a command record, a control); not owned.
    void* target;
    std::int32_t extra;
};

// A command code is its four characters read big-endian: 'nepr' = 0x6E657072.
struct QZ_CommandItem
{
    std::int32_t code;
    char text[32];
};

constexpr std::uint32_t QZ_FourCC(const char (&c)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

// The editor's commands in menu order, ended by the code 0 and "EOL".
inline constexpr int kQZ_NumCommandItems = 17;
extern const QZ_CommandItem QZ_CommandItems[kQZ_NumCommandItems];
