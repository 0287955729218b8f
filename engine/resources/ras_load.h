#pragma once
#include "engine/kestrum/string.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Ombrel {

class Resource;

// One load of an archive: the parsed resources of its file, not yet given to
// the archive. It touches nothing shared, so a loader thread can run it; the
// debug lines it would write wait in the list until the main thread writes them.
struct RasLoad {
    // The two kinds of archive file.
    enum Kind { wadFile = 1, resourceFile = 4 };

    // The bytes of the open file, read from its start.
    class Source {
    public:
        virtual ~Source() = default;
        // Up to n bytes; returns how many were read.
        virtual std::size_t read(void* into, std::size_t n) = 0;
        virtual bool skip(std::size_t n) = 0;
    };

    RasLoad() = default;
    // Deletes the resources that were not handed over.
    ~RasLoad();
    RasLoad(const RasLoad&) = delete;
    RasLoad& operator=(const RasLoad&) = delete;

    // Kind 1: records back to back while the position is below length - 4; a
    // record length below 44 or past the file's end, or a short read, is the
    // fatal "Ras::load read failure!". A record without a type, or of a type
    // without a factory, is skipped with a debug line. Kind 4: the whole file
    // is one record of the resource named by fileName. Nothing without a source.
    void read();
    // Writes the debug lines collected, in order, and forgets them.
    void writeDebugLines();

    int kind = wadFile;
    std::int64_t length = 0;
    // The file's path, named in messages.
    Kestrum::String origin;
    // The archive's name; for kind 4 the resource name with its extension.
    Kestrum::String fileName;
    // The open file; null when it did not open.
    std::unique_ptr<Source> source;

    std::vector<Resource*> resources;
    std::vector<std::string> debugLines;
    // A failure of a loader thread, raised again on the main thread.
    std::exception_ptr error;

private:
    void readRecords();
    void readResourceFile();
    void note(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A source over bytes in memory, which it does not own.
std::unique_ptr<RasLoad::Source> memorySource(const std::uint8_t* bytes, std::size_t size);

} // namespace Ombrel
