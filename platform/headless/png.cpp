/*
 * Writes and reads pictures through libpng's simplified interface, converting between 0xAARRGGBB
 * words and the bytes libpng handles. Both directions return false with a message in error when
 * they fail, and a failed read leaves the caller's picture untouched.
 */
#include "platform/headless/png.h"

#include <png.h>

#include <cstring>

namespace plat::headless {
namespace {

// Frames and goldens are small; a larger picture is taken for a broken file.
constexpr std::uint64_t maxPixels = 16u << 20;

} // namespace

bool writePng(const std::string& path, const Picture& picture, std::string& error)
{
    // libpng is given only a pointer to the pixels and trusts the width and height, so a short
    // vector would be read past its end.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        error = "the picture has no pixels or the wrong number of them";
        return false;
    }
    // 0xAARRGGBB words are the bytes blue, green, red, alpha: the alpha is dropped.
    std::vector<png_byte> rgb(picture.pixels.size() * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint32_t c = picture.pixels[i];
        // The casts keep the low byte: 0xFF102030 becomes 0x10, 0x20, 0x30.
        rgb[3 * i] = static_cast<png_byte>(c >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(c >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(c);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows packed without gaps, as rgb is filled.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Picture& picture, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // Checked on the header's numbers, before memory is taken for the pixels. The product is
    // formed in 64 bits so that it cannot wrap; 4096 x 4096 is exactly the limit and still passes.
    if (static_cast<std::uint64_t>(image.width) * image.height > maxPixels) {
        error = path + ": the picture is too large";
        png_image_free(&image);
        return false;
    }
    // Bytes in the order blue, green, red, alpha form 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels = std::move(pixels);
    return true;
}

} // namespace plat::headless
