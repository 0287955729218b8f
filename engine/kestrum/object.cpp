#include "engine/kestrum/object.h"

#include <cassert>
#include <functional>
#include <new>

#include "engine/kestrum/archive.h"

namespace Kestrum {
namespace {

struct PendingBlock {
    const void* address;
    std::size_t size;
};

// Addresses between allocation and construction. An entry lives only for the
// span of one new-expression, so the record holds no more than the nesting
// depth of new-expressions in constructor arguments. It is per thread because
// loader threads allocate objects too; being trivially destructible it stays
// usable while other thread-local objects are torn down.
constexpr int heapObjectLimit = 64;
thread_local PendingBlock heapObjects[heapObjectLimit];
thread_local int heapObjectCount = 0;

// Removes the entry for address; true when there was one. The newest entry
// is the likeliest, so the search runs from the top.
bool forget(const void* address)
{
    for (int i = heapObjectCount - 1; i >= 0; --i) {
        if (heapObjects[i].address == address) {
            for (int j = i + 1; j < heapObjectCount; ++j) {
                heapObjects[j - 1] = heapObjects[j];
            }
            --heapObjectCount;
            return true;
        }
    }
    return false;
}

#ifndef NDEBUG
// An Object inside a pending block but not at its start belongs to a class
// that placed another base before Object; it would wrongly count -1.
bool insidePendingBlock(const void* address)
{
    const std::less<const char*> before;
    const auto* p = static_cast<const char*>(address);
    for (int i = 0; i < heapObjectCount; ++i) {
        const auto* block = static_cast<const char*>(heapObjects[i].address);
        if (!before(p, block) && before(p, block + heapObjects[i].size)) {
            return true;
        }
    }
    return false;
}
#endif

} // namespace

Object::Object() : referenceCount_(initialReferenceCount()) {}

Object::Object(const char* name) : name_(name), referenceCount_(initialReferenceCount())
{
    name_.trim(0);
}

Object::Object(const char* name, const char* value)
    : name_(name), value_(value), referenceCount_(initialReferenceCount())
{
    name_.trim(0);
}

Object::Object(const Object& other)
    : name_(other.name_), value_(other.value_), referenceCount_(initialReferenceCount())
{
}

Object& Object::operator=(const Object& other)
{
    name_.copyFrom(other.name_);
    value_.copyFrom(other.value_);
    return *this;
}

Object::~Object() = default;

const char* Object::className() const { return "Object"; }

Object* Object::clone() const { return new Object(*this); }

void Object::archive(Archive& archive) { archive.placeString(name_); }

void* Object::operator new(std::size_t size)
{
    if (heapObjectCount == heapObjectLimit) {
        throw std::bad_alloc();
    }
    void* block = ::operator new(size);
    heapObjects[heapObjectCount++] = PendingBlock{block, size};
    return block;
}

void Object::operator delete(void* block) noexcept
{
    // Still recorded when a constructor argument threw before construction.
    forget(block);
    ::operator delete(block);
}

int Object::retain()
{
    if (referenceCount_ >= 0) {
        ++referenceCount_;
    }
    return referenceCount_;
}

int Object::release()
{
    if (referenceCount_ <= 0) {
        return referenceCount_;
    }
    if (--referenceCount_ == 0) {
        delete this;
        return 0;
    }
    return referenceCount_;
}

const char* Object::setName(const char* text)
{
    name_.assign(text);
    name_.trim(0);
    return name_.chars();
}

const char* Object::setName(const char* text, int length)
{
    name_.setBytes(text, length);
    name_.trim(0);
    return name_.chars();
}

int Object::pendingAllocations() { return heapObjectCount; }

int Object::initialReferenceCount() const
{
    // With Object as the first and only base, the Object constructor runs
    // first in the block and this equals the address operator new returned.
    if (forget(this)) {
        return 0;
    }
    assert(!insidePendingBlock(this));
    return -1;
}

} // namespace Kestrum
