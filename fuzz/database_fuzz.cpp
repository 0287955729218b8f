// The database reader on arbitrary bytes: it reads them or reports a syntax error,
// never crashes or reads outside the text; what it read writes and reads again.
#include "engine/files/database.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Ombrel::Database* const database = Ombrel::Database::open("Fuzz", "dat");
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        database->parse(text.c_str());
    } catch (const std::runtime_error&) {
        return 0;
    }
    Kestrum::String written;
    database->serialize(written);
    database->tryParse(written.chars());
    return 0;
}
