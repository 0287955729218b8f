// The database reader on arbitrary bytes: it reads them or reports a syntax error,
// never crashes or reads outside the text; what it read writes and reads again.
// The same bytes as a file are loaded as they are and, with a key, deciphered
// first (any length up to 512 bytes, not only whole blocks). Files are kept in
// memory.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    static Ombrel::Database* const database = Ombrel::Database::open("Fuzz", "dat");
    static Ombrel::Database* const fromFile = Ombrel::Database::open("FuzzFile", "dat");
    backend.debugOutput.clear();

    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        database->parse(text.c_str());
        Kestrum::String written;
        database->serialize(written);
        database->tryParse(written.chars());
    } catch (const std::runtime_error&) {
    }

    FuzzFiles::put("FuzzFile.dat", data, size);
    for (const char* key : {"", "fuzzkey"}) {
        // Deciphering does the same to every block whatever its bytes; short files
        // show every way a length can end, long ones would spend the run on it.
        if (key[0] != 0 && size > maxDeciphered) {
            continue;
        }
        fromFile->key = key;
        fromFile->tryLoad();
    }
    return 0;
}
