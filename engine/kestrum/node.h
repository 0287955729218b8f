#pragma once
#include <cstdint>

#include "engine/kestrum/object.h"
#include "engine/kestrum/string.h"

namespace Kestrum {

// Set once shutdown or an abort begins: from then on node destruction,
// Node::clear and child-array destruction do nothing, so static objects torn
// down late never touch freed memory.
extern bool noFree;

// The tree node behind every engine list, registry and database tree.
//
// Entry i of a parent's child array is its i-th child, whose index is i, and
// the sibling chain (firstChild, next, ..., lastChild) visits the same nodes
// in the same order. A parent owns its child nodes; the payload is shared by
// reference count when owned is 1 and merely pointed at when it is 0.
class Node {
public:
    // Negative when a goes before b.
    using Compare = int (*)(const Node* a, const Node* b);

    class ChildArray {
    public:
        ChildArray() = default;
        ChildArray(const ChildArray&) = delete;
        ChildArray& operator=(const ChildArray&) = delete;
        ~ChildArray();

        // Room for one more entry: 16 at first, then twice as many. The first
        // inlineCount entries lie inside the array itself (most nodes have no
        // more children); a heap buffer of capacity entries is taken for more.
        void grow();
        // Appends node and sets its index.
        void push(Node* node);
        // Removes entry i, renumbering the later ones.
        void remove(int i);
        // Moves entry from to the place of entry to, shifting and renumbering
        // the entries between.
        void move(int from, int to);
        // Ascending; ties keep the order of the nodes' indexes, which the sort
        // leaves alone. Relink afterwards.
        void quickSort(Compare compare, int first, int last);
        // Swaps neighbours only when they are strictly out of order, so equal
        // keys keep their order. Relink afterwards.
        void bubbleSort(Compare compare, bool ascending);

        Node** items = nullptr;
        int count = 0;
        int capacity = 0;

    private:
        static constexpr int inlineCount = 4;
        Node* inline_[inlineCount];
    };

    Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // Gives the node item as its payload, retained when own; a payload the
    // node owned before is released. Links and children stay as they are.
    void init(Object* item, bool own);

    // A new child holding item (retained), in front of before when that is
    // one of this node's children, else at the end.
    Node* addChild(Node* before, Object* item);
    // The same without a reference on the payload.
    Node* addChildUnowned(Node* before, Object* item);
    // A new child whose payload is a new Object with that name.
    Node* addNamedChild(Node* before, const char* name);
    // The same, named by the length bytes at name (no zero byte among them).
    Node* addNamedChild(Node* before, const char* name, int length);

    void appendTo(Node* newParent);
    void insertBefore(Node* sibling);
    void unlink();
    // Unlinks, then inserts before sibling, or appends to the old parent when
    // sibling is null.
    void moveBefore(Node* sibling);

    // The payload, created on demand as an empty Object the node owns.
    Object* object();
    String& value();
    // The payload's name, "" without a payload.
    const char* name() const;
    const char* setName(const char* text);

    // The first child whose name matches, case-insensitively; with n > 0 only
    // the first n characters count. "a\b" looks for b in the first child a.
    Node* find(const char* name, int n = 0);
    // The parent for n = 0, one level higher for each further count.
    Node* ancestor(int n) const;
    // Deletes every child.
    void clear();
    // Rebuilds indexes, sibling chain and first and last child from the array.
    void relink();

    std::uint8_t flag = 0;
    std::uint8_t flag2 = 0;
    int index = -1;
    Object* payload = nullptr;
    int owned = 1;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
    Node* parent = nullptr;
    ChildArray children;

private:
    Node* adopt(Node* child, Node* before);
};

} // namespace Kestrum
