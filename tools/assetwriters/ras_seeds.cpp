// Writes the seed corpus of the archive fuzz target: small archives and record
// files made by the asset writers, a few of them damaged on purpose. The first
// byte of a seed tells the target what the rest is: 0 an archive, 1 a picture,
// 2 a palette, 3 an alpha map record file.
//   zib_ras_seeds FOLDER
#include "tools/assetwriters/asset_writers.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Assets::Bytes;
using Assets::Coding;
using Assets::Plane;

// Index 0 is transparent and the last row is entirely so, which gives the run-length codings a row
// without a run. Pass alpha as false with the marker coding, since parallelAlphaRecord throws for
// it.
Bytes picture8(Coding coding, bool alpha)
{
    const Plane plane = Plane::indexed(5, 3, {0, 1, 2, 0, 3, 4, 4, 0, 0, 5, 0, 0, 0, 0, 0}, 0);
    Assets::PixelmapOptions options;
    options.coding = coding;
    options.palette = "pal";
    options.alphaFlag = alpha;
    options.alpha = alpha ? "pic" : "";
    Assets::WadWriter wad;
    wad.add(Assets::pixelmapRecord("pic", plane, options)).add(Assets::paletteRecord("pal", {0, 0xFF0000, 0xFF00, 0xFF, 1, 2}));
    if (alpha) {
        // One opacity byte for each of the 5 × 3 pixels; parallelAlphaRecord throws on any other
        // number.
        wad.add(Assets::parallelAlphaRecord("pic", plane, coding, std::vector<std::uint8_t>(15, 0x80)));
    }
    return wad.bytes();
}

// With alf set, the picture names "pic" and an alpha record of that name follows it. The zero
// opacities fall on the pixels whose alpha is 0, so both records have the same gaps.
Bytes picture32(Coding coding, bool alf)
{
    const Plane plane = Plane::colours(4, 2, {0, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF101010, 0, 0, 0xFF303030});
    Assets::PixelmapOptions options;
    options.coding = coding;
    options.alphaFlag = true;
    options.alpha = alf ? "pic" : "";
    Assets::WadWriter wad;
    wad.add(Assets::pixelmapRecord("pic", plane, options));
    if (alf) {
        wad.add(Assets::alphaRecord("pic", 4, 2, {0, 1, 2, 3, 4, 0, 0, 7}, coding == Coding::raw ? Coding::raw : coding));
    }
    return wad.bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zib_ras_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Needed before the loop, because writeFile does not create folders.
    std::filesystem::create_directories(folder);
    // 300 transparent pixels before one drawn pixel make automatic choose 16-bit counts; the gap
    // is written as 255 44 1.
    std::vector<std::uint32_t> wide(300, 0);
    wide.push_back(0xFF000001);
    Bytes zeroLength = picture8(Coding::raw, false);
    // The picture is the first record, so offset 0 of the archive is its length field.
    Assets::setInt(zeroLength, 0, 0);
    Bytes badOffset = picture8(Coding::runLength, false);
    // Offset 128 holds the picture's pixel offset, and 4000 lies far past the end of this archive
    // of about 300 bytes. Both changes must come before the table, which copies the bytes.
    Assets::setInt(badOffset, 128, 4000);
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"raw8.wad", picture8(Coding::raw, false)},
        {"rle8_alpha.wad", picture8(Coding::runLength, true)},
        {"rle16_8.wad", picture8(Coding::runLength16, true)},
        {"marker8.wad", picture8(Coding::marker, false)},
        {"raw32_alf.wad", picture32(Coding::raw, true)},
        {"rle32_alf.wad", picture32(Coding::runLength, true)},
        {"rle16_32.wad", picture32(Coding::runLength16, true)},
        {"wide_gap.wad", Assets::WadWriter().add(Assets::pixelmapRecord("gap", Plane::colours(301, 1, wide))).bytes()},
        {"trailing.wad", Assets::WadWriter().add(Assets::paletteRecord("pal", {1, 2})).trailing({9, 9, 9, 9}).bytes()},
        {"unknown_type.wad", Assets::WadWriter().add(Assets::record("notes.txt", {1, 2, 3})).add(Assets::paletteRecord("p", {3})).bytes()},
        {"loose.sp5", Assets::pixelmapRecord("loose", Plane::indexed(2, 2, {1, 2, 3, 4}))},
        {"loose.plt", Assets::paletteRecord("loose", {0, 0xFF0000, 0xFF00})},
        {"loose.alf", Assets::alphaRecord("loose", 3, 2, {0, 9, 9, 0, 0, 255}, Coding::runLength)},
        {"zero_length.wad", zeroLength},
        {"bad_offset.wad", badOffset},
    };
    for (const auto& seed : seeds) {
        const std::string extension = std::filesystem::path(seed.name).extension().string();
        // The loose seeds are bare records, told apart by extension; any other extension counts as
        // an archive.
        const std::uint8_t kind = extension == ".sp5" ? 1 : extension == ".plt" ? 2 : extension == ".alf" ? 3 : 0;
        // Every byte starts as kind, and the copy then overwrites all but the first.
        Bytes bytes(seed.bytes.size() + 1, kind);
        std::copy(seed.bytes.begin(), seed.bytes.end(), bytes.begin() + 1);
        Assets::writeFile((folder / seed.name).string(), bytes);
    }
    std::cout << "zib_ras_seeds: " << std::size(seeds) << " seeds in " << folder.string() << "\n";
    return 0;
}
