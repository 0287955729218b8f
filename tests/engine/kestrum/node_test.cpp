/*
 * Exercises a tree node that keeps its children twice, as a numbered pointer array and as a chain
 * of sibling links, and that may own a counted payload object. Small trees are built from
 * one-letter names, changed by one operation and read back through childNames, which also checks
 * that array and chain agree. Calls on the array itself are followed by relink before the chain is
 * read. Payload lifetime is followed through a static destruction counter, which the base fixture
 * resets. The noFree switch is global, so tests that set it turn it off again before their own
 * nodes have to be freed.
 */
#include "engine/kestrum/node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kestrum::Node;
using Kestrum::Object;

// A payload that counts its destructions, so a test can tell a released payload from one that
// merely lost its node. The counter is shared by all instances.
class Counted : public Object {
public:
    explicit Counted(const char* name) : Object(name) {}
    ~Counted() override { ++destroyed; }
    static int destroyed;
};

int Counted::destroyed = 0;

// The children's names in array order, after checking that array, indexes,
// parents and the sibling chain in both directions agree.
std::string childNames(const Node& parent)
{
    std::string names;
    // This pointer follows the next links while the loop follows the array. Both have to give the
    // same node at each step, so a broken link is reported at the first index where they part.
    const Node* chained = parent.firstChild;
    for (int i = 0; i < parent.children.count; ++i) {
        const Node* child = parent.children.items[i];
        EXPECT_EQ(i, child->index) << "index of " << child->name();
        EXPECT_EQ(&parent, child->parent) << "parent of " << child->name();
        EXPECT_EQ(chained, child) << "chain at " << i;
        EXPECT_EQ(i == 0 ? nullptr : parent.children.items[i - 1], child->prev) << "prev at " << i;
        chained = child->next;
        names += child->name();
    }
    // After the last child the chain has to end. A link left over from a removed child would show
    // here even though the array looks right.
    EXPECT_EQ(nullptr, chained) << "chain longer than the array";
    EXPECT_EQ(parent.children.count == 0 ? nullptr : parent.children.items[parent.children.count - 1],
        parent.lastChild);
    if (parent.children.count == 0) {
        EXPECT_EQ(nullptr, parent.firstChild);
    }
    return names;
}

// Each character becomes one child, so "abcd" appends four. A null first argument to addNamedChild
// means there is no child to insert before, and the new one goes to the end.
void addNames(Node& parent, const char* names)
{
    for (const char* p = names; *p != '\0'; ++p) {
        const char name[2] = {*p, '\0'};
        parent.addNamedChild(nullptr, name);
    }
}

class KestrumNode : public ::testing::Test {
protected:
    void SetUp() override { Counted::destroyed = 0; }
    // The switch is reset here as well because a failed ASSERT leaves a test early, and nodes of
    // later tests would then not be freed.
    void TearDown() override { Kestrum::noFree = false; }

    Node* child(Node& parent, int i) { return parent.children.items[i]; }
};

TEST_F(KestrumNode, NewNodeIsUnlinked)
{
    const Node node;
    EXPECT_EQ(-1, node.index);
    EXPECT_EQ(1, node.owned);
    EXPECT_EQ(nullptr, node.payload);
    EXPECT_EQ(nullptr, node.parent);
    // Level 0 is the parent itself, so a node without a parent already gets null here.
    EXPECT_EQ(nullptr, node.ancestor(0));
    EXPECT_STREQ("", node.name());
    EXPECT_EQ(0, node.children.count);
}

