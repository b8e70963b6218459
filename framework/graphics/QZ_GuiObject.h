// Tree node of every editor GUI element (controls, colours, graphics, undo records): knows
// its view manager, carries a number drawn from it and a fixed 32-character name that skins,
// menus and the editor look objects up by. GUI thread only. Deleting an object deletes its
// subtree and all its later siblings (the tree's rule): lists unlink before they delete.
#pragma once

#include "QZ_GuiObjectOwner.h"
#include "QZ_Object.h"

#include <cstdint>

class QZ_ViewMan;

// Kind and state bits of a GUI object's flags word (the message mask).
namespace QZ_GuiKind
{
inline constexpr std::int32_t kViewMan = 0x200;
inline constexpr std::int32_t kGuiObject = 0x400;
inline constexpr std::int32_t kViewControl = 0x800;
inline constexpr std::int32_t kGraphic = 0x1000;
inline constexpr std::int32_t kColour = 0x2000;
inline constexpr std::int32_t kSurface = 0x4000;
inline constexpr std::int32_t kFilter = 0x8000;
inline constexpr std::int32_t k3D = 0x10000;
inline constexpr std::int32_t kTimer = 0x80000;
inline constexpr std::int32_t kListed = 0x100000;
inline constexpr std::int32_t kImmutable = 0x200000;
inline constexpr std::int32_t kInfoDisplay = 0x800000;
} // namespace QZ_GuiKind

class QZ_GuiObject : public QZ_Tree
{
public:
    static constexpr int kNameSize = 32;

    // Takes its number from the owner's counter (0 without an owner).
    explicit QZ_GuiObject(QZ_GuiObjectOwner* owner);

    const char* typeName() const override { return name; }

    // Keeps at most 31 characters; null gives an empty name.
    virtual void setName(const char* text);
    // This object, its subtree, then its later siblings with theirs; names are compared over
    // 32 bytes at most. Null when nothing matches.
    virtual QZ_GuiObject* findObject(const char* text);
    // The subtree always follows; later siblings only when `siblings` is set.
    virtual void setFlags(bool listed, bool immutable, bool siblings);
    virtual bool isListed() const { return (messageMask & QZ_GuiKind::kListed) != 0; }
    virtual bool isMutable() const { return (messageMask & QZ_GuiKind::kImmutable) == 0; }
    virtual std::uint32_t getFlags() const { return static_cast<std::uint32_t>(messageMask); }
    virtual void receiveCom(const char* /*a*/, const char* /*b*/) {}
    // Traces "name @ address" for this object, its subtree and its later siblings.
    virtual void dump();
    virtual QZ_ViewMan* getViewMan() const { return viewMan; }

    std::int32_t getObjectId() const { return objectId; }
    const char* getName() const { return name; }
    // The name field itself, for the text input that edits it in place (kNameSize bytes).
    char* getNameBuffer() { return name; }

protected:
    // Moves the object to another owner (its number stays).
    void setOwner(QZ_GuiObjectOwner* owner);

    // The same editor twice: as the interface this layer calls, and as the view manager that
    // the layers above reach.
    QZ_GuiObjectOwner* guiOwner = nullptr;
    QZ_ViewMan* viewMan = nullptr;
    std::int32_t objectId = 0;
    char name[kNameSize] = {};
};
