// Writes a 24-bit bitmap of the given size for the window test: bmp_writer FILE WIDTH HEIGHT.
#include "bmp_writer.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: launcher_bmp_writer FILE WIDTH HEIGHT\n");
        return 2;
    }
    TestBitmap bitmap;
    bitmap.width = std::atoi(argv[2]);
    bitmap.height = std::atoi(argv[3]);
    bitmap.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x * 255 / 640) << 16 | (y * 255 / 480) << 8 | 0x40); };
    const std::vector<std::uint8_t> bytes = writeTestBitmap(bitmap);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
