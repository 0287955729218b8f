/*
 * Turns the open file of an archive into parsed resources without touching the archive itself.
 * read() chooses by kind: a wad file is walked record by record, a loose file is taken as one
 * record. In both cases the name's extension selects the factory through createResource(), the
 * bytes go into the resource's own block, and parse() runs on that block. Finished resources
 * collect in a list that the destructor empties, so whoever takes them must also remove them from
 * it. Messages are queued through note() until writeDebugLines() is called.
 */
#include "engine/resources/ras_load.h"

#include "engine/core/debug.h"
#include "engine/kestrum/byte_reader.h"
#include "engine/resources/resource.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Ombrel {
namespace {

class MemorySource : public RasLoad::Source {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t read(void* into, std::size_t n) override
    {
        // position_ never passes size_, so the subtraction cannot wrap; at the end the count is 0.
        const std::size_t count = std::min(n, size_ - position_);
        if (count > 0) {
            std::memcpy(into, bytes_ + position_, count);
        }
        position_ += count;
        return count;
    }
    bool skip(std::size_t n) override
    {
        // Compares with what is left instead of adding to position_, which could overflow. A
        // refused skip leaves the position unchanged.
        if (n > size_ - position_) {
            return false;
        }
        position_ += n;
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

[[noreturn]] void readFailure() { fatal("Ras::load read failure!"); }

// A resource that is deleted unless it is handed on.
struct Pending {
    explicit Pending(Resource* r) : resource(r) {}
    ~Pending() { delete resource; }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    Resource* take()
    {
        Resource* r = resource;
        // With the pointer cleared, the destructor deletes null, which does nothing.
        resource = nullptr;
        return r;
    }
    Resource* resource;
};

} // namespace

std::unique_ptr<RasLoad::Source> memorySource(const std::uint8_t* bytes, std::size_t size)
{
    return std::make_unique<MemorySource>(bytes, size);
}

RasLoad::~RasLoad()
{
    for (Resource* resource : resources) {
        delete resource;
    }
}

void RasLoad::read()
{
    if (!source) {
        return;
    }
    switch (kind) {
    case wadFile:
        readRecords();
        break;
    case resourceFile:
        readResourceFile();
        break;
    default:
        fatal("Ras: unknown  type %d", kind);
    }
}

void RasLoad::readRecords()
{
    std::int64_t position = 0;
    // Up to four bytes after the last record are ignored: with length 100 and one record of 96,
    // the loop ends at 96. Five trailing bytes would start another pass and fail at the head.
    while (position < length - 4) {
        std::uint8_t head[Resource::headLength];
        if (source->read(head, sizeof head) != sizeof head) {
            note("Ras %s: the file ends inside the record head at %lld", origin.chars(),
                static_cast<long long>(position));
            readFailure();
        }
        Kestrum::ByteReader reader(head, sizeof head);
        const std::int32_t recordLength = reader.i32();
        const std::string fullName = reader.name(Resource::nameLength);
        // The lower bound also catches negative lengths, keeps the body size below from wrapping
        // and makes every pass advance. At position 50 of 100, a length of 60 is refused because
        // 50 bytes remain.
        if (recordLength < Resource::headLength || recordLength > length - position) {
            note("Ras %s: record %s at %lld gives the length %d, %lld bytes remain", origin.chars(), fullName.c_str(),
                static_cast<long long>(position), recordLength, static_cast<long long>(length - position));
            readFailure();
        }
        const auto body = static_cast<std::size_t>(recordLength - Resource::headLength);
        // The last dot divides the name, so "a.b.pal" gives the name "a.b" and the type "pal".
        const std::size_t dot = fullName.rfind('.');
        Resource* created = dot == std::string::npos
            ? nullptr
            : createResource(fullName.c_str() + dot + 1, fullName.substr(0, dot).c_str());
        if (created == nullptr) {
            note("Ras %s: record %s at %lld has no known type; skipped", origin.chars(), fullName.c_str(),
                static_cast<long long>(position));
            // The body must still be consumed, or the next head would be read from the middle of
            // this record.
            if (!source->skip(body)) {
                readFailure();
            }
            position += recordLength;
            continue;
        }
        Pending pending(created);
        std::uint8_t* block = created->allocate(recordLength);
        // The head has already left the source, so it is copied in to make the block a whole
        // record.
        std::memcpy(block, head, sizeof head);
        if (source->read(block + sizeof head, body) != body) {
            readFailure();
        }
        // Set before parse(), so that an error found there can name the file.
        created->origin.copyFrom(origin);
        created->parse();
        resources.push_back(pending.take());
        position += recordLength;
    }
}

void RasLoad::readResourceFile()
{
    const std::string full(fileName.chars());
    const std::size_t dot = full.rfind('.');
    Resource* created =
        dot == std::string::npos ? nullptr : createResource(full.c_str() + dot + 1, full.substr(0, dot).c_str());
    if (created == nullptr) {
        note("Ras %s: %s has no known type; not loaded", origin.chars(), full.c_str());
        return;
    }
    Pending pending(created);
    // allocate() takes an int, so a longer file cannot be cast to its argument.
    if (length > INT_MAX) {
        readFailure();
    }
    const auto size = static_cast<std::size_t>(length);
    if (source->read(created->allocate(static_cast<int>(length)), size) != size) {
        readFailure();
    }
    created->origin.copyFrom(origin);
    created->parse();
    resources.push_back(pending.take());
}

void RasLoad::writeDebugLines()
{
    for (const std::string& line : debugLines) {
        // The line is passed as an argument, so a percent sign in a resource name is not read as a
        // format.
        debugPrint("%s", line.c_str());
    }
    debugLines.clear();
}

void RasLoad::note(const char* format, ...)
{
    char line[600];
    std::va_list args;
    va_start(args, format);
    // Longer messages are cut to 599 characters.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    debugLines.emplace_back(line);
}

} // namespace Ombrel
