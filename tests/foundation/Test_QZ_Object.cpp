// Objects, trees and object hosts: broadcasts, echoes, child order and removal.
#include "TestSupport.h"
#include "QZ_Object.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestSupport::TraceCapture;

namespace
{
// One delivery as a Probe saw it. The pointers are kept for comparison and are not followed.
struct Received
{
    QZ_Object* sender;
    int type;
    int value;
    void* data;
};

// A named node that logs what it receives and counts its destruction.
class Probe : public QZ_Tree
{
public:
    explicit Probe(std::string probeName = "probe", std::int32_t mask = 0) : label(std::move(probeName))
    {
        // The mask goes in before any host is set, because a host stores the mask an object has at
        // the moment it registers.
        messageMask = mask;
    }
    // The counter is shared by all probes, so a test that checks it sets it to 0 first.
    ~Probe() override { ++destroyed; }
    // The label doubles as the node's name: findByName and the host's shutdown trace both go by
    // it, so changing the label renames the node.
    const char* typeName() const override { return label.c_str(); }
    // Deleting a node without unlinking it leaves the previous sibling's link on freed memory. A
    // test calls this on that sibling before deleting the parent, whose destructor would otherwise
    // follow the link.
    void forgetDeletedNext() { next = nullptr; }
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        // Logged before the callback runs, so the delivery is on record even if the callback takes
        // this probe out of its host.
        log.push_back({sender, type, value, data});
        if (onReceive)
            onReceive(*this);
        // The base class has to see the message too: the answer to an echo request comes from
        // there, not from Probe.
        QZ_Tree::receiveMessage(sender, type, value, data);
    }

    std::string label;
    std::vector<Received> log;
    std::function<void(Probe&)> onReceive;
    static inline int destroyed = 0;
};

// Names of a parent's children in link order, checking the back links on the way.
std::string childOrder(const QZ_Tree& parent)
{
    std::string names;
    const QZ_Tree* before = nullptr;
    // Each step must find the node just visited as its back link, and null for the first child, so
    // a one-sided relink fails here even when the names come out right.
    for (const QZ_Tree* c = parent.getFirstChild(); c; c = c->getNext())
    {
        BOOST_TEST(c->getPrev() == before);
        BOOST_TEST(c->getParent() == &parent);
        names += c->typeName();
        before = c;
    }
    return names;
}

// Registers nothing, so removal is immediate: lets huge trees move between hosts quickly.
class CountingHost : public QZ_ObjectHost
{
public:
    CountingHost() : QZ_ObjectHost(16, "CountingHost") {}
    // The base add is not called, so the registry stays empty and neither grows nor writes growth
    // notices. The node still gets its host pointer, since setHost does not leave that to add.
    void add(QZ_Object*) override { ++adds; }
    void remove(QZ_Object* object) override
    {
        ++removes;
        // The base call is still needed: for an object it has not registered it just clears the
        // object's host pointer.
        QZ_ObjectHost::remove(object);
    }
    int adds = 0;
    int removes = 0;
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ObjectHost_behaviour)

struct MaskRow
{
    // One shared bit with the stored mask is enough for delivery; 0 means no filtering.
    int mask;
    const char* reached; // letters of the probes that receive, in registry order
};
// Boost prints the row of a data-driven case through this operator, so each row type here has one.
std::ostream& operator<<(std::ostream& os, const MaskRow& r)
{
    return os << "mask " << r.mask;
}
// The probes' masks are a=4, b=0, c=4, d=1<<20 and e=6. Shift binds tighter than |, so the fifth
// row is 4 | (1 << 20): c and e match by bit 2, d by bit 20. With its zero mask, b is reached by
// message mask 0 alone.
const MaskRow kMaskRows[] = {
    {0, "bcde"},      // everyone but the sender, whatever their masks
    {4, "ce"},        // bit 2
    {2, "e"},         // bit 1
    {1 << 20, "d"},   // bit 20
    {4 | 1 << 20, "cde"},
    {8, ""},
};