TEST_F(KestrumNode, LinkingKeepsArrayAndChainInStep)
{
    // Each case starts from a root with children a to d and an empty second parent. Both are read
    // back afterwards, so a change that disturbs the parent it should leave alone fails too.
    struct Case {
        const char* name;
        std::function<void(Node& root, Node& other)> change;
        const char* expected;
        const char* expectedOther;
    };
    // Looks the child up at the moment of the call, so an index means the position after any
    // earlier change in the same case.
    auto at = [](Node& parent, int i) { return parent.children.items[i]; };
    const Case cases[] = {
        {"append", [](Node& root, Node&) { root.addNamedChild(nullptr, "e"); }, "abcde", ""},
        {"add before the first", [&](Node& root, Node&) { root.addNamedChild(at(root, 0), "e"); }, "eabcd", ""},
        {"add before a middle child", [&](Node& root, Node&) { root.addNamedChild(at(root, 2), "e"); }, "abecd", ""},
        {"add before another parent's child appends",
            [&](Node& root, Node& other) {
                // The child x belongs to the other parent and so marks no position in root. The
                // new node goes to the end of root, and the other parent still holds just x.
                other.addNamedChild(nullptr, "x");
                root.addNamedChild(at(other, 0), "e");
            },
            "abcde", "x"},
        {"insert a new node before the last",
            [&](Node& root, Node&) {
                // The new node has no parent yet. insertBefore takes the parent from the node it
                // is given, so e enters root in front of d.
                auto* node = new Node;
                node->setName("e");
                node->insertBefore(at(root, 3));
            },
            "abced", ""},
        {"unlink the first", [&](Node& root, Node&) { delete at(root, 0); }, "bcd", ""},
        {"unlink a middle child", [&](Node& root, Node&) { delete at(root, 1); }, "acd", ""},
        {"unlink the last", [&](Node& root, Node&) { delete at(root, 3); }, "abc", ""},
        {"unlink every child", [&](Node& root, Node&) {
             // Deleting a child also unlinks it, which lowers the count and ends this loop. Index
             // 0 is the current first child on every pass.
             while (root.children.count > 0) {
                 delete at(root, 0);
             }
         }, "", ""},
        {"move the last before the first", [&](Node& root, Node&) { at(root, 3)->moveBefore(at(root, 0)); }, "dabc", ""},
        {"move the first before a later child", [&](Node& root, Node&) { at(root, 0)->moveBefore(at(root, 2)); }, "bacd", ""},
        {"move to the end", [&](Node& root, Node&) { at(root, 0)->moveBefore(nullptr); }, "bcda", ""},
        {"move before itself stays", [&](Node& root, Node&) { at(root, 1)->moveBefore(at(root, 1)); }, "abcd", ""},
        {"move before the next stays", [&](Node& root, Node&) { at(root, 1)->moveBefore(at(root, 2)); }, "abcd", ""},
        {"move into another parent",
            [&](Node& root, Node& other) {
                other.addNamedChild(nullptr, "x");
                // The target decides the new parent: c leaves root, where d moves down to index 2,
                // and lands in front of x. The names become "abd" and "cx".
                at(root, 2)->moveBefore(at(other, 0));
            },
            "abd", "cx"},
        {"append to another parent", [&](Node& root, Node& other) { at(root, 1)->appendTo(&other); }, "acd", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        Node other;
        addNames(root, "abcd");
        c.change(root, other);
        EXPECT_EQ(c.expected, childNames(root));
        EXPECT_EQ(c.expectedOther, childNames(other));
    }
}

TEST_F(KestrumNode, UnlinkedNodeHasNoLinks)
{
    Node root;
    addNames(root, "abc");
    Node* b = child(root, 1);
    b->unlink();
    EXPECT_EQ(nullptr, b->parent);
    EXPECT_EQ(nullptr, b->prev);
    EXPECT_EQ(nullptr, b->next);
    EXPECT_EQ(-1, b->index);
    EXPECT_EQ("ac", childNames(root));
    // Unlinking a node that has no parent has to be harmless, since a node may be unlinked by hand
    // and deleted afterwards.
    b->unlink();
    // Once unlinked, b is no longer deleted along with root, so the test has to delete it.
    delete b;
}

TEST_F(KestrumNode, ChildArrayGrowsFrom16ByDoublingAndNeverShrinks)
{
    Node root;
    struct Step {
        int children;
        int capacity;
    };
    // The steps share one root and must ascend, because children are only added. The 17th child
    // finds 16 places taken and doubles them to 32, and the 33rd doubles those to 64.
    const Step steps[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}};
    for (const Step& step : steps) {
        while (root.children.count < step.children) {
            root.addChild(nullptr, nullptr);
        }
        EXPECT_EQ(step.capacity, root.children.capacity) << step.children << " children";
    }
    // Goes down to one child and then to none through clear. The capacity stays at 64 both times,
    // so a list that is refilled needs no new buffer.
    while (root.children.count > 1) {
        delete child(root, 0);
    }
    EXPECT_EQ(64, root.children.capacity);
    root.clear();
    EXPECT_EQ(64, root.children.capacity);
}

