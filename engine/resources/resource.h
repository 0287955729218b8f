#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"
#include "engine/kestrum/string.h"

#include <cstddef>
#include <cstdint>

namespace Ombrel {

class Ras;

// One named block of data read from an archive or a loose file: a pixel map,
// a palette or an alpha map. The object's name is the resource name without
// its extension; the block is the whole record with one zero byte after it.
class Resource : public Kestrum::Object {
public:
    class Factory;

    // Every record begins with its total length and a 40-byte name with extension.
    static constexpr int headLength = 44;
    static constexpr int nameLength = 40;

    explicit Resource(const char* name);
    ~Resource() override;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Frees the old block and takes one of n bytes plus a zero byte at n.
    std::uint8_t* allocate(int n);
    // The record's first int (its length), 0 without a block.
    virtual int dataLength() const;
    virtual const char* type() const = 0;
    // Copies a record that is not the own block into a new block (it must hold
    // at least its own length), then reads the fields from the own block. A
    // record whose lengths, offsets or counts do not fit is a fatal error.
    virtual void parse(const std::uint8_t* record = nullptr);

    // Drops one reference; a resource of a loner archive releases the archive
    // first. Nothing once shutdown has begun.
    int release();

    // A stamp that changes whenever the block's contents do: taken at
    // construction, by parse, and by changed(), which a writer into the data
    // must call. No two resources ever share a stamp, so a stamp names one
    // state of one resource (caches of derived data key on it).
    std::uint64_t version() const { return version_; }
    void changed();

    Ras* owner = nullptr;
    std::uint8_t* block = nullptr;
    int blockLength = 0;
    // Where the record was read from, for error messages.
    Kestrum::String origin;

protected:
    // The record's own length, checked against the block: at least the head
    // and what the type needs, at most the block.
    int checkedLength(int minimum) const;
    [[noreturn]] void corrupt(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    std::uint64_t version_ = 0;
};

// Creates the resources of one type; registered by type name at construction.
class Resource::Factory : public Kestrum::Object {
public:
    explicit Factory(const char* type);
    virtual Resource* create(const char* name) = 0;
};

// The registered factories, not owned.
Kestrum::Node& resourceFactories();
// A new resource of that name from the factory of that type (any letter case);
// null when no factory has that type.
Resource* createResource(const char* type, const char* name);

} // namespace Ombrel