BOOST_DATA_TEST_CASE(broadcast_reachesMatchingMasksButNotTheSender, boost::unit_test::data::make(kMaskRows), row)
{
    // Declared before the probes and so destroyed after them: each probe leaves the host in its
    // own destructor, and no survivors are left to report.
    QZ_ObjectHost host(10);
    Probe a("a", 4), b("b", 0), c("c", 4), d("d", 1 << 20), e("e", 6);
    for (Probe* p : {&a, &b, &c, &d, &e})
        p->setHost(&host);
    int payload = 0;
    a.sendMessage(row.mask, 7, 11, &payload);
    std::string reached;
    // This loop fixes the order of the letters, so the comparison checks who was reached, not in
    // which order.
    for (Probe* p : {&a, &b, &c, &d, &e})
        if (!p->log.empty())
        {
            reached += p->label;
            BOOST_TEST(p->log[0].sender == &a);
            BOOST_TEST(p->log[0].type == 7);
            BOOST_TEST(p->log[0].value == 11);
            BOOST_TEST(p->log[0].data == &payload);
        }
    BOOST_TEST(reached == row.reached);
}

BOOST_AUTO_TEST_CASE(echo_answersWithValueAsTypeAnd26)
{
    QZ_ObjectHost host(10);
    Probe asker("asker"), answerer("answerer");
    asker.setHost(&host);
    answerer.setHost(&host);
    int payload = 0;
    // Type 26 asks for an echo. The two numbers differ, so a reply that failed to swap them would
    // show. The asker does not receive its own broadcast, which leaves the reply as its single log
    // entry.
    asker.sendMessage(0, 26, 123, &payload);
    BOOST_REQUIRE(asker.log.size() == 1u);
    BOOST_TEST(asker.log[0].sender == &answerer);
    BOOST_TEST(asker.log[0].type == 123);
    BOOST_TEST(asker.log[0].value == 26);
    BOOST_TEST(asker.log[0].data == &payload);
}

BOOST_AUTO_TEST_CASE(sendWithoutHost_doesNothing)
{
    Probe alone;
    alone.sendMessage(0, 5, 5, nullptr);
    BOOST_TEST(alone.log.empty());
}

BOOST_AUTO_TEST_CASE(storedMask_isTheMaskAtRegistration)
{
    QZ_ObjectHost first(10), second(10);
    // Passing a host to the constructor registers the object at once, while its mask is still 0.
    QZ_Object early(&first);
    BOOST_TEST(early.getHost() == &first);
    // This changes the object but not the entry the host already holds.
    early.setMessageMask(4);
    BOOST_TEST(first.entryAt(0).mask == 0);

    Probe node("node");
    node.setHost(&first);
    node.setMessageMask(8);
    node.setHost(&first); // same host: nothing happens for a tree node
    BOOST_TEST(first.entryAt(1).mask == 0);
    // Changing hosts takes the node out of the first registry, leaving just the early object
    // there, and registers it anew in the second, which picks up the current mask 8.
    node.setHost(&second);
    BOOST_TEST(first.getCount() == 1);
    BOOST_TEST(second.entryAt(0).mask == 8);
}

BOOST_AUTO_TEST_CASE(remove_movesLastIntoTheGapAndAlwaysClearsHost)
{
    QZ_ObjectHost host(10);
    QZ_Object a(&host), b(&host), c(&host);
    // The registry goes from a, b, c to c, b: the last entry fills the gap, so removal does not
    // keep the order of registration.
    host.remove(&a);
    BOOST_TEST(host.getCount() == 2);
    BOOST_TEST(host.entryAt(0).object == &c);
    BOOST_TEST(host.entryAt(1).object == &b);
    BOOST_TEST(a.getHost() == nullptr);

    QZ_ObjectHost other(10);
    QZ_Object stranger(&other);
    host.remove(&stranger); // not registered here: only its host pointer goes
    BOOST_TEST(stranger.getHost() == nullptr);
    // The other host was not told, so it still lists the stranger.
    BOOST_TEST(other.getCount() == 1);
    // The stranger has lost its host pointer and is destroyed before this host. Left in the
    // registry, the entry would have the host's destructor send its farewell to a dead object.
    other.remove(&stranger);
}