// The first entries lie inside the array, the others in a buffer it takes: every
// change across that border keeps array and chain in step.
TEST_F(KestrumNode, ChangesAcrossTheFirstEntriesKeepTheOrder)
{
    Node root;
    addNames(root, "abcdefghijklmnopqrst");
    // The first move takes t from the end to the front, giving "tabcdef...". The second takes a
    // from index 1 and puts it at index 6 of the rest, giving "tbcdefag...".
    root.children.move(19, 0);
    root.children.move(1, 6);
    // The moves above act on the array alone. relink rebuilds the sibling chain from the array
    // order, and without it childNames would find the old chain.
    root.relink();
    EXPECT_EQ("tbcdefaghijklmnopqrs", childNames(root));
    // Removing t and then e, which stands at index 3 by now, leaves "bcdfag...". X then goes in
    // front of d, the child at index 2.
    delete child(root, 0);
    delete child(root, 3);
    root.addNamedChild(child(root, 2), "X");
    EXPECT_EQ("bcXdfaghijklmnopqrs", childNames(root));
    // Deletes from the end until b, c and X are left, which brings the list back to its first
    // entries. The insertion at the front then has to shift what remains.
    while (root.children.count > 3) {
        delete child(root, root.children.count - 1);
    }
    root.addNamedChild(child(root, 0), "Y");
    EXPECT_EQ("YbcX", childNames(root));
    root.clear();
    addNames(root, "uvwxyz");
    EXPECT_EQ("uvwxyz", childNames(root));
}

// A child named by bytes that are not a whole text: they are taken as they are,
// without what follows them, and trimmed as every name is.
TEST_F(KestrumNode, ChildNamedByBytes)
{
    Node root;
    const char* line = "  Max Level  =30";
    // The first 13 bytes end just before the equals sign, and trimming takes the blanks at both
    // ends. With 5 bytes the name is "Max", and with 0 it is empty, but a child is still added.
    EXPECT_STREQ("Max Level", root.addNamedChild(nullptr, line, 13)->name());
    EXPECT_STREQ("Max", root.addNamedChild(nullptr, line, 5)->name());
    EXPECT_STREQ("", root.addNamedChild(nullptr, line, 0)->name());
    EXPECT_EQ(3, root.children.count);
}

TEST_F(KestrumNode, ArrayMoveAndRemoveRenumber)
{
    Node root;
    addNames(root, "abcde");
    // The target index counts positions after the child has been taken out: without a the list is
    // "bcde", and index 3 of that gives "bcdae".
    root.children.move(0, 3);
    root.relink();
    EXPECT_EQ("bcdae", childNames(root));
    root.children.move(4, 1);
    root.relink();
    EXPECT_EQ("becda", childNames(root));

    // remove takes the pointer out of the array without deleting the node, so it is kept here to
    // be pushed back.
    Node* removed = child(root, 2);
    root.children.remove(2);
    // The indexes are read before any relink, so remove has to renumber the later children itself.
    for (int i = 0; i < root.children.count; ++i) {
        EXPECT_EQ(i, child(root, i)->index);
    }
    root.children.push(removed);
    root.relink();
    EXPECT_EQ("bedac", childNames(root));
}

