/*
 * Builds an ordered tree whose nodes keep their children twice, in an array for access by position
 * and as a chain of prev and next. appendTo, insertBefore and unlink update both, along with each
 * child's index. The sorts reorder only the array, so relink has to follow to rebuild the chain
 * and the indexes. A node holds a reference to its payload only when it owns it. While noFree is
 * set, destructors and clear release nothing.
 */
#include "engine/kestrum/node.h"

#include <cstring>

namespace Kestrum {

bool noFree = false;

namespace {

int upper(char c)
{
    // Made unsigned first so that bytes above 127 do not turn negative; only ASCII letters are
    // folded.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

// Whether name equals the first partLength characters of part, ignoring ASCII
// case; with n > 0 only the first n characters are compared.
bool namesMatch(const char* name, const char* part, std::size_t partLength, int n)
{
    for (std::size_t i = 0; n <= 0 || i < static_cast<std::size_t>(n); ++i) {
        // Past its end the part reads as 0, so a longer name fails there and an equal one ends the
        // loop, which never reads beyond the name's terminator. With n = 3, "Texture" matches the
        // part "texel".
        const int a = i < partLength ? upper(part[i]) : 0;
        const int b = upper(name[i]);
        if (a != b) {
            return false;
        }
        if (a == 0) {
            return true;
        }
    }
    return true;
}

void swapEntries(Node** items, int a, int b)
{
    Node* kept = items[a];
    items[a] = items[b];
    items[b] = kept;
}

} // namespace

Node::ChildArray::~ChildArray()
{
    if (!noFree && items != inline_) {
        delete[] items;
    }
}

void Node::ChildArray::grow()
{
    const bool inside = items == inline_;
    // While the inline entries are in use, capacity already says 16 though only inlineCount
    // entries exist, hence the second test. The first move to the heap therefore allocates 16, and
    // a full array of 16 goes to 32.
    if (count < capacity && !(inside && count == inlineCount)) {
        return;
    }
    if (capacity == 0) {
        items = inline_;
        capacity = 16;
        return;
    }
    // Out of the inline entries the room stays as it was; out of room it doubles.
    const int larger = count < capacity ? capacity : capacity * 2;
    auto** bigger = new Node*[static_cast<std::size_t>(larger)];
    for (int i = 0; i < count; ++i) {
        bigger[i] = items[i];
    }
    if (!inside) {
        delete[] items;
    }
    items = bigger;
    capacity = larger;
}

void Node::ChildArray::push(Node* node)
{
    grow();
    items[count] = node;
    node->index = count;
    ++count;
}

void Node::ChildArray::remove(int i)
{
    if (i < 0 || i >= count) {
        return;
    }
    // Closes the gap and renumbers the nodes behind it. The removed node's own index is left for
    // unlink to reset.
    for (int j = i + 1; j < count; ++j) {
        items[j - 1] = items[j];
        items[j - 1]->index = j - 1;
    }
    --count;
}

void Node::ChildArray::move(int from, int to)
{
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    // The nodes between the two positions shift by one towards the gap. In A B C D, moving 3 to 1
    // gives A D B C.
    Node* moving = items[from];
    if (from < to) {
        for (int i = from; i < to; ++i) {
            items[i] = items[i + 1];
            items[i]->index = i;
        }
    } else {
        for (int i = from; i > to; --i) {
            items[i] = items[i - 1];
            items[i]->index = i;
        }
    }
    items[to] = moving;
    moving->index = to;
}

void Node::ChildArray::quickSort(Compare compare, int first, int last)
{
    if (first < 0) {
        first = 0;
    }
    if (last >= count) {
        last = count - 1;
    }
    while (first < last) {
        // The middle entry serves as pivot, which keeps the splits even on input that is already
        // sorted.
        swapEntries(items, first, first + (last - first) / 2);
        const Node* pivot = items[first];
        int j = first;
        for (int i = first + 1; i <= last; ++i) {
            int c = compare(items[i], pivot);
            // Ties go by the old position, which makes the sort stable. This works because
            // swapEntries leaves the indexes alone, and it needs them to be correct when the sort
            // starts.
            if (c == 0) {
                // The indexes still hold the positions from before the sort.
                c = items[i]->index < pivot->index ? -1 : (items[i]->index > pivot->index ? 1 : 0);
            }
            if (c < 0) {
                ++j;
                swapEntries(items, i, j);
            }
        }
        // Entries up to j sort before the pivot, so j is its final place. The left part is sorted
        // by recursion and the right part by the loop.
        swapEntries(items, first, j);
        quickSort(compare, first, j - 1);
        first = j + 1;
    }
}

void Node::ChildArray::bubbleSort(Compare compare, bool ascending)
{
    if (count < 2) {
        return;
    }
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < count; ++i) {
            const int c = compare(items[i], items[i + 1]);
            // Equal entries are not swapped in either direction, so they keep their order. The
            // loop ends only after a pass without swaps, so compare must be consistent.
            if (ascending ? c >= 1 : c < 0) {
                swapEntries(items, i, i + 1);
                swapped = true;
            }
        }
    }
}

Node::Node() = default;

Node::~Node()
{
    if (noFree) {
        return;
    }
    // Leaves the parent first, so that it no longer refers to this node while the children and the
    // payload go.
    unlink();
    clear();
    if (owned != 0 && payload != nullptr) {
        payload->release();
    }
}

void Node::init(Object* item, bool own)
{
    // Retained before the old payload is released, so that setting the same object again cannot
    // drop its last reference in between.
    if (own && item != nullptr) {
        item->retain();
    }
    if (owned != 0 && payload != nullptr) {
        payload->release();
    }
    payload = item;
    owned = own ? 1 : 0;
    flag = 0;
    flag2 = 0;
}