struct GrowthRow
{
    int initial;
    int adds;
    int capacity;
    // Separated by single spaces, in the order the notices appear; empty when the array does not
    // grow.
    const char* notices; // the capacities the notices name
};
std::ostream& operator<<(std::ostream& os, const GrowthRow& r)
{
    return os << r.initial << '+' << r.adds;
}
// Growth comes with the add that makes the count equal the capacity, not with the one after it: 9
// adds leave 10 alone, the 10th raises it to 20, the 20th to 30. The step depends on the size
// reached: 10 from 0, 10 or 20, then 100, 1000 and 10000 from those capacities.
const GrowthRow kGrowthRows[] = {
    {10, 8, 10, ""},
    {10, 9, 10, ""},
    {10, 10, 20, "10"},
    {10, 20, 30, "10 20"},
    {100, 100, 200, "100"},
    {1000, 1000, 2000, "1000"},
    {10000, 10000, 20000, "10000"},
    {0, 1, 10, "0"},
};

BOOST_DATA_TEST_CASE(add_growsInStepsAndSaysSoInTheTrace, boost::unit_test::data::make(kGrowthRows), row)
{
    QZ_ObjectHost host(row.initial);
    QZ_Object object;
    TraceCapture out;
    for (int i = 0; i < row.adds; ++i)
        host.add(&object); // the host does not check for repeats
    std::string expected;
    std::string numbers = row.notices;
    // For "10 20" the first pass takes "10" and moves start to 3, the second finds no further
    // space and takes "20". Start is then 6, past the end, which stops the loop.
    for (std::size_t start = 0; start < numbers.size();)
    {
        std::size_t end = numbers.find(' ', start);
        if (end == std::string::npos)
            end = numbers.size();
        expected += "Number of Objects exceeded " + numbers.substr(start, end - start) +
                    ". Please increase initial size in QZ_Host!\n";
        start = end + 1;
    }
    BOOST_TEST(out.text() == expected);
    BOOST_TEST(host.getCapacity() == row.capacity);
    BOOST_TEST(host.getCount() == row.adds);
    // Removed as often as it was added, because the object is destroyed before the host and no
    // entry may be left for the host's destructor to message.
    for (int i = 0; i < row.adds; ++i)
        host.remove(&object);
}

BOOST_AUTO_TEST_CASE(add_pastTheLargestStep_keepsGrowingWithinTheArray)
{
    // The starting size lies above the largest one in the growth table, so this covers what
    // happens once the steps run out.
    QZ_ObjectHost host(100000);
    QZ_Object object;
    TraceCapture out;
    for (int i = 0; i < 100001; ++i)
        host.add(&object);
    // Strictly greater, since a free slot has to remain after each add.
    BOOST_TEST(host.getCapacity() > host.getCount());
    // Index 100000 is the first slot beyond the initial array, so reading it back shows that the
    // last add landed in the enlarged one.
    BOOST_TEST(host.entryAt(100000).object == &object);
    // A single notice means that the growth at the 100000th add also left room for the next one.
    BOOST_TEST(out.text() == "Number of Objects exceeded 100000. Please increase initial size in QZ_Host!\n");
    for (int i = 0; i < 100001; ++i)
        host.remove(&object);
}

BOOST_AUTO_TEST_CASE(broadcast_rereadsRegistryAfterEveryDelivery)
{
    // Four probes fit without growth. After b has left and late1 has joined there are four again,
    // and late2 as the fifth triggers the step from 5 to 15 in the middle of the broadcast.
    QZ_ObjectHost host(5); // small: the newcomers also force the array to move
    Probe sender("s"), b("b"), c("c"), d("d"), late1("late1"), late2("late2");
    for (Probe* p : {&sender, &b, &c, &d})
        p->setHost(&host);
    // b leaves: d moves into its place and misses this pass; c adds newcomers that are reached.
    b.onReceive = [&](Probe& self) { host.remove(&self); };
    c.onReceive = [&](Probe&) {
        late1.setHost(&host);
        late2.setHost(&host);
    };
    TraceCapture out;
    sender.sendMessage(0, 9, 0, nullptr);
    BOOST_TEST(out.text() == "Number of Objects exceeded 5. Please increase initial size in QZ_Host!\n");
    BOOST_TEST(b.log.size() == 1u);
    BOOST_TEST(c.log.size() == 1u);
    BOOST_TEST(d.log.empty());
    BOOST_TEST(late1.log.size() == 1u);
    BOOST_TEST(late2.log.size() == 1u);
    BOOST_TEST(host.getCapacity() == 15);
}

