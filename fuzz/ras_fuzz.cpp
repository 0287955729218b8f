// The archive and record readers on arbitrary bytes: the first byte picks an
// archive or a single record file of a type, which is loaded or refused with a fatal error, and what
// loads can then be walked as the blitter walks it, trusting the parse, without
// a read outside its record; alpha maps merge into their pictures. The same
// bytes written to files in "data" and loaded by archives, as the game loads
// them, give the same resources or the same refusal.
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "engine/resources/ras.h"
#include "engine/resources/ras_load.h"

#include "fuzz/memory_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// Every pixel byte of a parsed picture, read with no checks of its own: the
// parse has promised that the rows lie within dataSize.
unsigned walk(const Ombrel::Pixelmap& map)
{
    const std::uint8_t* p = map.data;
    const std::uint8_t* end = map.data + map.dataSize;
    const auto bytes = static_cast<std::size_t>(map.bytesPerPixel());
    unsigned sum = 0;
    const auto count = [&p, &map] {
        int c = *p++;
        if (map.kind() == Ombrel::codingRunLength16 && c == 255) {
            c = p[0] | p[1] << 8;
            p += 2;
        }
        return c;
    };
    switch (map.kind()) {
    case Ombrel::codingRaw:
        for (; p < end; ++p) {
            sum += *p;
        }
        break;
    case Ombrel::codingRunLength:
    case Ombrel::codingRunLength16:
        for (int y = 0; y < map.height && map.width > 0; ++y) {
            for (int x = 0; x < map.width;) {
                x += count();
                if (x >= map.width) {
                    break;
                }
                const int run = count();
                for (std::size_t i = 0; i < static_cast<std::size_t>(run) * bytes; ++i) {
                    sum += *p++;
                }
                x += run;
            }
        }
        break;
    default:
        break;
    }
    if (p > end) {
        std::abort();
    }
    return sum;
}

void exercise(Ombrel::RasLoad& load)
{
    Ombrel::Pixelmap* picture = nullptr;
    for (Ombrel::Resource* resource : load.resources) {
        if (auto* palette = dynamic_cast<Ombrel::Palette*>(resource)) {
            volatile std::uint32_t last = palette->colours[Ombrel::Palette::entries - 1].value;
            (void)last;
        } else if (auto* alpha = dynamic_cast<Ombrel::Alpha*>(resource)) {
            // A merge decodes a plane of the alpha map's size; keep it small.
            if (picture != nullptr
                && static_cast<std::int64_t>(alpha->width) * alpha->height <= (1 << 20)) {
                alpha->pixelmap = picture;
                Ombrel::mergeAlpha(alpha);
            }
        } else if (auto* map = dynamic_cast<Ombrel::Pixelmap*>(resource)) {
            volatile unsigned sum = walk(*map);
            (void)sum;
            picture = map;
        }
    }
}

// The resources read from memory, -1 when the load was refused.
int load(const std::uint8_t* data, std::size_t size, int kind, const char* fileName)
{
    Ombrel::RasLoad load;
    load.kind = kind;
    load.length = static_cast<std::int64_t>(size);
    load.origin = "fuzz";
    load.fileName = fileName;
    load.source = Ombrel::memorySource(data, size);
    try {
        load.read();
    } catch (const std::runtime_error&) {
        return -1;
    }
    exercise(load);
    return static_cast<int>(load.resources.size());
}

// The resources an archive of that name read from its file in "data", -1 when the
// load was refused.
int loadFile(const char* name)
{
    Ombrel::Ras ras(name, nullptr, &Ombrel::dataDevice);
    try {
        ras.loadNow();
    } catch (const std::runtime_error&) {
        return -1;
    }
    int count = 0;
    for (const Kestrum::Node* type = ras.resources.firstChild; type != nullptr; type = type->next) {
        count += type->children.count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    static const bool folder = plat::files().makeDirectory("data");     // the archives' folder
    (void)folder;
    backend.debugOutput.clear();

    struct Case {
        int kind;
        const char* fileName;   // the resource file's name, "fuzz" for the archive
        const char* path;
    };
    static constexpr Case cases[] = {
        {Ombrel::RasLoad::wadFile, "fuzz", "data/fuzz.wad"},
        {Ombrel::RasLoad::resourceFile, "one.sp5", "data/one.sp5"},
        {Ombrel::RasLoad::resourceFile, "one.plt", "data/one.plt"},
        {Ombrel::RasLoad::resourceFile, "one.alf", "data/one.alf"},
    };
    if (size == 0) {
        return 0;
    }
    const Case& c = cases[data[0] % std::size(cases)];
    const int fromMemory = load(data + 1, size - 1, c.kind, c.fileName);
    FuzzFiles::put(c.path, data + 1, size - 1);
    const int fromFile = loadFile(c.fileName);
    if (fromFile != fromMemory) {
        std::fprintf(stderr, "%s: %d resources from memory, %d from the file\n", c.fileName, fromMemory, fromFile);
        std::abort();
    }
    return 0;
}
