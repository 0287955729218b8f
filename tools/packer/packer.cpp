/*
 * Turns command-line arguments into resource records and writes them to one archive or as loose
 * files. run has parse fill an Options, then goes through the inputs in order: convertPng makes
 * one or more records of a PNG, and readRecord takes over a finished record after checking its
 * head. convertPng branches on the bit depth, and both branches settle the coding through
 * codingFor before they build records. The records stay in memory until all inputs have been read
 * and their names compared, so a bad input stops the run before output is written.
 */
#include "tools/packer/packer.h"

#include "tools/packer/png_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace Packer {

// A const at namespace scope is local to its file unless it was declared extern before. The
// declaration in packer.h does that, so this file must keep including it for others to link to the
// text.
const char* const usage =
    R"(usage: zibpack [options] INPUT...

Turns PNG images into the game's resource records ("sp5" pictures, "plt"
palettes, "alf" alpha maps) and packs records into ".wad" archives.

INPUT is a .png image, converted under the options below, or a record file
(.sp5, .plt, .alf) taken as it is.

  -o, --output PATH   a path ending in .wad: one archive of every record;
                      anything else: a folder that receives one record file
                      per resource, NAME.sp5 and so on (default: .)
  --bits 32|8         32-bit colours (default), or 8-bit palette indexes from
                      a palette PNG, whose palette is written as a .plt record
  --coding auto|raw|rle|rle16|marker
                      auto (default): raw for a picture without transparent
                      pixels, else run-length, with 16-bit counts when a
                      transparent gap passes 255 pixels; marker pictures are
                      read for hit masks only and never drawn
  --alpha auto|none|flag|alf
                      none: no alpha flag; flag: the blitter applies alpha (the
                      pixels' own for 32 bits; for 8 bits an alpha map beside
                      the pixel stream, NAME.alf, from the palette's alpha);
                      alf: a 32-bit picture whose alpha comes from NAME.alf,
                      merged into its pixels when it loads; auto (default):
                      flag when any pixel is partly transparent
  --x N, --y N, --depth N
                      the picture's designed centre on the stage and its depth
  --name NAME         the resource name (one PNG only; default: the PNG's file
                      name without extension); at most 35 characters
  --palette NAME      the palette an 8-bit picture names (default: its NAME)
  -h, --help          this text

Transparent pixels: alpha 0 in 32-bit pictures, the first palette entry with
alpha 0 in 8-bit ones. Run-length codings leave them out.

Examples:
  zibpack -o data/activity.wad bg4a_001.png bu4aEX_001.png
  zibpack --bits 8 -o loose/ ga20_100.png
  zibpack -o data/locker.wad loose/*.sp5 loose/*.plt

Sounds: zibpack wv6 --help.
)";

namespace {

// Marks mistakes in the command line, which run answers with status 2 and a hint at --help; other
// failures give status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text must be a decimal number that fits an int. A minus sign is taken, but from_chars
// accepts no plus sign or leading space, and the test of end turns down "12px", where reading
// stops at the p.
int toInt(const std::string& option, const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(option + " needs a number, not \"" + text + "\"");
    }
    return value;
}

// The words are matched exactly, in lower case. "auto" stays an open choice here, which codingFor
// settles for each picture.
Assets::Coding toCoding(const std::string& text)
{
    if (text == "auto") {
        return Assets::Coding::automatic;
    }
    if (text == "raw") {
        return Assets::Coding::raw;
    }
    if (text == "rle") {
        return Assets::Coding::runLength;
    }
    if (text == "rle16") {
        return Assets::Coding::runLength16;
    }
    if (text == "marker") {
        return Assets::Coding::marker;
    }
    throw UsageError("unknown coding \"" + text + "\"");
}

AlphaMode toAlpha(const std::string& text)
{
    if (text == "auto") {
        return AlphaMode::automatic;
    }
    if (text == "none") {
        return AlphaMode::none;
    }
    if (text == "flag") {
        return AlphaMode::flag;
    }
    if (text == "alf") {
        return AlphaMode::alf;
    }
    throw UsageError("unknown alpha mode \"" + text + "\"");
}

// The casts matter: tolower is undefined for negative values, and a plain char above 127 can be
// negative.
bool endsWithNoCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size()) {
        return false;
    }
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Reads the options and inputs; false for --help. Throws UsageError.
bool parse(const std::vector<std::string>& arguments, Options& options)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the argument after the option and moves i onto it, so the loop doesn't read it
        // again as an option or input. Call it once per option. A value may begin with a dash,
        // which is what lets "--x -20" work.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError(a + " needs a value");
            }
            return arguments[++i];
        };
        // Help ends the parsing at once: later arguments are not looked at and an input isn't
        // required, but a mistake before it has already thrown.
        if (a == "-h" || a == "--help") {
            return false;
        } else if (a == "-o" || a == "--output") {
            options.output = value();
        } else if (a == "--bits") {
            // a is bound to the option's own element, so it still names the option in messages
            // after value() has moved i.
            options.bits = toInt(a, value());
            if (options.bits != 8 && options.bits != 32) {
                throw UsageError("--bits is 8 or 32");
            }
        } else if (a == "--coding") {
            options.coding = toCoding(value());
            options.codingGiven = true;
        } else if (a == "--alpha") {
            options.alpha = toAlpha(value());
        } else if (a == "--x") {
            options.x = toInt(a, value());
        } else if (a == "--y") {
            options.y = toInt(a, value());
        } else if (a == "--depth") {
            options.depth = toInt(a, value());
        } else if (a == "--name") {
            options.name = value();
        } else if (a == "--palette") {
            options.palette = value();
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            options.inputs.push_back(a);
        }
    }
    if (options.inputs.empty()) {
        throw UsageError("no input");
    }
    // Record files bring their own names and don't count: one PNG and several .sp5 files may go
    // with --name. Two PNGs would get the same name.
    const auto pngs = std::count_if(options.inputs.begin(), options.inputs.end(),
        [](const std::string& input) { return endsWithNoCase(input, ".png"); });
    if (!options.name.empty() && pngs > 1) {
        throw UsageError("--name needs exactly one PNG");
    }
    return true;
}

// Raw when nothing is transparent, else run-length as the gaps need.
Assets::Coding codingFor(const Assets::Plane& plane, const Options& options)
{
    // A coding given by the user wins, whatever the picture holds.
    if (options.coding != Assets::Coding::automatic) {
        return options.coding;
    }
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            // One pixel that isn't drawn is enough to rule out raw, so the scan stops there.
            if (!plane.drawn(x, y)) {
                return Assets::chooseRunLength(plane);
            }
        }
    }
    return Assets::Coding::raw;
}

std::vector<Record> convertIndexed(const std::string& path, const std::string& name, const Options& options)
{
    const PngImage image = readPalettePng(path);
    // The first entry with alpha 0 becomes the transparent index, and -1 means there is none. With
    // alphas 255, 0, 128, 0 it is 1; pixels of entry 3 are not left out as transparent but get
    // opacity 0 in the alpha map, if one is made.
    int transparent = -1;
    for (std::size_t i = 0; i < image.paletteAlpha.size(); ++i) {
        if (image.paletteAlpha[i] == 0) {
            transparent = static_cast<int>(i);
            break;
        }
    }
    const Assets::Plane plane = Assets::Plane::indexed(image.width, image.height, image.pixels, transparent);
    std::vector<std::uint8_t> opacity;
    bool partly = false;
    for (const std::uint32_t index : image.pixels) {
        // A pixel whose index lies past the end of the palette counts as opaque.
        const std::uint8_t a = index < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255;
        opacity.push_back(a);
        // Alpha 0 or 255 alone doesn't make a picture partly transparent, so under auto a plain
        // cut-out gets no alpha map.
        partly = partly || (a != 0 && a != 255);
    }
    // For 8 bits, flag and alf come to the same: both set the flag and write an alpha map.
    const bool withAlpha = options.alpha == AlphaMode::flag || options.alpha == AlphaMode::alf
                           || (options.alpha == AlphaMode::automatic && partly);
    Assets::PixelmapOptions sprite;
    sprite.x = options.x;
    sprite.y = options.y;
    sprite.depth = options.depth;
    sprite.coding = codingFor(plane, options);
    sprite.alphaFlag = withAlpha;
    sprite.palette = options.palette.empty() ? name : options.palette;
    if (withAlpha) {
        sprite.alpha = name;
    }
    std::vector<Record> records;
    records.push_back({name + ".sp5", Assets::pixelmapRecord(name, plane, sprite)});
    // A palette named by the user is only referred to; its record has to come from elsewhere.
    // Otherwise the PNG's own palette is written under the picture's name.
    if (options.palette.empty()) {
        records.push_back({name + ".plt", Assets::paletteRecord(name, image.palette)});
    }
    if (withAlpha) {
        // The alpha map is given the coding already settled for the picture, not the automatic
        // choice, because it has to run parallel to the pixel stream.
        records.push_back({name + ".alf", Assets::parallelAlphaRecord(name, plane, sprite.coding, opacity)});
    }
    return records;
}

std::vector<Record> convertColour(const std::string& path, const std::string& name, const Options& options)
{
    const PngImage image = readColourPng(path);
    const Assets::Plane plane = Assets::Plane::colours(image.width, image.height, image.pixels);
    bool partly = false;
    std::vector<std::uint8_t> opacity;
    for (const std::uint32_t c : image.pixels) {
        // Pixels are 0xAARRGGBB, so the top byte is the alpha.
        const auto a = static_cast<std::uint8_t>(c >> 24);
        opacity.push_back(a);
        partly = partly || (a != 0 && a != 255);
    }
    Assets::PixelmapOptions sprite;
    sprite.x = options.x;
    sprite.y = options.y;
    sprite.depth = options.depth;
    sprite.coding = codingFor(plane, options);
    sprite.alphaFlag = options.alpha == AlphaMode::flag || options.alpha == AlphaMode::alf
                       || (options.alpha == AlphaMode::automatic && partly);
    std::vector<Record> records;
    // Only alf puts the alpha into a record of its own; with flag the pixels' own alpha is what
    // counts.
    if (options.alpha == AlphaMode::alf) {
        sprite.alpha = name;
        // A raw or marker picture gets a raw alpha map. For the run-length codings the map's
        // coding is left open, as this map need not follow the picture's runs.
        const Assets::Coding alphaCoding =
            sprite.coding == Assets::Coding::raw || sprite.coding == Assets::Coding::marker
                ? Assets::Coding::raw
                : Assets::Coding::automatic;
        records.push_back({name + ".alf", Assets::alphaRecord(name, image.width, image.height, opacity, alphaCoding)});
    }
    // The picture's record is built last, since it needs sprite.alpha, but is put in front, the
    // same order as in convertIndexed.
    records.insert(records.begin(), Record{name + ".sp5", Assets::pixelmapRecord(name, plane, sprite)});
    return records;
}

// A record file as it is, after a look at its head.
Record readRecord(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": cannot be opened");
    }
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    Assets::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The head is 44 bytes: the record's length in the first 4, then 40 for its name. The size is
    // tested first, so getInt has bytes to read.
    if (bytes.size() < 44 || static_cast<std::size_t>(Assets::getInt(bytes, 0)) != bytes.size()) {
        throw std::runtime_error(path + ": not a resource record (its length field must equal its size)");
    }
    std::string fileName;
    for (std::size_t i = 4; i < 44 && bytes[i] != 0; ++i) {
        fileName.push_back(static_cast<char>(bytes[i]));
    }
    // A name of 40 characters means no zero byte was found in its field.
    if (fileName.size() >= 40 || fileName.find('.') == std::string::npos) {
        throw std::runtime_error(path + ": the record's name must end in a zero byte and have a type");
    }
    // The record goes by the name in its head, not by that of the file it was read from, so
    // renaming the file doesn't change the result.
    return {fileName, bytes};
}

} // namespace

std::vector<Record> convertPng(const std::string& path, const Options& options)
{
    // The stem drops folders and extension: art/bg4a_001.png gives bg4a_001.
    const std::string name = options.name.empty() ? std::filesystem::path(path).stem().string() : options.name;
    try {
        return options.bits == 8 ? convertIndexed(path, name, options) : convertColour(path, name, options);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Options options;
    try {
        if (!parse(arguments, options)) {
            out << usage;
            return 0;
        }
    } catch (const UsageError& e) {
        err << "zibpack: " << e.what() << "\n(zibpack --help tells how to use it)\n";
        return 2;
    }
    try {
        std::vector<Record> records;
        for (const std::string& input : options.inputs) {
            if (endsWithNoCase(input, ".png")) {
                std::vector<Record> made = convertPng(input, options);
                records.insert(records.end(), made.begin(), made.end());
            } else {
                records.push_back(readRecord(input));
            }
        }
        // Names are compared in lower case because on a file system that ignores case A.sp5 and
        // a.sp5 are one file, and the second would overwrite the first. PNGs with the same name
        // from two folders clash here too.
        std::set<std::string> names;
        for (const Record& r : records) {
            std::string lower = r.fileName;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (!names.insert(lower).second) {
                throw std::runtime_error("two records are named " + r.fileName);
            }
        }
        std::size_t total = 0;
        if (endsWithNoCase(options.output, ".wad")) {
            Assets::WadWriter wad;
            for (const Record& r : records) {
                wad.add(r.bytes);
                total += r.bytes.size();
            }
            // The archive is written in one go after the last record has been added.
            wad.write(options.output);
        } else {
            // Missing parent folders are made as well, and a folder that exists already is no
            // error.
            std::filesystem::create_directories(options.output);
            for (const Record& r : records) {
                Assets::writeFile((std::filesystem::path(options.output) / r.fileName).string(), r.bytes);
                total += r.bytes.size();
            }
        }
        out << "zibpack: " << records.size() << " records, " << total << " bytes, in " << options.output << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zibpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace Packer
