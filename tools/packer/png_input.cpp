/*
 * Reads PNGs into PngImage objects and writes them back, with pixels either as 0xAARRGGBB values
 * or as palette indexes. Colour reading and both writers use libpng's simplified interface, which
 * converts formats by itself. Reading a palette PNG goes through the classic interface in
 * readPalette, which keeps the file's own indexes and palette order. Failures in either come out
 * as a runtime_error that begins with the path.
 */
#include "tools/packer/png_input.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

namespace Packer {
namespace {

std::runtime_error failure(const std::string& path, const std::string& what)
{
    return std::runtime_error(path + ": " + what);
}

// libpng reports errors by jumping back to the setjmp below; what it fills in
// lives in the caller's objects, never in automatic objects of this frame.
struct PaletteRead {
    // The caller must set this before readPalette, which fills the object it points to.
    PngImage* image = nullptr;
    std::vector<std::uint8_t> bytes;
    // Pointers into bytes, one a row, so bytes must not be resized once they are set.
    std::vector<png_bytep> rows;
    // Null until a cause is known. It points to string literals, so it stays valid after
    // readPalette has returned.
    const char* problem = nullptr;
};

// Returns false with read.problem set on failure. The file stays open in either case; closing it
// is the caller's part.
bool readPalette(std::FILE* file, PaletteRead& read)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        read.problem = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called and nonzero when libpng jumps back after an error, so
    // this block cleans up for all the libpng calls below. It has to stand before the first of
    // them. The destroy call copes with a null info.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (read.problem == nullptr) {
            read.problem = "not a readable PNG";
        }
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Grey and true-colour files are refused, not converted, as they have no palette indexes to
    // keep.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        read.problem = "8-bit pictures need a palette PNG";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Indexes of 1, 2 or 4 bits are spread to one byte each, which the rows of width bytes below
    // rely on; at 4 bits two pixels would otherwise share a byte. It must come before
    // png_read_update_info, which puts the setting into effect.
    png_set_packing(png);
    png_read_update_info(png, info);
    PngImage& image = *read.image;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    }
    image.indexed = true;
    for (int i = 0; i < count; ++i) {
        // The alpha list is optional and may be shorter than the palette. Entries past its end are
        // opaque: with 16 colours and 3 alphas, entries 3 to 15 get 255.
        const std::uint32_t a = i < alphaCount ? alpha[i] : 255;
        image.palette.push_back(a << 24 | static_cast<std::uint32_t>(colours[i].red) << 16
                                | static_cast<std::uint32_t>(colours[i].green) << 8 | colours[i].blue);
        image.paletteAlpha.push_back(static_cast<std::uint8_t>(a));
    }
    const auto width = static_cast<std::size_t>(image.width);
    image.pixels.assign(width * static_cast<std::size_t>(image.height), 0);
    std::vector<std::uint8_t>& bytes = read.bytes;
    bytes.assign(width * static_cast<std::size_t>(image.height), 0);
    read.rows.resize(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < read.rows.size(); ++y) {
        read.rows[y] = bytes.data() + y * width;
    }
    png_read_image(png, read.rows.data());
    // Reads on to the end of the file, so damage after the pixels is reported too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Widens the byte indexes to the 32-bit pixels that PngImage uses for both kinds of picture.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        image.pixels[i] = bytes[i];
    }
    return true;
}

} // namespace

PngImage readColourPng(const std::string& path)
{
    // The braces zero the structure, which libpng requires before the version is set and reading
    // begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw failure(path, image.message);
    }
    // Set after the header has been read, since that fills in the file's own format. The buffer
    // size below is computed from it at four bytes a pixel, so this line must come first.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw failure(path, message);
    }
    PngImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(buffer.size() / 4);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const std::uint8_t* p = buffer.data() + i * 4;
        // The bytes lie in the order blue, green, red, alpha: 30 20 10 FF in hex becomes
        // 0xFF102030. Shifting them together gives the same value on any byte order.
        out.pixels[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
                        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    return out;
}

PngImage readPalettePng(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw failure(path, "cannot be opened");
    }
    PngImage image;
    PaletteRead read;
    read.image = &image;
    const bool ok = readPalette(file, read);
    // Closed before the result is looked at, so the throw below doesn't leave the file open.
    std::fclose(file);
    if (!ok) {
        throw failure(path, read.problem);
    }
    return image;
}

// argb must hold width * height pixels, as libpng takes the count from the two sizes and not from
// the vector.
void writeColourPng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> buffer;
    for (const std::uint32_t c : argb) {
        // Low byte first, the reverse of the joining in readColourPng, so a colour read there and
        // written here keeps its value.
        buffer.insert(buffer.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                        static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
    }
    if (png_image_write_to_file(&image, path.c_str(), 0, buffer.data(), 0, nullptr) == 0) {
        throw failure(path, image.message);
    }
}

// Takes one byte a pixel, width * height of them, each an index into palette. A PNG palette holds
// at most 256 colours.
void writePalettePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& indexes,
    const std::vector<std::uint32_t>& palette)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // The colour-map format makes libpng read the pixels as indexes and take their colours from
    // the map passed last to the write call.
    image.format = PNG_FORMAT_BGRA_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    std::vector<std::uint8_t> colormap;
    for (const std::uint32_t c : palette) {
        colormap.insert(colormap.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                            static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
    }
    if (png_image_write_to_file(&image, path.c_str(), 0, indexes.data(), 0, colormap.data()) == 0) {
        throw failure(path, image.message);
    }
}

} // namespace Packer
