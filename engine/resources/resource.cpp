/*
 * Holds the raw record of a resource, checks its lengths and creates resources by type name. A
 * loader calls allocate(), fills the block and then calls parse(), which here only renews the
 * version stamp unless it is given a foreign record to copy first. checkedLength() tests the
 * record's stated length against the block and ends in corrupt() when they disagree. Factories
 * enter a shared list as they are constructed, and createResource() searches that list.
 */
#include "engine/resources/resource.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/kestrum/byte_reader.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "engine/resources/ras.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Ombrel {

// The factories live here, beside createResource, so that every program that
// reads archives links them.
Palette::Factory paletteFactory;
Pixelmap::Factory pixelmapFactory;
Alpha::Factory alphaFactory;

namespace {

// Loader threads parse while the main thread draws.
std::uint64_t nextStamp()
{
    // Atomic, so two threads never draw the same stamp. The first one given out is 1.
    static std::atomic<std::uint64_t> stamps{0};
    return ++stamps;
}

} // namespace

Resource::Resource(const char* name) : Kestrum::Object(name), version_(nextStamp()) {}

Resource::~Resource() { delete[] block; }

std::uint8_t* Resource::allocate(int n)
{
    delete[] block;
    // Cleared before the new allocation, so that if new throws, the destructor does not free the
    // old block twice.
    block = nullptr;
    blockLength = 0;
    if (n < 0) {
        n = 0;
    }
    // For n = 44 this takes 45 bytes and puts the zero at index 44; blockLength stays 44 and does
    // not count it.
    block = new std::uint8_t[static_cast<std::size_t>(n) + 1];
    block[n] = 0;
    blockLength = n;
    return block;
}

int Resource::dataLength() const
{
    if (block == nullptr || blockLength < 4) {
        return 0;
    }
    return static_cast<int>(Kestrum::ByteReader::load32(block));
}

void Resource::parse(const std::uint8_t* record)
{
    // The own block must not be copied: allocate() would free it before memcpy reads it.
    if (record != nullptr && record != block) {
        const auto n = static_cast<int>(Kestrum::ByteReader::load32(record));
        if (n < headLength) {
            corrupt("the record length %d is below the %d bytes of its head", n, headLength);
        }
        std::memcpy(allocate(n), record, static_cast<std::size_t>(n));
    }
    changed();
}

void Resource::changed() { version_ = nextStamp(); }

int Resource::release()
{
    if (isShuttingDown()) {
        return refCount();
    }
    // The owner stays set: deleting the archive clears it, and a later holder's
    // release must still reach the archive.
    if (owner != nullptr && owner->isLoner) {
        // Comes before the base call, which may delete this object and the owner field with it.
        owner->release();
    }
    return Kestrum::Object::release();
}

int Resource::checkedLength(int minimum) const
{
    // The stated length may be read only once the block is known to hold a head. With a block of
    // 100 bytes and a minimum of 60, a length of 80 is returned, while 50 and 120 are both
    // refused.
    if (block == nullptr || blockLength < headLength) {
        corrupt("the record is shorter than the %d bytes of its head", headLength);
    }
    const int length = dataLength();
    if (length < minimum) {
        corrupt("the record length %d is below the %d bytes its fields take", length, minimum);
    }
    if (length > blockLength) {
        corrupt("the record length %d passes the %d bytes read", length, blockLength);
    }
    return length;
}

void Resource::corrupt(const char* format, ...) const
{
    char reason[400];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    if (origin.length() > 0) {
        // The archive as the system names it.
        fatal("Resource %s.%s in %s is corrupt: %s.", name(), type(), translatePath(origin.chars()).c_str(), reason);
    }
    fatal("Resource %s.%s is corrupt: %s.", name(), type(), reason);
}

Resource::Factory::Factory(const char* type) : Kestrum::Object(type)
{
    resourceFactories().addChildUnowned(nullptr, this);
}

Kestrum::Node& resourceFactories()
{
    // Built at the first call, so a factory constructed during static initialization finds the
    // list ready whatever the order of the source files.
    static Kestrum::Node list;
    return list;
}

Resource* createResource(const char* type, const char* name)
{
    for (Kestrum::Node* node = resourceFactories().firstChild; node != nullptr; node = node->next) {
        auto* factory = static_cast<Resource::Factory*>(node->payload);
        // The first match wins; a later factory with the same type name is not reached.
        if (Kestrum::compareNoCase(factory->name(), type) == 0) {
            return factory->create(name);
        }
    }
    return nullptr;
}

} // namespace Ombrel
