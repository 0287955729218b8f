// The database reader on arbitrary bytes as a file: it reads them or reports a
// syntax error (a fatal one for the game's own data, tried on texts up to 512
// bytes), never crashes or reads outside the text; what it read writes and reads
// again. The same file is also loaded with a key, deciphered first (any length up
// to 512 bytes, not only whole blocks). Files are kept in memory.
#include "engine/files/database.h"

#include "fuzz/memory_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t maxDeciphered = 512;
// The fatal parse of a text with a syntax error repeats the parse tryLoad has just
// made, byte for byte; only its fatal end is new, and that is the same for a text
// of any length. Short texts reach every syntax error there is; long ones would
// spend the run parsing everything twice.
constexpr std::size_t maxParsedAgain = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    static Ombrel::Database* const database = Ombrel::Database::open("Fuzz", "dat");
    static Ombrel::Database* const fromFile = Ombrel::Database::open("FuzzFile", "dat");
    backend.debugOutput.clear();

    // The file as it is: read up to its first zero byte, as the text is parsed.
    FuzzFiles::put("FuzzFile.dat", data, size);
    fromFile->key.clear();
    const Ombrel::LoadResult plain = fromFile->tryLoad();
    try {
        if (plain.status == Ombrel::LoadStatus::syntaxError) {
            // The same text parsed as the game's own data: a fatal error.
            if (size <= maxParsedAgain) {
                const std::string text(reinterpret_cast<const char*>(data), size);
                database->parse(text.c_str());
            }
        } else {
            Kestrum::String written;
            fromFile->serialize(written);
            database->tryParse(written.chars());
        }
    } catch (const std::runtime_error&) {
    }

    // Deciphering does the same to every block whatever its bytes: short files
    // show every way a length can end, long ones would spend the run on it.
    if (size <= maxDeciphered) {
        fromFile->key = "fuzzkey";
        fromFile->tryLoad();
    }
    // Nothing kept from one input to the next: an input that leaves allocations
    // behind is run again by the fuzzer as a possible leak.
    database->clear();
    fromFile->clear();
    fromFile->key.clear();
    backend.debugOutput.clear();
    return 0;
}
