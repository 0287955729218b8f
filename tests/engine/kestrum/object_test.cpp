/*
 * Checks how a reference-counted base object learns where it lives and what its count then does.
 * An object made by its own new-expression starts at 0 and is deleted by the release that brings
 * it back to 0. One that is static, on the stack, a member or placed in given storage stays at -1
 * and is not counted. The link between an allocation and its constructor is kept as a number of
 * pending allocations, which has to be 0 again after each construction, failed ones included.
 * Names, values, copies and clones are covered at the end.
 */
#include "engine/kestrum/object.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Kestrum::Object;

// Counts its destructions, so a test can tell how often release deleted it.
class DtorCounter : public Object {
public:
    DtorCounter() = default;
    // Takes an argument so that evaluating it can throw before the constructor body is entered.
    explicit DtorCounter(int) {}
    ~DtorCounter() override { ++destroyed; }
    const char* className() const override { return "DtorCounter"; }

    static int destroyed;
};

int DtorCounter::destroyed = 0;

// Has static storage, so its count is -1. Several tests use it, and none may delete it or change
// its count.
DtorCounter staticCounter;

// Holds another object as a member.
class Holder : public Object {
public:
    // Lies inside the memory of the Holder but has no new-expression of its own. It must not be
    // taken for a heap object, since deleting it alone would be wrong.
    DtorCounter member;
};

// Takes an object built in its new-expression's arguments.
class Wrapper : public Object {
public:
    explicit Wrapper(Object* wrapped) : inner(wrapped) {}
    Object* inner;
};

class Throwing : public Object {
public:
    // The Object base is complete when this throws, so the failure comes after the base
    // constructor has dealt with the allocation.
    Throwing() { throw std::runtime_error("constructor failed"); }
};

int failingArgument() { throw std::runtime_error("argument failed"); }

class KestrumObject : public ::testing::Test {
protected:
    void SetUp() override { DtorCounter::destroyed = 0; }
};

TEST_F(KestrumObject, StartingCountFollowsWhereTheObjectLives)
{
    struct Case {
        const char* name;
        // Builds the object, reads its count while it is alive and cleans up, so that each case
        // leaves nothing for the next.
        std::function<int()> countOf;
        int expected;
    };
    const Case cases[] = {
        {"static", [] { return staticCounter.refCount(); }, -1},
        {"stack",
            [] {
                DtorCounter local;
                return local.refCount();
            },
            -1},
        {"heap",
            [] {
                auto* heap = new DtorCounter;
                const int count = heap->refCount();
                delete heap;
                return count;
            },
            0},
        {"member of a heap object",
            [] {
                auto* holder = new Holder;
                const int count = holder->member.refCount();
                delete holder;
                return count;
            },
            -1},
        {"heap object holding a member",
            [] {
                auto* holder = new Holder;
                const int count = holder->refCount();
                delete holder;
                return count;
            },
            0},
        {"placement construction",
            [] {
                // The storage is a local array with the alignment of Object. Placement new
                // allocates nothing, so the count is -1, and the destructor is called by hand
                // because there is no memory to delete.
                alignas(Object) unsigned char storage[sizeof(Object)];
                auto* placed = new (storage) Object;
                const int count = placed->refCount();
                placed->~Object();
                return count;
            },
            -1},
        {"heap copy of a static",
            [] {
                // The copy gets its count from its own place, not from the source: a source at -1
                // still gives a heap copy at 0.
                auto* copy = new DtorCounter(staticCounter);
                const int count = copy->refCount();
                delete copy;
                return count;
            },
            0},
        {"stack copy of a heap object",
            [] {
                auto* heap = new Object("n", "v");
                Object copy(*heap);
                // The source is deleted before the count is read, so the copy has to stand on its
                // own.
                delete heap;
                return copy.refCount();
            },
            -1},
        {"clone",
            [] {
                Object original("n");
                Object* clone = original.clone();
                const int count = clone->refCount();
                delete clone;
                return count;
            },
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.countOf());
        // A pending allocation left here could make a later stack object pass for a heap object.
        EXPECT_EQ(0, Object::pendingAllocations());
    }
}

TEST_F(KestrumObject, StaticObjectIsNeverCountedOrDeleted)
{
    EXPECT_EQ(-1, staticCounter.retain());
    EXPECT_EQ(-1, staticCounter.release());
    EXPECT_EQ(-1, staticCounter.release());
    EXPECT_EQ(-1, staticCounter.refCount());
    EXPECT_EQ(0, DtorCounter::destroyed);
}

TEST_F(KestrumObject, UnretainedHeapObjectSurvivesRelease)
{
    auto* object = new DtorCounter;
    // A release without a matching retain neither goes below 0 nor deletes, so the test still has
    // to delete the object.
    EXPECT_EQ(0, object->release());
    EXPECT_EQ(0, DtorCounter::destroyed);
    EXPECT_EQ(0, object->refCount());
    delete object;
    EXPECT_EQ(1, DtorCounter::destroyed);
}

