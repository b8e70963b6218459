// The object model: messages through a host, and the tree's child and sibling links.
#include "QZ_Object.h"

#include "QZ_STD.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Trees hang thousands of nodes in one sibling chain (a view's controls), so host
// propagation, search and deletion walk with an explicit stack instead of recursing. Each
// node is still reached through its own virtual operation, in the same pre-order the
// recursive form has: the node, its first child's subtree and later siblings, then its own
// later siblings. The walker marks the node it hands an operation to; that node's base
// implementation then handles itself only and leaves its links to the walker.
namespace
{
thread_local QZ_Tree* hostVisit = nullptr;
thread_local QZ_Tree* findVisit = nullptr;

// A node waiting for deletion, with which of its back links point at nodes the walk has
// already freed. Those links are cleared before the node is deleted: its destructor must
// not reach freed memory through them (recursion would still have had them allocated).
struct PendingDelete
{
    QZ_Tree* node;
    bool parentGone;
    bool prevGone;
};

struct DeleteWalk
{
    std::vector<PendingDelete> pending;
    QZ_Tree* deleting = nullptr;
    bool deletingParentGone = false;
};
thread_local DeleteWalk* activeDelete = nullptr;

// First child on top, so it is taken before the later siblings. ownerGone: the node whose
// links these are is freed once its destructor ends (every node but the one deleted first).
void pushDeleteLinks(std::vector<PendingDelete>& pending, QZ_Tree* next, QZ_Tree* firstChild, bool ownerGone,
                     bool ownerParentGone)
{
    if (next)
        pending.push_back({next, ownerParentGone, ownerGone});
    if (firstChild)
        pending.push_back({firstChild, ownerGone, false});
}

// First child on top, so it is taken before the later siblings.
void pushLinks(std::vector<QZ_Tree*>& pending, QZ_Tree* next, QZ_Tree* firstChild)
{
    if (next)
        pending.push_back(next);
    if (firstChild)
        pending.push_back(firstChild);
}

// Takes the visit mark when it is this node's.
bool takeMark(QZ_Tree*& mark, QZ_Tree* node)
{
    if (mark != node)
        return false;
    mark = nullptr;
    return true;
}

int grownCapacity(int capacity)
{
    if (capacity < 100)
        return capacity + 10;
    if (capacity < 1000)
        return capacity + 100;
    if (capacity < 10000)
        return capacity + 1000;
    if (capacity < 100000)
        return capacity + 10000;
    return capacity + 100000; // past the designed range: keep growing rather than overrun
}
} // namespace

// --- QZ_Object -------------------------------------------------------------------------------

QZ_Object::QZ_Object(QZ_ObjectHost* newHost)
{
    if (newHost)
    {
        host = newHost;
        host->add(this);
    }
}

QZ_Object::~QZ_Object()
{
    if (host)
        host->remove(this);
}

void QZ_Object::setHost(QZ_ObjectHost* newHost)
{
    if (host)
        host->remove(this);
    host = newHost;
    if (host)
        host->add(this);
}

void QZ_Object::sendMessage(int mask, int type, int value, void* data)
{
    if (host)
        host->broadcast(this, mask, type, value, data);
}

void QZ_Object::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    switch (type)
    {
    case QZ_ObjectMessage::kHostGoing: // the host is going away
        host = nullptr;
        break;
    case QZ_ObjectMessage::kEcho: // echo: the reply's type is the value received
        if (sender)
            sender->receiveMessage(this, value, QZ_ObjectMessage::kEcho, data);
        break;
    default:
        break;
    }
}

// --- QZ_Tree ---------------------------------------------------------------------------------

QZ_Tree::~QZ_Tree()
{
    if (activeDelete && takeMark(activeDelete->deleting, this))
    {
        pushDeleteLinks(activeDelete->pending, next, firstChild, true, activeDelete->deletingParentGone);
        firstChild = next = nullptr;
        return;
    }
    DeleteWalk walk;
    DeleteWalk* outer = activeDelete;
    activeDelete = &walk;
    // This node stays allocated until the walk is over, and so does its parent.
    pushDeleteLinks(walk.pending, next, firstChild, false, false);
    firstChild = next = nullptr;
    while (!walk.pending.empty())
    {
        const PendingDelete item = walk.pending.back();
        walk.pending.pop_back();
        if (item.parentGone)
            item.node->parent = nullptr;
        if (item.prevGone)
            item.node->prev = nullptr;
        walk.deleting = item.node;
        walk.deletingParentGone = item.parentGone;
        delete item.node;
    }
    activeDelete = outer;
}

void QZ_Tree::setHost(QZ_ObjectHost* newHost)
{
    const bool visited = takeMark(hostVisit, this);
    if (newHost == host)
        return;
    QZ_Object::setHost(newHost);
    if (visited)
        return;

    QZ_Tree* outer = hostVisit;
    std::vector<QZ_Tree*> pending;
    pushLinks(pending, next, firstChild);
    while (!pending.empty())
    {
        QZ_Tree* node = pending.back();
        pending.pop_back();
        const bool alreadyThere = node->host == newHost; // stops the walk below that node
        hostVisit = node;
        node->setHost(newHost);
        hostVisit = nullptr;
        if (!alreadyThere)
            pushLinks(pending, node->next, node->firstChild);
    }
    hostVisit = outer;
}

