// Object model: QZ_Object (messages through a host), QZ_Tree (child/sibling links; sound
// modules, GUI objects and graphics hang in such trees) and QZ_ObjectHost (the registry that
// delivers a message from one registered object to the others, filtered by addressee-group
// bits). No locks: code that shares one host between threads serialises its calls itself.
// Trees may hold very long sibling or child chains: host propagation, search and deletion
// walk them iteratively, still calling each node's own virtual operation in pre-order.
#pragma once

#include <cstdint>

class QZ_ObjectHost;

// The message numbers the object model itself handles; the values are the design's, and the
// audio side (engine/QZ_EngineMessage.h) and the GUI (gui/QZ_GuiMessage.h) number theirs
// around them.
namespace QZ_ObjectMessage
{
enum Type : int
{
    kHostGoing = 0, // the object host is going away: forget it
    kEcho = 26,     // answer the sender with the message whose number is the value
};
} // namespace QZ_ObjectMessage

class QZ_Object
{
public:
    QZ_Object() = default;
    explicit QZ_Object(QZ_ObjectHost* host);
    QZ_Object(const QZ_Object&) = delete;
    QZ_Object& operator=(const QZ_Object&) = delete;
    virtual ~QZ_Object();

    virtual void setHost(QZ_ObjectHost* newHost);
    virtual void sendMessage(int mask, int type, int value, void* data);
    // Base handling: type 0 forgets the host, type 26 echoes (value as type, 26 as value).
    virtual void receiveMessage(QZ_Object* sender, int type, int value, void* data);
    virtual const char* typeName() const { return "Object"; }

    std::int32_t getMessageMask() const { return messageMask; }
    void setMessageMask(std::int32_t mask) { messageMask = mask; }
    QZ_ObjectHost* getHost() const { return host; }

protected:
    std::int32_t messageMask = 0;
    QZ_ObjectHost* host = nullptr;

    friend class QZ_ObjectHost;
};

class QZ_Tree : public QZ_Object
{
public:
    QZ_Tree() = default;
    // Deletes the first child and the next sibling, so the whole subtree and every later
    // sibling go too; the parent and previous sibling are not updated (unlink first).
    // Nodes are deleted in pre-order, each while its own links are still in place; a parent
    // or previous-sibling link to a node already deleted reads null in its destructor.
    ~QZ_Tree() override;

    // Same host: nothing happens (and nothing below is visited). Otherwise registers this
    // node, then its subtree and its later siblings with theirs.
    void setHost(QZ_ObjectHost* newHost) override;
    const char* typeName() const override { return "Tree Object"; }

    // Append a free node at the end of the sibling / child list; it joins this node's host.
    virtual void addSibling(QZ_Tree* node);
    virtual void addChild(QZ_Tree* node);
    virtual int numChildren() const;
    // Depth-first pre-order over this node, its subtree, then its later siblings.
    virtual QZ_Tree* findByName(const char* name);

    void unlink();
    void insertAfter(QZ_Tree* other);
    void insertBefore(QZ_Tree* other);
    void moveToFront();
    void moveToBack();

    QZ_Tree* getPrev() const { return prev; }
    QZ_Tree* getNext() const { return next; }
    QZ_Tree* getParent() const { return parent; }
    QZ_Tree* getFirstChild() const { return firstChild; }

protected:
    QZ_Tree* prev = nullptr;
    QZ_Tree* next = nullptr;
    QZ_Tree* parent = nullptr;
    QZ_Tree* firstChild = nullptr;
};

class QZ_ObjectHost
{
public:
    struct Entry
    {
        QZ_Object* object;
        std::int32_t mask;
    };

    explicit QZ_ObjectHost(int initialCapacity, const char* name = "ObjectHost");
    QZ_ObjectHost(const QZ_ObjectHost&) = delete;
    QZ_ObjectHost& operator=(const QZ_ObjectHost&) = delete;
    // Survivors get a type-0 message (they forget the host) and are named in the trace.
    virtual ~QZ_ObjectHost();

    // Stores {object, object's current mask}; traces a notice when it must grow
    // (by 10, 100, 1000, 10000 below 100, 1000, 10000, 100000; by 100000 beyond).
    virtual void add(QZ_Object* object);
    // Moves the last entry into the gap; always clears the object's host pointer.
    virtual void remove(QZ_Object* object);
    // Mask 0 reaches everyone but the sender; otherwise objects sharing a bit with mask.
    // Receivers may add or remove objects meanwhile: the walk re-reads the registry.
    virtual void broadcast(QZ_Object* sender, int mask, int type, int value, void* data);

    int getCount() const { return count; }
    int getCapacity() const { return capacity; }
    const Entry& entryAt(int index) const { return entries[index]; }
    const char* getName() const { return name; }

private:
    Entry* entries = nullptr;
    int count = 0;
    int capacity = 0;
    char name[32] = {};
};
