// The GUI object base: naming, finding by name, flags and the owner.
#include "QZ_GuiObject.h"

#include "QZ_STD.h"

#include <cstdint>
#include <cstring>

// Walks the QZ_Tree links to name, find, flag and trace GUI objects. Lookup and dump loop over a
// node and its later siblings and recurse through the first child; setFlags follows the same path
// but leaves the siblings out on request. Tree nodes that are not GUI objects are passed over by
// dynamic_cast where a name or flag is needed.
QZ_GuiObject::QZ_GuiObject(QZ_GuiObjectOwner* owner)
{
    messageMask = QZ_GuiKind::kListed | QZ_GuiKind::kGuiObject;
    setOwner(owner);
    objectId = owner ? owner->getNextObjectID() : 0;
}

void QZ_GuiObject::setOwner(QZ_GuiObjectOwner* owner)
{
    guiOwner = owner;
    viewMan = owner ? owner->getOwnerViewMan() : nullptr;
}

void QZ_GuiObject::setName(const char* text)
{
    // Clearing all 32 bytes and copying at most 31 keeps the terminator in place. text must not
    // point into name, which is wiped before the copy.
    std::memset(name, 0, sizeof name);
    if (text)
        std::strncpy(name, text, kNameSize - 1);
}

// Sibling chains can be long (every colour of a skin is one chain): walk them in a loop and
// recurse only into children.
QZ_GuiObject* QZ_GuiObject::findObject(const char* text)
{
    if (!text)
        return nullptr;
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* gui = dynamic_cast<QZ_GuiObject*>(node);
        if (gui && std::strncmp(gui->name, text, kNameSize) == 0)
            return gui;
        // The subtree is searched before the next sibling, so with duplicate names a child of an
        // earlier sibling wins over a later sibling.
        if (auto* child = dynamic_cast<QZ_GuiObject*>(node->getFirstChild()))
            if (QZ_GuiObject* found = child->findObject(text))
                return found;
    }
    return nullptr;
}

void QZ_GuiObject::setFlags(bool listed, bool immutable, bool siblings)
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        auto* gui = dynamic_cast<QZ_GuiObject*>(node);
        if (gui)
        {
            gui->messageMask = listed ? (gui->messageMask | QZ_GuiKind::kListed)
                                      : (gui->messageMask & ~QZ_GuiKind::kListed);
            gui->messageMask = immutable ? (gui->messageMask | QZ_GuiKind::kImmutable)
                                         : (gui->messageMask & ~QZ_GuiKind::kImmutable);
        }
        // The recursion passes true, or children after the first would keep their old flags.
        if (auto* child = dynamic_cast<QZ_GuiObject*>(node->getFirstChild()))
            child->setFlags(listed, immutable, true);
        if (!siblings)
            break;
    }
}

void QZ_GuiObject::dump()
{
    for (QZ_Tree* node = this; node; node = node->getNext())
    {
        QZ_STD::trace("%s @ %X", node->typeName(), static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(node)));
        if (auto* child = dynamic_cast<QZ_GuiObject*>(node->getFirstChild()))
            child->dump();
    }
}