void QZ_Tree::addSibling(QZ_Tree* node)
{
    if (next)
    {
        // The last sibling appends; the chain is walked rather than forwarded step by step.
        QZ_Tree* last = next;
        while (last->next)
            last = last->next;
        last->addSibling(node);
        return;
    }
    next = node;
    node->prev = this;
    node->parent = parent;
    if (host)
        node->setHost(host);
}

void QZ_Tree::addChild(QZ_Tree* node)
{
    if (firstChild)
    {
        firstChild->addSibling(node);
        return;
    }
    firstChild = node;
    node->parent = this;
    if (host)
        node->setHost(host);
}

int QZ_Tree::numChildren() const
{
    int n = 0;
    for (const QZ_Tree* child = firstChild; child; child = child->next)
        ++n;
    return n;
}

QZ_Tree* QZ_Tree::findByName(const char* name)
{
    const bool visited = takeMark(findVisit, this);
    if (std::strcmp(typeName(), name) == 0)
        return this;
    if (visited)
        return nullptr;

    QZ_Tree* outer = findVisit;
    QZ_Tree* found = nullptr;
    std::vector<QZ_Tree*> pending;
    pushLinks(pending, next, firstChild);
    while (!found && !pending.empty())
    {
        QZ_Tree* node = pending.back();
        pending.pop_back();
        findVisit = node;
        found = node->findByName(name);
        findVisit = nullptr;
        pushLinks(pending, node->next, node->firstChild);
    }
    findVisit = outer;
    return found;
}

void QZ_Tree::unlink()
{
    if (prev)
    {
        prev->next = next;
        if (next)
            next->prev = prev;
    }
    else
    {
        if (next)
            next->prev = nullptr;
        if (parent)
            parent->firstChild = next;
    }
    prev = next = parent = nullptr;
}

void QZ_Tree::insertAfter(QZ_Tree* other)
{
    unlink();
    prev = other;
    next = other->next;
    parent = other->parent;
    other->next = this;
    if (next)
        next->prev = this;
}

void QZ_Tree::insertBefore(QZ_Tree* other)
{
    unlink();
    prev = other->prev;
    next = other;
    parent = other->parent;
    other->prev = this;
    if (prev)
        prev->next = this;
    else if (parent)
        parent->firstChild = this;
}

void QZ_Tree::moveToFront()
{
    while (prev)
    {
        QZ_Tree* before = prev;
        before->unlink();
        before->insertAfter(this);
    }
}

void QZ_Tree::moveToBack()
{
    while (next)
    {
        QZ_Tree* after = next;
        after->unlink();
        after->insertBefore(this);
    }
}

// --- QZ_ObjectHost ---------------------------------------------------------------------------

QZ_ObjectHost::QZ_ObjectHost(int initialCapacity, const char* hostName)
    : capacity(initialCapacity > 0 ? initialCapacity : 0)
{
    entries = static_cast<Entry*>(QZ_STD::alloc(sizeof(Entry) * capacity, 16, __FILE__, __LINE__));
    if (entries)
        std::memset(static_cast<void*>(entries), 0, sizeof(Entry) * capacity);
    std::strncpy(name, hostName ? hostName : "ObjectHost", sizeof name - 1);
}

QZ_ObjectHost::~QZ_ObjectHost()
{
    for (int i = 0; i < count; ++i)
    {
        QZ_Object* object = entries[i].object;
        object->receiveMessage(nullptr, QZ_ObjectMessage::kHostGoing, 0, this);
        QZ_STD::trace("Object still alive while shutting down: %s", object->typeName());
    }
    QZ_STD::free(entries, __FILE__, __LINE__);
}

void QZ_ObjectHost::add(QZ_Object* object)
{
    if (count >= capacity - 1)
    {
        QZ_STD::trace("Number of Objects exceeded %d. Please increase initial size in QZ_Host!", capacity);
        const int newCapacity = grownCapacity(capacity);
        auto* grown = static_cast<Entry*>(QZ_STD::alloc(sizeof(Entry) * newCapacity, 16, __FILE__, __LINE__));
        std::memset(static_cast<void*>(grown), 0, sizeof(Entry) * newCapacity);
        if (count > 0)
            std::memcpy(static_cast<void*>(grown), entries, sizeof(Entry) * count);
        if (entries)
            QZ_STD::free(entries, __FILE__, __LINE__);
        entries = grown;
        capacity = newCapacity;
    }
    entries[count].object = object;
    entries[count].mask = object->getMessageMask();
    ++count;
}

void QZ_ObjectHost::remove(QZ_Object* object)
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].object == object)
        {
            --count;
            entries[i] = entries[count];
            break;
        }
    }
    object->host = nullptr;
}

void QZ_ObjectHost::broadcast(QZ_Object* sender, int mask, int type, int value, void* data)
{
    // A receiver may add or remove objects: count and the array are read anew every step.
    for (int i = 0; i < count; ++i)
    {
        const Entry entry = entries[i];
        if (entry.object == sender)
            continue;
        if (mask != 0 && (entry.mask & mask) == 0)
            continue;
        entry.object->receiveMessage(sender, type, value, data);
    }
}