// Adding a payload as owned retains it once per node, so two nodes make a count of 2. Deleting
// root deletes both nodes, each gives back one reference, and the second of these destroys the
// payload exactly once.
TEST_F(KestrumNode, OwnedPayloadIsRetainedAndReleased)
{
    auto* payload = new Counted("p");
    auto* root = new Node;
    root->addChild(nullptr, payload);
    EXPECT_EQ(1, payload->refCount());
    root->addChild(nullptr, payload);
    EXPECT_EQ(2, payload->refCount());
    delete root;
    EXPECT_EQ(1, Counted::destroyed);
}

TEST_F(KestrumNode, UnownedPayloadIsOnlyPointedAt)
{
    auto* payload = new Counted("p");
    {
        // The node ends with this inner scope, so the check after it shows that the node's end
        // left the payload alone. Its count stayed at 0 and the test still has to delete it.
        Node root;
        Node* node = root.addChildUnowned(nullptr, payload);
        EXPECT_EQ(0, node->owned);
        EXPECT_EQ(payload, node->payload);
        EXPECT_EQ(0, payload->refCount());
    }
    EXPECT_EQ(0, Counted::destroyed);
    delete payload;
}

TEST_F(KestrumNode, InitSwapsTheOwnedPayload)
{
    auto* first = new Counted("first");
    auto* second = new Counted("second");
    Node node;
    node.init(first, true);
    EXPECT_EQ(1, first->refCount());
    // The node held the only reference to the first payload, so replacing it destroys that
    // payload. Passing null later drops the second one the same way, which brings the total to 2.
    node.init(second, true);
    EXPECT_EQ(1, Counted::destroyed);
    EXPECT_STREQ("second", node.name());
    node.init(nullptr, false);
    EXPECT_EQ(2, Counted::destroyed);
}

TEST_F(KestrumNode, PayloadIsCreatedOnDemand)
{
    Node node;
    EXPECT_STREQ("", node.name());
    EXPECT_EQ(nullptr, node.payload);

    // Asking for the value creates a payload the node retains, hence the count of 1. Reading the
    // name just before did not create one.
    node.value().assign("42");
    ASSERT_NE(nullptr, node.payload);
    EXPECT_EQ(1, node.payload->refCount());
    EXPECT_EQ(42, node.object()->value().toInt());

    Node named;
    EXPECT_STREQ("door", named.setName(" door "));
    EXPECT_STREQ("door", named.name());
    EXPECT_EQ(1, named.owned);
}

// A tree for searches. Two children of root are called alpha if case is ignored, Beta exists both
// at the top and below Alpha, and one child has no payload. The order of creation matters, since a
// search takes the first match.
class KestrumNodeFind : public KestrumNode {
protected:
    void SetUp() override
    {
        alpha = root.addNamedChild(nullptr, "Alpha");
        alphaBeta = alpha->addNamedChild(nullptr, "Beta");
        alphaGamma = alpha->addNamedChild(nullptr, "gamma");
        apple = root.addNamedChild(nullptr, "Apple");
        beta = root.addNamedChild(nullptr, "Beta");
        unnamed = root.addChild(nullptr, nullptr);
        secondAlpha = root.addNamedChild(nullptr, "ALPHA");
        secondAlphaX = secondAlpha->addNamedChild(nullptr, "x");
    }

    Node root;
    Node* alpha = nullptr;
    Node* alphaBeta = nullptr;
    Node* alphaGamma = nullptr;
    Node* apple = nullptr;
    Node* beta = nullptr;
    Node* unnamed = nullptr;
    Node* secondAlpha = nullptr;
    Node* secondAlphaX = nullptr;
};