TEST_F(KestrumObject, LastReleaseDeletesExactlyOnce)
{
    auto* object = new DtorCounter;
    EXPECT_EQ(1, object->retain());
    EXPECT_EQ(2, object->retain());
    EXPECT_EQ(1, object->release());
    EXPECT_EQ(0, DtorCounter::destroyed);
    // This release deletes the object, and the 0 it returns is the last thing that may be used.
    // The count cannot be read from the object any more.
    EXPECT_EQ(0, object->release());
    EXPECT_EQ(1, DtorCounter::destroyed);
}

TEST_F(KestrumObject, ObjectsBuiltInsideAnotherNewExpressionAreBothHeapObjects)
{
    // The memory for the Wrapper is taken before its argument is built, so two allocations are
    // open at once and the inner constructor runs first. Each object has to be matched with its
    // own block.
    auto* wrapper = new Wrapper(new DtorCounter);
    EXPECT_EQ(0, wrapper->refCount());
    EXPECT_EQ(0, wrapper->inner->refCount());
    // The inner object is reached through the wrapper and is not deleted by it, so it has to go
    // first.
    delete wrapper->inner;
    delete wrapper;
    EXPECT_EQ(0, Object::pendingAllocations());
}

TEST_F(KestrumObject, FailedConstructionLeavesNoPendingAllocation)
{
    // The argument throws after the memory was taken but before any constructor ran. The language
    // then frees the memory, and the pending entry has to vanish with it.
    EXPECT_THROW(delete new DtorCounter(failingArgument()), std::runtime_error);
    EXPECT_EQ(0, Object::pendingAllocations());
    EXPECT_THROW(delete new Throwing, std::runtime_error);
    EXPECT_EQ(0, Object::pendingAllocations());
    // A stack object built right after the failures shows that nothing of them is left to be
    // mistaken for its own allocation.
    DtorCounter local;
    EXPECT_EQ(-1, local.refCount());
}

TEST_F(KestrumObject, HeapObjectsOfAnotherThreadStartAtZero)
{
    // Neither 0 nor -1, so a thread that did not store its result is noticed.
    int count = 99;
    std::thread loader([&count] {
        auto* object = new Object("loaded");
        count = object->refCount();
        delete object;
    });
    loader.join();
    EXPECT_EQ(0, count);
}

TEST_F(KestrumObject, ThreadsAllocatingAtOnceKeepTheRule)
{
    constexpr int perThread = 2000;
    // Each thread counts its errors in its own slot, so no lock is needed. The heap and the stack
    // object are built in turn to catch one thread's allocation being credited to an object of the
    // other.
    auto work = [](int* wrong) {
        for (int i = 0; i < perThread; ++i) {
            auto* heap = new Object;
            Object local;
            if (heap->refCount() != 0 || local.refCount() != -1) {
                ++*wrong;
            }
            delete heap;
        }
    };
    int wrong[2] = {0, 0};
    std::thread a(work, &wrong[0]);
    std::thread b(work, &wrong[1]);
    a.join();
    b.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}

TEST_F(KestrumObject, NamesAreTrimmedAndValuesKept)
{
    Object named("  door  ");
    EXPECT_STREQ("door", named.name());
    EXPECT_STREQ("", named.value().chars());

    Object pair(" key ", " value ");
    EXPECT_STREQ("key", pair.name());
    EXPECT_STREQ(" value ", pair.value().chars());

    EXPECT_STREQ("x y", pair.setName("\tx y \n"));
    EXPECT_STREQ("x y", pair.name());
    pair.setName(nullptr);
    EXPECT_STREQ("", pair.name());
    EXPECT_STREQ("", Object().name());
}

TEST_F(KestrumObject, CopyAssignmentCopiesTextButKeepsTheCount)
{
    auto* target = new Object("old", "1");
    // Raises the count to 1. The source lies on the stack and has -1, so an assignment that copied
    // the count as well would show.
    target->retain();
    const Object source("new", "2");
    *target = source;
    EXPECT_STREQ("new", target->name());
    EXPECT_STREQ("2", target->value().chars());
    EXPECT_EQ(1, target->refCount());
    // Gives back the only reference, which deletes the target.
    target->release();
}

TEST_F(KestrumObject, CloneCopiesNameAndValue)
{
    const Object original("name", "value");
    Object* clone = original.clone();
    EXPECT_STREQ("Object", clone->className());
    EXPECT_STREQ("name", clone->name());
    EXPECT_STREQ("value", clone->value().chars());
    delete clone;
}

TEST_F(KestrumObject, DeletingThroughTheBaseRunsTheDerivedDestructor)
{
    Object* object = new DtorCounter;
    EXPECT_STREQ("DtorCounter", object->className());
    delete object;
    EXPECT_EQ(1, DtorCounter::destroyed);
}

} // namespace
