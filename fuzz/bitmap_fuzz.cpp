// Reads the bytes as a "pic.bmp" picture; a picture read must be whole.
#include "launcher/bitmap_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::DialogPicture picture;
    std::string error;
    if (readBitmapFile(data, size, picture, error)) {
        if (picture.width <= 0 || picture.height <= 0
            || picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
            std::abort();
        }
    }
    return 0;
}
