/*
 * Decodes a bitmap in memory into 32-bit pixels: header fields first, then the checks, the colour
 * masks or palette, and last the rows. All results are built in locals and picture is filled only
 * at the end, which is how a failure leaves it untouched. The limits on size and depth come before
 * the allocation and the row arithmetic, which depend on them.
 */
#include "launcher/bitmap_file.h"

#include "engine/kestrum/byte_reader.h"

#include <bit>
#include <vector>

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::size_t fileHeaderSize = 14;

// One colour channel of a masked pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // The mask 0x03E0 gives shift 5 and 5 bits. For an empty mask countr_zero would give 32, a
    // shift that is undefined on 32 bits, so shift stays 0.
    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    // Masks must be one run of bits each.
    bool valid() const { return mask != 0 && ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
    std::uint32_t value(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels lose their low bits: of 10 bits, 1023 becomes 255.
        if (bits >= 8) {
            return v >> (bits - 8);
        }
        // Narrow channels are scaled with rounding so that full stays full: of 5 bits, 31 gives
        // 255 and 16 gives 132. An empty mask would divide by zero here, which valid() rules out
        // for masks read from the file.
        const std::uint32_t top = (1u << bits) - 1;
        return (v * 255 + top / 2) / top;
    }
};

} // namespace

bool readBitmapFile(const std::uint8_t* data, std::size_t size, plat::DialogPicture& picture, std::string& error)
{
    Kestrum::ByteReader in(data, size);
    if (in.u8() != 'B' || in.u8() != 'M') {
        error = "not a bitmap file";
        return false;
    }
    // The file size and two reserved fields, which are not used.
    in.skip(8);
    const std::uint32_t pixelOffset = in.u32();
    const std::uint32_t headerSize = in.u32();
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t coloursUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t masks[3] = {0, 0, 0};
    // The old short header has unsigned 16-bit sides, so its pictures are always bottom-up, and
    // palette entries of three bytes instead of four.
    if (headerSize == 12) {
        width = in.u16();
        height = in.u16();
        in.u16();
        bitCount = in.u16();
        paletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = in.i32();
        height = in.i32();
        in.u16();
        bitCount = in.u16();
        compression = in.u32();
        in.skip(12);
        coloursUsed = in.u32();
        in.u32();
        if (headerSize >= 52) {
            masks[0] = in.u32();
            masks[1] = in.u32();
            masks[2] = in.u32();
        }
    } else {
        error = "unknown bitmap header";
        return false;
    }
    // Goes to the end of the header whatever part of it was read, since masks or palette follow
    // there.
    if (!in.seek(fileHeaderSize + headerSize)) {
        error = "header cut short";
        return false;
    }
    // A 40-byte header has no room for the masks, so they come right after it; longer ones hold
    // them inside.
    if (compression == BI_BITFIELDS && headerSize == 40) {
        masks[0] = in.u32();
        masks[1] = in.u32();
        masks[2] = in.u32();
    }
    if (in.failed()) {
        error = "header cut short";
        return false;
    }

    const bool topDown = height < 0;
    if (topDown) {
        // In 64 bits even the lowest 32-bit height, -2147483648, can be negated.
        height = -height;
    }
    // The sides are tested before their product. 16384 × 1024 is exactly the most allowed; one row
    // more is refused.
    if (width <= 0 || height <= 0 || width > bitmapMaxSide || height > bitmapMaxSide
        || width * height > bitmapMaxPixels) {
        error = "bad picture size";
        return false;
    }
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!paletted && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        error = "unsupported bits per pixel";
        return false;
    }
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32))) {
        error = "unsupported compression";
        return false;
    }
    Channel red(0x00FF0000);
    Channel green(0x0000FF00);
    Channel blue(0x000000FF);
    if (bitCount == 16) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    }
    if (compression == BI_BITFIELDS) {
        red = Channel(masks[0]);
        green = Channel(masks[1]);
        blue = Channel(masks[2]);
        if (!red.valid() || !green.valid() || !blue.valid()) {
            error = "bad colour masks";
            return false;
        }
    }

    std::vector<std::uint32_t> palette;
    if (paletted) {
        const std::uint32_t most = 1u << bitCount;
        // 0 stands for a full palette, and larger counts are cut to it: at 4 bits, 0 and 20 both
        // give 16, while 10 stays 10.
        const std::uint32_t count = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
        palette.resize(count);
        for (std::uint32_t& colour : palette) {
            const std::uint8_t* p = in.take(paletteEntrySize);
            if (p == nullptr) {
                error = "palette cut short";
                return false;
            }
            colour = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        }
    }

    // Rows are padded to whole groups of 4 bytes: 10 pixels of 24 bits need 30 bytes and take 32.
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
    // The offset is tested first, as the unsigned subtraction would wrap otherwise. After this,
    // each row read below lies inside data.
    if (pixelOffset > size || static_cast<std::int64_t>(size - pixelOffset) < stride * height) {
        error = "pixels cut short";
        return false;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* line = data + pixelOffset + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row);
        // Bottom-up files begin with the lowest row, so file row 0 goes to output row h - 1.
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(topDown ? row : h - 1 - row) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x) {
            std::uint32_t colour = 0;
            if (paletted) {
                const int bit = x * bitCount;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with shift 0.
                const int shift = 8 - bitCount - bit % 8;
                const std::uint32_t index = (line[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // A short palette may not cover every index; those beyond it become black.
                colour = index < palette.size() ? palette[index] : 0;
            } else if (bitCount == 24) {
                const std::uint8_t* p = line + x * 3;
                colour = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
            } else {
                const std::uint8_t* p = line + x * (bitCount / 8);
                const std::uint32_t value = bitCount == 16 ? static_cast<std::uint32_t>(p[0] | p[1] << 8)
                                                           : Kestrum::ByteReader::load32(p);
                colour = red.value(value) << 16 | green.value(value) << 8 | blue.value(value);
            }
            out[x] = 0xFF000000 | colour;
        }
    }
    picture.width = w;
    picture.height = h;
    picture.pixels = std::move(pixels);
    return true;
}