TEST_F(KestrumNodeFind, FindsByNameAndPath)
{
    struct Case {
        const char* name;
        const char* path;
        // The number of characters compared in the first part of the path, with 0 meaning the
        // whole name. With 1, "a" gives Alpha, because it comes before Apple. With 0 the same text
        // finds nothing.
        int n;
        Node* expected;
    };
    // The search does not go back for another candidate. In "alpha\x" the first Alpha is taken,
    // and since it has no child x the result is null, although the later ALPHA has one.
    const Case cases[] = {
        {"case-insensitive", "alpha", 0, alpha},
        {"child by path", "ALPHA\\beta", 0, alphaBeta},
        {"other child by path", "alpha\\Gamma", 0, alphaGamma},
        {"a name of the root's own child", "beta", 0, beta},
        {"first letter", "a", 1, alpha},
        {"first two letters", "ap", 2, apple},
        {"first letter of a later child", "b", 1, beta},
        {"count applies to the first part only", "al\\beta", 2, alphaBeta},
        {"a prefix is no match without a count", "a", 0, nullptr},
        {"missing", "missing", 0, nullptr},
        {"missing grandchild", "alpha\\missing", 0, nullptr},
        {"first match decides", "alpha\\x", 0, nullptr},
        {"match without children", "apple\\beta", 0, nullptr},
        {"empty name finds the child without a name", "", 0, unnamed},
        {"null name", nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, root.find(c.path, c.n));
    }
}

TEST_F(KestrumNodeFind, ChildWithoutPayloadGetsOne)
{
    EXPECT_EQ(nullptr, unnamed->payload);
    // A name that matches nothing makes the search pass every child, and passing one without a
    // payload gives it one. A search can therefore change the tree.
    root.find("nothing", 0);
    ASSERT_NE(nullptr, unnamed->payload);
    EXPECT_STREQ("", unnamed->name());
}

TEST_F(KestrumNodeFind, AncestorClimbsOneLevelPerCount)
{
    // Level 0 is the parent and each further level climbs one more. Climbing past root gives null,
    // however many levels are left.
    EXPECT_EQ(alpha, alphaBeta->ancestor(0));
    EXPECT_EQ(&root, alphaBeta->ancestor(1));
    EXPECT_EQ(nullptr, alphaBeta->ancestor(2));
    EXPECT_EQ(nullptr, alphaBeta->ancestor(5));
}

TEST_F(KestrumNode, ClearDeletesTheSubtree)
{
    Node root;
    Node* a = root.addChild(nullptr, new Counted("a"));
    a->addChild(nullptr, new Counted("a1"));
    root.addChild(nullptr, new Counted("b"));
    root.clear();
    EXPECT_EQ(3, Counted::destroyed);
    EXPECT_EQ("", childNames(root));
    root.addNamedChild(nullptr, "c");
    EXPECT_EQ("c", childNames(root));
}

// Children keyed by their value, named by their original position.
struct Keyed {
    int key;
    char name;
};

// Reads the payload directly, so each sorted node must have one. The subtraction cannot overflow
// with the small keys used here, but could with keys near both ends of the int range.
int byKey(const Node* a, const Node* b) { return a->payload->value().toInt() - b->payload->value().toInt(); }