Node* Node::addChild(Node* before, Object* item)
{
    auto* child = new Node;
    child->init(item, true);
    return adopt(child, before);
}

Node* Node::addChildUnowned(Node* before, Object* item)
{
    auto* child = new Node;
    // No reference is taken, so the item must stay alive as long as the node uses it.
    child->init(item, false);
    return adopt(child, before);
}

Node* Node::addNamedChild(Node* before, const char* name)
{
    return addChild(before, new Object(name));
}

Node* Node::addNamedChild(Node* before, const char* name, int length)
{
    auto* item = new Object();
    item->setName(name, length);
    return addChild(before, item);
}

Node* Node::adopt(Node* child, Node* before)
{
    // A before that is null or belongs to another parent is ignored, and the child goes to the
    // end.
    if (before != nullptr && before->parent == this) {
        child->insertBefore(before);
    } else {
        child->appendTo(this);
    }
    return child;
}

void Node::appendTo(Node* newParent)
{
    if (newParent == nullptr) {
        return;
    }
    unlink();
    newParent->children.push(this);
    // Read after unlink, which changes lastChild if this node was already the last one here.
    prev = newParent->lastChild;
    next = nullptr;
    if (prev != nullptr) {
        prev->next = this;
    } else {
        newParent->firstChild = this;
    }
    newParent->lastChild = this;
    parent = newParent;
}

void Node::insertBefore(Node* sibling)
{
    if (sibling == nullptr || sibling == this || sibling->parent == nullptr) {
        return;
    }
    // Done before sibling->index is read, because leaving the same parent can shift it. Then X
    // inserted before B in A B C is pushed at 3 and moved to 1, giving A X B C.
    unlink();
    Node* p = sibling->parent;
    p->children.push(this);
    p->children.move(index, sibling->index);
    prev = sibling->prev;
    next = sibling;
    if (prev != nullptr) {
        prev->next = this;
    } else {
        p->firstChild = this;
    }
    sibling->prev = this;
    parent = p;
}

void Node::unlink()
{
    if (parent == nullptr) {
        return;
    }
    ChildArray& siblings = parent->children;
    int i = index;
    if (i < 0 || i >= siblings.count || siblings.items[i] != this) {
        // The indexes are stale while a sort awaits its relink.
        for (i = 0; i < siblings.count && siblings.items[i] != this; ++i) {
        }
    }
    // If the search found nothing, i equals the count and remove does nothing.
    siblings.remove(i);
    if (prev != nullptr) {
        prev->next = next;
    } else {
        parent->firstChild = next;
    }
    if (next != nullptr) {
        next->prev = prev;
    } else {
        parent->lastChild = prev;
    }
    parent = nullptr;
    prev = nullptr;
    next = nullptr;
    index = -1;
}

void Node::moveBefore(Node* sibling)
{
    // A sibling without a parent is refused before unlink, so the node keeps its place. Null moves
    // the node to the end of its present parent.
    if (sibling == this || (sibling != nullptr && sibling->parent == nullptr)) {
        return;
    }
    Node* oldParent = parent;
    unlink();
    if (sibling != nullptr) {
        insertBefore(sibling);
    } else if (oldParent != nullptr) {
        appendTo(oldParent);
    }
}

Object* Node::object()
{
    // The payload is made on first use and owned by the node. name() avoids this and returns the
    // empty string instead.
    if (payload == nullptr) {
        payload = new Object();
        payload->retain();
        owned = 1;
    }
    return payload;
}

String& Node::value() { return object()->value(); }

const char* Node::name() const { return payload != nullptr ? payload->name() : emptyString; }

const char* Node::setName(const char* text) { return object()->setName(text); }

Node* Node::find(const char* name, int n)
{
    if (name == nullptr) {
        return nullptr;
    }
    // A backslash separates the levels of a path. Only the first child matching a part is
    // followed, with no return to a later one of the same name, and n limits the first part only.
    const char* slash = std::strchr(name, '\\');
    const std::size_t partLength
        = slash != nullptr ? static_cast<std::size_t>(slash - name) : std::strlen(name);
    for (int i = 0; i < children.count; ++i) {
        Node* child = children.items[i];
        if (namesMatch(child->object()->name(), name, partLength, n)) {
            return slash != nullptr ? child->find(slash + 1, 0) : child;
        }
    }
    return nullptr;
}

Node* Node::ancestor(int n) const
{
    // n counts from the parent: 0 gives the parent, 1 the grandparent, and null results when the
    // tree ends sooner.
    Node* p = parent;
    for (int i = 0; i < n && p != nullptr; ++i) {
        p = p->parent;
    }
    return p;
}

void Node::clear()
{
    if (noFree) {
        return;
    }
    for (int i = 0; i < children.count; ++i) {
        Node* child = children.items[i];
        // Detached by hand so that unlink in the child's destructor returns at once and does not
        // shift the array being walked.
        child->parent = nullptr;
        child->prev = nullptr;
        child->next = nullptr;
        child->index = -1;
        delete child;
    }
    children.count = 0;
    firstChild = nullptr;
    lastChild = nullptr;
}

void Node::relink()
{
    const int count = children.count;
    if (count == 0) {
        return;
    }
    Node** items = children.items;
    // The array's order is taken as the true one, and every index and link is rewritten from it.
    for (int i = 0; i < count; ++i) {
        items[i]->index = i;
        items[i]->parent = this;
        items[i]->prev = i > 0 ? items[i - 1] : nullptr;
        items[i]->next = i + 1 < count ? items[i + 1] : nullptr;
    }
    firstChild = items[0];
    lastChild = items[count - 1];
}

} // namespace Kestrum