BOOST_AUTO_TEST_CASE(destroyingHost_tellsAndNamesSurvivors)
{
    // The probes live outside the inner block so that they outlast the host.
    Probe left("left"), right("right");
    // Capture has to start before the block, since the notices are written as the host is
    // destroyed at its end.
    TraceCapture trace;
    {
        QZ_ObjectHost host(10, "AudioHost");
        BOOST_TEST(std::string(host.getName()) == "AudioHost");
        left.setHost(&host);
        right.setHost(&host);
    }
    BOOST_TEST(left.getHost() == nullptr);
    BOOST_TEST(right.getHost() == nullptr);
    BOOST_TEST(left.log.size() == 1u);
    // The farewell is a message of type 0 with a null sender, as no object sent it.
    BOOST_TEST(left.log[0].type == 0);
    BOOST_TEST(left.log[0].sender == nullptr);
    BOOST_TEST(trace.contains("Object still alive while shutting down: left"), trace.text());
    BOOST_TEST(trace.contains("Object still alive while shutting down: right"), trace.text());
    // Without a name argument the host gets this default. The temporary lives to the end of the
    // full expression, long enough for the name to be copied into the string.
    BOOST_TEST(std::string(QZ_ObjectHost(10).getName()) == "ObjectHost");
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(QZ_Tree_behaviour)

// Four children A, B, C, D under a parent P; nodes are owned by the parent.
struct Family
{
    Probe* parent = new Probe("P");
    Probe* child[4];
    // Children are added in array order, so child[0] is A and child[3] is D whatever a test does
    // to the links later.
    Family()
    {
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            parent->addChild(child[i] = new Probe(names[i]));
    }
    // Deleting the parent deletes whatever is still linked below it. A test that unlinks a child
    // must link it back or delete it itself, and a host used with a Family is declared before it
    // so that the host outlives the nodes.
    ~Family() { delete parent; }
};

struct MoveRow
{
    int node;
    bool toFront;
    const char* order;
};
std::ostream& operator<<(std::ostream& os, const MoveRow& r)
{
    return os << r.node << (r.toFront ? " front" : " back");
}
// In the first row C goes to the front of ABCD, giving CABD. The rows {0, true} and {3, false}
// move a node to where it already stands and must change nothing.
const MoveRow kMoveRows[] = {
    {2, true, "CABD"}, {3, true, "DABC"}, {0, true, "ABCD"},
    {1, false, "ACDB"}, {0, false, "BCDA"}, {3, false, "ABCD"},
};

BOOST_DATA_TEST_CASE(moves_keepTheOthersInOrder, boost::unit_test::data::make(kMoveRows), row)
{
    Family f;
    if (row.toFront)
        f.child[row.node]->moveToFront();
    else
        f.child[row.node]->moveToBack();
    BOOST_TEST(childOrder(*f.parent) == row.order);
    BOOST_TEST(f.parent->numChildren() == 4);
}

BOOST_AUTO_TEST_CASE(unlinkAndInsert_relinkNeighboursAndParent)
{
    Family f;
    f.child[0]->unlink(); // the first: the parent's first child moves on
    BOOST_TEST(childOrder(*f.parent) == "BCD");
    // Inserting before the first child has to update the parent's first-child link as well, and
    // give the detached node its parent back.
    f.child[0]->insertBefore(f.child[1]);
    BOOST_TEST(childOrder(*f.parent) == "ABCD");
    // A is still linked at the front here, so insertAfter has to take it out of its old place
    // itself.
    f.child[0]->insertAfter(f.child[3]);
    BOOST_TEST(childOrder(*f.parent) == "BCDA");
    f.child[2]->unlink(); // a middle one
    BOOST_TEST(childOrder(*f.parent) == "BDA");
    // B is first in BDA, so C goes between B and D.
    f.child[2]->insertAfter(f.child[1]);
    BOOST_TEST(childOrder(*f.parent) == "BCDA");
}

BOOST_AUTO_TEST_CASE(findByName_searchesDepthFirstPreOrder)
{
    Family f;
    // Two nodes bear the name x: this one below B, and C. Pre-order visits B's subtree before C,
    // so this one must be found.
    Probe* deep = new Probe("x");
    f.child[1]->addChild(deep);
    f.child[2]->label = "x";
    BOOST_TEST(f.parent->findByName("x") == deep);
    // The search begins with the node it is called on.
    BOOST_TEST(f.parent->findByName("P") == f.parent);
    BOOST_TEST(f.parent->findByName("D") == f.child[3]);
    BOOST_TEST(f.child[2]->findByName("B") == nullptr); // earlier siblings are not searched
    BOOST_TEST(f.child[0]->findByName("D") == f.child[3]); // later siblings are
    BOOST_TEST(f.parent->findByName("nobody") == nullptr);
}

BOOST_AUTO_TEST_CASE(setHost_reachesSubtreeAndLaterSiblingsInPreOrder)
{
    // Declared before the family, so the nodes are destroyed while their host still exists.
    QZ_ObjectHost host(10);
    Family f;
    f.child[1]->addChild(new Probe("b1"));
    f.child[1]->addChild(new Probe("b2"));
    f.parent->setHost(&host);
    std::string order;
    for (int i = 0; i < host.getCount(); ++i)
        order += host.entryAt(i).object->typeName();
    // Registry order equals visiting order here, so the string shows the walk: a node, then its
    // subtree, then its next sibling.
    BOOST_TEST(order == "PABb1b2CD");

    // A node added under a registered parent joins the host at once.
    Probe* extra = new Probe("E");
    f.child[3]->addSibling(extra);
    BOOST_TEST(extra->getHost() == &host);
    BOOST_TEST(extra->getParent() == f.parent);
    // A null host makes the same walk and takes the nodes out, including the one added later.
    f.parent->setHost(nullptr);
    BOOST_TEST(host.getCount() == 0);
}

BOOST_AUTO_TEST_CASE(setHost_stopsAtANodeAlreadyThere)
{
    QZ_ObjectHost host(10);
    Family f;
    Probe* grandChild = new Probe("g");
    f.child[0]->addChild(grandChild);
    // The walk starts at A and does not climb, so the parent stays without a host.
    f.child[0]->setHost(&host); // A, its child and the later siblings B, C, D
    BOOST_TEST(host.getCount() == 5);
    grandChild->setHost(nullptr);
    f.child[1]->setHost(nullptr); // B, C, D leave as well
    BOOST_TEST(host.getCount() == 1);
    // The parent registers, then the walk meets A, which has this host already, and ends. The
    // count goes from 1 to 2, and the nodes behind A stay outside.
    f.parent->setHost(&host); // A is already there: neither its subtree nor B, C, D are visited
    BOOST_TEST(host.getCount() == 2);
    BOOST_TEST(grandChild->getHost() == nullptr);
    BOOST_TEST(f.child[1]->getHost() == nullptr);
    f.parent->setHost(nullptr);
    f.child[0]->setHost(nullptr);
}

BOOST_AUTO_TEST_CASE(deletingANode_deletesItsSubtreeAndLaterSiblings)
{
    QZ_ObjectHost host(10);
    Probe* parent = new Probe("P");
    Probe* a = new Probe("A");
    Probe* b = new Probe("B");
    Probe* c = new Probe("C");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    parent->addChild(new Probe("D"));
    c->addChild(new Probe("c1"));
    parent->setHost(&host);
    // Reset here because other tests have destroyed probes before.
    Probe::destroyed = 0;
    // The four are B, C, c1 and D. A comes before B in the sibling list and is spared.
    delete b; // without unlinking: C with c1, and D go too
    BOOST_TEST(Probe::destroyed == 4);
    BOOST_TEST(host.getCount() == 2); // P and A
    // Without this, deleting the parent would go from A to the freed B.
    a->forgetDeletedNext(); // its sibling link still points at B
    delete parent;
    // The four from before plus P and A.
    BOOST_TEST(Probe::destroyed == 6);
    BOOST_TEST(host.getCount() == 0);
}

BOOST_AUTO_TEST_CASE(derivedDestructor_stillSeesItsChildren)
{
    struct Counting : QZ_Tree
    {
        // Points outside the object, as the result is read after the object has been deleted.
        int* seen;
        explicit Counting(int* s) : seen(s) {}
        // This body runs before the QZ_Tree destructor, so the children count only if they are
        // still linked when the node's turn comes.
        ~Counting() override { *seen = numChildren(); }
    };
    // A value that numChildren cannot give, so a destructor that did not run would show.
    int seen = -1;
    // The middle node is deleted through the root rather than directly, which puts the order
    // chosen by the tree's own deletion to the test.
    QZ_Tree* root = new QZ_Tree;
    Counting* middle = new Counting(&seen);
    root->addChild(middle);
    middle->addChild(new QZ_Tree);
    middle->addChild(new QZ_Tree);
    delete root;
    BOOST_TEST(seen == 2);
}

BOOST_AUTO_TEST_CASE(destructors_seeNoLinkToAnAlreadyDeletedNode)
{
    // Links as addresses: the test compares them after the nodes are gone.
    using Address = std::uintptr_t;
    struct Seen
    {
        std::string label;
        Address parent;
        Address prev;
    };
    struct Recording : QZ_Tree
    {
        std::vector<Seen>* seen;
        std::string label;
        Recording(std::vector<Seen>* s, std::string l) : seen(s), label(std::move(l)) {}
        ~Recording() override
        {
            // Read in the derived destructor, before the base destructor runs, so the record shows
            // the links as user code would find them.
            seen->push_back({label, reinterpret_cast<Address>(getParent()), reinterpret_cast<Address>(getPrev())});
        }
        void forgetDeletedNext() { next = nullptr; }
    };
    // Declared ahead of the nodes and still needed at the end, since the destructors of R and S
    // add to it too.
    std::vector<Seen> seen;
    auto* root = new Recording(&seen, "R");
    auto* s = new Recording(&seen, "S");
    auto* t = new Recording(&seen, "T");
    auto* a = new Recording(&seen, "a");
    root->addChild(s);
    root->addChild(t);
    root->addChild(new Recording(&seen, "U"));
    t->addChild(a);
    t->addChild(new Recording(&seen, "b"));
    a->addChild(new Recording(&seen, "a1"));
    const auto address = [](const QZ_Tree* node) { return reinterpret_cast<Address>(node); };
    // T is deleted first and stays allocated until the others are gone; a is freed before
    // a1 and b are deleted, so their links to it read null.
    const std::vector<Seen> expected = {
        {"T", address(root), address(s)}, {"a", address(t), 0}, {"a1", 0, 0}, {"b", address(t), 0},
        {"U", address(root), address(t)},
    };

    delete t; // without unlinking: T, its subtree and U go; R and S stay
    // The loop below indexes both vectors, so a wrong length has to end the test here.
    BOOST_TEST_REQUIRE(seen.size() == expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        // Adds the expected label to a failure message, as the bare addresses would not tell which
        // node went wrong.
        BOOST_TEST_CONTEXT(expected[i].label)
        {
            BOOST_TEST(seen[i].label == expected[i].label);
            BOOST_TEST(seen[i].parent == expected[i].parent);
            BOOST_TEST(seen[i].prev == expected[i].prev);
        }
    }
    s->forgetDeletedNext(); // its sibling link still points at T
    delete root;
}

struct ShapeRow
{
    const char* shape;
    bool deep; // a chain of first children instead of a chain of siblings
};
std::ostream& operator<<(std::ostream& os, const ShapeRow& r)
{
    return os << r.shape;
}
const ShapeRow kShapeRows[] = {{"sibling chain", false}, {"child chain", true}};

BOOST_DATA_TEST_CASE(hugeTrees_areWalkedWithoutRecursion, boost::unit_test::data::make(kShapeRows), row)
{
    // Large enough that a walk using one stack frame per node would be likely to exhaust the
    // stack.
    constexpr int kNodes = 200000;
    Probe::destroyed = 0;
    Probe* root = new Probe("root");
    Probe* last = root;
    Probe* first = nullptr;
    for (int i = 0; i < kNodes; ++i)
    {
        // Just the final node has this name, so finding it takes a walk over the whole tree.
        Probe* node = new Probe(i == kNodes - 1 ? "last" : "n");
        if (row.deep)
            last->addChild(node); // last has no children yet: constant time
        else if (first)
            node->insertAfter(last);
        else
            root->addChild(first = node);
        last = node;
    }
    BOOST_TEST(root->findByName("last") == last);
    // A failed search has to come back out of the whole structure, and not merely get to its end.
    BOOST_TEST(root->findByName("missing") == nullptr);

    CountingHost host;
    root->setHost(&host);
    // The extra one is the root.
    BOOST_TEST(host.adds == kNodes + 1);
    BOOST_TEST(last->getHost() == &host);
    // Deleted while the host still exists, because each node signs off from it on the way out.
    delete root;
    BOOST_TEST(Probe::destroyed == kNodes + 1);
    BOOST_TEST(host.removes == kNodes + 1);
}

BOOST_AUTO_TEST_SUITE_END()
