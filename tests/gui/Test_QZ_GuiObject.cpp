// GUI objects: numbering, names, searches in the tree, flags and dumps.
#include "TestSupport.h"
#include "QZ_GuiObject.h"
#include "QZ_ViewMan.h"

#include <boost/test/unit_test.hpp>

#include <string>

namespace
{
// Allocates with new and hands the object to the caller, who either links it into a tree or
// deletes it directly.
QZ_GuiObject* named(const char* text, QZ_ViewMan* viewMan = nullptr)
{
    auto* object = new QZ_GuiObject(viewMan);
    object->setName(text);
    return object;
}

// root -> {a -> {a1}, b}; a later sibling c of root; the whole chain is owned by root.
struct SmallTree
{
    // These initialisers run before the constructor body, so all five nodes exist by the time they
    // are linked.
    QZ_GuiObject* root = named("root");
    QZ_GuiObject* a = named("a");
    QZ_GuiObject* a1 = named("a1");
    QZ_GuiObject* b = named("b");
    QZ_GuiObject* c = named("c");
    SmallTree()
    {
        // The order of linking fixes the order of siblings: a goes in before b, which makes b a
        // later sibling of a.
        root->addChild(a);
        a->addChild(a1);
        root->addChild(b);
        // c stands beside root and not below it, so it tells a walk over root's subtree from one
        // that also follows siblings.
        root->addSibling(c);
    }
    ~SmallTree() { delete root; }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_GuiObjectSuite)

BOOST_AUTO_TEST_CASE(newObject_isListedGuiObjectWithoutNumberOrName)
{
    QZ_GuiObject object(nullptr);
    BOOST_TEST(object.getFlags() == 0x100400u);
    BOOST_TEST(object.getObjectId() == 0);
    BOOST_TEST(object.isListed());
    BOOST_TEST(object.isMutable());
    BOOST_TEST(std::string(object.typeName()).empty());
    BOOST_TEST(object.getViewMan() == nullptr);
}

BOOST_AUTO_TEST_CASE(objectsTakeConsecutiveNumbersFromTheirViewManager)
{
    // Declared before the objects so that it is destroyed after them; they hold a pointer to it.
    QZ_ViewMan viewMan(nullptr);
    QZ_GuiObject first(&viewMan);
    QZ_GuiObject second(&viewMan);
    // Numbers are compared with each other, so the test does not depend on where a view manager
    // starts counting.
    BOOST_TEST(second.getObjectId() == first.getObjectId() + 1);
    BOOST_TEST(viewMan.getNextObjectID() == second.getObjectId() + 1);
    BOOST_TEST(first.getViewMan() == &viewMan);
}

BOOST_AUTO_TEST_CASE(setName_keepsAtMost31Characters)
{
    QZ_GuiObject object(nullptr);
    object.setName("Knob");
    BOOST_TEST(std::string(object.typeName()) == "Knob");
    const std::string longName(40, 'x');
    object.setName(longName.c_str());
    BOOST_TEST(std::string(object.getName()) == std::string(31, 'x'));
    // A null text is a valid argument and empties the name.
    object.setName(nullptr);
    BOOST_TEST(std::string(object.getName()).empty());
}

BOOST_AUTO_TEST_CASE(findObject_coversSubtreeAndLaterSiblingsOnly)
{
    SmallTree tree;
    BOOST_TEST(tree.root->findObject("a1") == tree.a1);
    BOOST_TEST(tree.root->findObject("c") == tree.c);
    BOOST_TEST(tree.a->findObject("b") == tree.b); // later sibling of a
    // The search goes down and forward only. b has no children and no later sibling, so nothing
    // but b itself is looked at.
    BOOST_TEST(tree.b->findObject("a") == nullptr); // earlier sibling
    BOOST_TEST(tree.a1->findObject("root") == nullptr); // ancestor
    BOOST_TEST(tree.root->findObject("missing") == nullptr);
    BOOST_TEST(tree.root->findObject(nullptr) == nullptr);
    // findByName of the tree finds GUI objects by their name as well.
    BOOST_TEST(tree.root->findByName("a1") == tree.a1);
}

BOOST_AUTO_TEST_CASE(findObject_comparesOnly32Bytes)
{
    const std::string stored(31, 'n');
    QZ_GuiObject* object = named(stored.c_str());
    // The stored name fills 32 bytes with its terminator. Byte 32 is that terminator in the name
    // but 'z' in the query, so the two differ.
    const std::string query = stored + "zzzz"; // differs only from the 32nd character on
    BOOST_TEST(object->findObject(query.c_str()) == nullptr);
    // The added zero belongs to the string, so the first 32 bytes are 31 times 'n' and a
    // terminator, exactly as stored.
    const std::string query32 = stored + std::string(1, '\0');
    BOOST_TEST(object->findObject(query32.c_str()) == object);
    delete object;

    // A 32-byte query whose first 32 characters equal a 31-character name plus terminator
    // never occurs, so two texts equal over 32 bytes count as the same name.
    QZ_GuiObject* shortName = named("abc");
    // The literal goes on with "def" behind an embedded zero. The match shows that the comparison
    // ends at the first terminator.
    BOOST_TEST(shortName->findObject("abc\0def") == shortName);
    delete shortName;
}

BOOST_AUTO_TEST_CASE(setFlags_changesSubtreeAndSiblingsOnlyWhenAsked)
{
    SmallTree tree;
    // With the last argument false the walk covers root and all below it, including b as sibling
    // of a, but leaves root's own sibling c alone.
    tree.root->setFlags(false, true, false);
    for (QZ_GuiObject* node : {tree.root, tree.a, tree.a1, tree.b})
    {
        BOOST_TEST(!node->isListed());
        BOOST_TEST(!node->isMutable());
    }
    BOOST_TEST(tree.c->isListed());
    BOOST_TEST(tree.c->isMutable());

    tree.root->setFlags(true, false, true);
    for (QZ_GuiObject* node : {tree.root, tree.a, tree.a1, tree.b, tree.c})
    {
        BOOST_TEST(node->isListed());
        BOOST_TEST(node->isMutable());
        // This bit is part of a new object's flags and has to survive both calls.
        BOOST_TEST((node->getFlags() & 0x400u) != 0u);
    }
}

BOOST_AUTO_TEST_CASE(dump_tracesEveryReachableObjectInOrder)
{
    SmallTree tree;
    TestSupport::TraceCapture capture;
    tree.a->dump();
    const std::string text = capture.text();
    const auto posA = text.find("a @ ");
    const auto posA1 = text.find("a1 @ ");
    const auto posB = text.find("b @ ");
    // A missing entry gives npos, the largest value, so a lost b would still pass the order check
    // below. Presence is therefore tested separately.
    BOOST_TEST((posA != std::string::npos && posA1 != std::string::npos && posB != std::string::npos));
    BOOST_TEST((posA < posA1 && posA1 < posB));
    // The dump starts at a, and its parent is not part of the walk.
    BOOST_TEST(text.find("root @ ") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(receiveCom_isIgnoredByPlainObjects)
{
    QZ_GuiObject object(nullptr);
    object.receiveCom("COM_ANY", "text");
    BOOST_TEST(object.getFlags() == 0x100400u);
}

BOOST_AUTO_TEST_SUITE_END()
