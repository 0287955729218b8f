// The WV6 reader on arbitrary bytes, from memory and from a file: a header is
// refused or held to the data present, and no decode, whole or streamed in
// pieces of any size, looped or not, reads outside the bytes.
#include "engine/files/file.h"
#include "engine/sound/wv6.h"

#include "fuzz/memory_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Piece sizes of a stream: odd and even ones, the small first (a short sound has
// gone past its end twice within a few), longer than most inputs' sounds
// (the refills' 32768 samples only make the runs slower).
constexpr int pieces[] = {1, 7, 1024, 3, 2048, 4096, 2048};

template <typename Decode>
void stream(WV6& decoder, Decode&& decode)
{
    std::vector<std::int16_t> out(4096);
    for (const bool loop : {false, true}) {
        decoder.loop = loop;
        decoder.reset();
        // Pieces until a stream has gone past its end twice (padded or looped):
        // what comes after is more of the same.
        int ends = 0;
        for (const int count : pieces) {
            if (!decode(out.data(), count) && ++ends == 2) {
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFiles::backend();
    static const char* const path = "wv6_fuzz_input.wv6";

    WV6 decoder;
    if (decoder.parseHeader(data, size)) {
        // Of exactly the decoded size, left unfilled: decodeAll writes every sample.
        const auto all = std::make_unique_for_overwrite<std::int16_t[]>(
            static_cast<std::size_t>(decoder.decodedSize) / 2 + 1);
        decoder.decodeAll(all.get());
        stream(decoder, [&](std::int16_t* out, int count) { return decoder.decodeFromMemory(out, count); });
    }

    FuzzFiles::put(path, data, size);
    Ombrel::File file(path);
    WV6 fromFile;
    if (file.openRead() && fromFile.readHeader(file)) {
        stream(fromFile, [&](std::int16_t* out, int count) { return fromFile.decodeFromFile(out, count, file); });
    }
    return 0;
}