TEST_F(KestrumNode, SortsKeepEqualKeysInOrder)
{
    enum class Sort { quick, bubbleUp, bubbleDown };
    struct Case {
        const char* name;
        Sort sort;
        std::vector<int> keys;
    };
    std::vector<int> many;
    for (int i = 0; i < 60; ++i) {
        // Gives the keys -2, 0, 2, -1, 1 over and over, so each of the five occurs twelve times
        // among the 60 and ties are spread over the whole list.
        many.push_back((i * 7) % 5 - 2);
    }
    const Case cases[] = {
        {"quick, ties", Sort::quick, {3, 1, 3, 2, 1, 3, 2}},
        {"quick, all equal", Sort::quick, {5, 5, 5, 5}},
        {"quick, already sorted", Sort::quick, {1, 2, 3, 4, 5}},
        {"quick, reversed", Sort::quick, {5, 4, 3, 2, 1}},
        {"quick, many ties", Sort::quick, many},
        {"quick, one", Sort::quick, {1}},
        {"bubble ascending, ties", Sort::bubbleUp, {3, 1, 3, 2, 1, 3, 2}},
        {"bubble ascending, many ties", Sort::bubbleUp, many},
        {"bubble descending, ties", Sort::bubbleDown, {3, 1, 3, 2, 1, 3, 2}},
        {"bubble descending, many ties", Sort::bubbleDown, many},
        {"bubble, one", Sort::bubbleDown, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        std::vector<Keyed> expected;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // Names start at the exclamation mark, the first printable character after the blank,
            // because a blank would be trimmed away. Sixty names still fit below the end of ASCII
            // and stay distinct.
            const Keyed keyed{c.keys[i], static_cast<char>('!' + i)};
            expected.push_back(keyed);
            const char name[2] = {keyed.name, '\0'};
            root.addNamedChild(nullptr, name)->value().setInt(keyed.key);
        }
        // The standard stable sort gives the reference order. For keys 3, 1, 3, 2, 1, 3, 2 the
        // ascending order of original positions is 1, 4, 3, 6, 0, 2, 5. The descending case swaps
        // the comparison instead of reversing the result, so ties stay in their original order.
        std::stable_sort(expected.begin(), expected.end(), [&c](const Keyed& a, const Keyed& b) {
            return c.sort == Sort::bubbleDown ? a.key > b.key : a.key < b.key;
        });
        std::string expectedNames;
        for (const Keyed& keyed : expected) {
            expectedNames += keyed.name;
        }

        switch (c.sort) {
        case Sort::quick:
            // The upper bound is the index of the last child, not the count. With a single child
            // the range is 0 to 0.
            root.children.quickSort(byKey, 0, root.children.count - 1);
            break;
        case Sort::bubbleUp:
            root.children.bubbleSort(byKey, true);
            break;
        case Sort::bubbleDown:
            root.children.bubbleSort(byKey, false);
            break;
        }
        root.relink();
        EXPECT_EQ(expectedNames, childNames(root));
    }
}

TEST_F(KestrumNode, RelinkOfAnEmptyArrayLeavesTheEndsAlone)
{
    Node root;
    root.relink();
    EXPECT_EQ(nullptr, root.firstChild);
    EXPECT_EQ(nullptr, root.lastChild);
}

TEST_F(KestrumNode, NoFreeMakesClearDoNothing)
{
    Node root;
    auto* payload = new Counted("p");
    root.addChild(nullptr, payload);
    Kestrum::noFree = true;
    root.clear();
    EXPECT_EQ(1, root.children.count);
    EXPECT_NE(nullptr, root.firstChild);
    EXPECT_EQ(1, payload->refCount());
    // Has to happen before the scope ends: root is destroyed before TearDown runs, and with the
    // switch still on it would keep its child and payload.
    Kestrum::noFree = false;
}

// What the destructor leaves behind under noFree stays reachable from here, so
// a leak checker does not report it; volatile keeps the store.
Node** volatile keptItems = nullptr;

TEST_F(KestrumNode, NoFreeMakesDestructionDoNothing)
{
    auto* parent = new Node;
    auto* payload = new Counted("p");
    Node* child = parent->addChild(nullptr, payload);
    // Saved before the delete, because the array pointer can no longer be read from the parent
    // afterwards.
    keptItems = parent->children.items;

    Kestrum::noFree = true;
    delete parent;
    EXPECT_NE(nullptr, child->parent);
    EXPECT_EQ(0, child->index);
    EXPECT_EQ(1, payload->refCount());
    EXPECT_EQ(0, Counted::destroyed);

    Kestrum::noFree = false;
    // The parent's memory is gone but the child still points at it. Clearing the link keeps the
    // child's destructor from unlinking itself from a deleted node.
    child->parent = nullptr;
    delete child;
    EXPECT_EQ(1, Counted::destroyed);
}

} // namespace
