#pragma once
#include <cstddef>

#include "engine/kestrum/string.h"

namespace Kestrum {

class Archive;

// Root of all engine objects: a name, a value and a reference count.
//
// An object allocated through the class's operator new starts with count 0
// and is deleted by the release that brings the count from 1 to 0. Every
// other object (static, member, stack) has count -1 and is never deleted by
// release. Classes derived from Object must keep Object as their first and
// only base, so that the object starts where its allocated block starts.
class Object {
public:
    Object();
    explicit Object(const char* name);
    Object(const char* name, const char* value);
    // Copies name and value; the count follows the allocation rule.
    Object(const Object& other);
    // Copies name and value; the count stays.
    Object& operator=(const Object& other);
    virtual ~Object();

    virtual const char* className() const;
    // A new heap object of the same class.
    virtual Object* clone() const;
    // Reads or writes the object; for Object the name only.
    virtual void archive(Archive& archive);

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    // Placement construction is not a heap allocation: such objects get -1.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Adds 1 unless the count is negative; returns the count.
    int retain();
    // Above 0: subtracts 1 and deletes the object when it reaches 0. Counts
    // of 0 and -1 are left alone. Returns the count (0 once deleted).
    int release();
    int refCount() const { return referenceCount_; }

    const char* name() const { return name_.chars(); }
    // Null clears; the name is kept trimmed. Returns the new name.
    const char* setName(const char* text);
    // The length bytes at text (length < 1: none) as the name, trimmed.
    const char* setName(const char* text, int length);
    String& value() { return value_; }
    const String& value() const { return value_; }

    // Blocks this thread has allocated through operator new whose object has
    // not been constructed yet.
    static int pendingAllocations();

private:
    int initialReferenceCount() const;

    String name_;
    String value_;
    int referenceCount_;
};

} // namespace Kestrum
