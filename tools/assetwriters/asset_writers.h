#pragma once
// Writers of the game's resource records ("sp5" pixel maps, "plt" palettes,
// "alf" alpha maps) and ".wad" archives, for tests, the demo data and the
// packer. All numbers are 32-bit little-endian; a record is its total length,
// its 40-byte name with extension and its body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Assets {

using Bytes = std::vector<std::uint8_t>;

// Pixel codings of a picture's data.
enum class Coding {
    raw = 0,
    runLength = 1,      // one-byte counts: gaps of at most 255 pixels
    runLength16 = 2,    // counts of 255 and more as 255 and a 16-bit count
    marker = 3,         // marker items; read for hit masks only, never drawn
    automatic = -1,     // run-length, with 16-bit counts when a gap passes 255
};

// A picture as plain pixels, rows top to bottom: 8-bit palette indexes or
// 32-bit colours 0xAARRGGBB.
struct Plane {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<std::uint32_t> pixels;
    // The index the run-length codings leave out in 8-bit planes (-1: none).
    // In 32-bit planes they leave out the pixels whose alpha is 0.
    int transparentIndex = -1;

    static Plane indexed(int width, int height, std::vector<std::uint32_t> indexes, int transparentIndex = -1);
    static Plane colours(int width, int height, std::vector<std::uint32_t> argb);

    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // Whether the run-length codings draw the pixel.
    bool drawn(int x, int y) const;
};

// A picture's placement, coding and the records it names.
struct PixelmapOptions {
    int x = 0;
    int y = 0;
    int depth = 0;
    Coding coding = Coding::automatic;
    bool alphaFlag = false;     // coding bit 0x10: the blitter applies alpha
    std::string palette;        // palette name without extension, "" for none
    std::string alpha;          // alpha map name without extension, "" for none
};

// Run-length, or run-length with 16-bit counts when a gap passes 255.
Coding chooseRunLength(const Plane& plane);
// The coding number a record stores for a coding (automatic resolved for the plane).
int codingNumber(const Plane& plane, Coding coding);

// The pixel stream of a plane. Throws std::invalid_argument when the coding
// cannot hold it (a gap above 255 with one-byte counts, a count above 65535,
// an 8-bit marker picture using all 256 values).
Bytes encodePixels(const Plane& plane, Coding coding);

// A record: total length, fileName (with extension) in 40 bytes, then body,
// which holds the record's bytes from offset 44 on. Throws std::invalid_argument
// for a name of 40 bytes or more.
Bytes record(const std::string& fileName, const Bytes& body);

// "name.sp5": the plane with its placement, coding and named records.
Bytes pixelmapRecord(const std::string& name, const Plane& plane, const PixelmapOptions& options = {});
// "name.plt": the colours 0xAARRGGBB, made opaque (alpha 0xFF) unless told not to.
Bytes paletteRecord(const std::string& name, const std::vector<std::uint32_t>& colours, bool opaque = true);
// "name.alf" for a 32-bit picture: an opacity plane of width × height bytes in
// its own coding (raw, run-length or run-length 16; zero bytes are the gaps).
Bytes alphaRecord(const std::string& name, int width, int height, const std::vector<std::uint8_t>& opacity,
    Coding coding = Coding::raw);
// "name.alf" for an 8-bit picture (raw or run-length): bytes parallel to the picture's pixel
// stream in that coding, each pixel byte replaced by the pixel's opacity
// (opacity holds width × height bytes), each count byte kept.
Bytes parallelAlphaRecord(const std::string& name, const Plane& picture, Coding coding,
    const std::vector<std::uint8_t>& opacity);

// Reads or writes a little-endian int inside a record (for tests that damage records).
std::int32_t getInt(const Bytes& bytes, std::size_t offset);
void setInt(Bytes& bytes, std::size_t offset, std::int32_t value);

// Records back to back, then up to 4 trailing bytes that readers ignore.
class WadWriter {
public:
    WadWriter& add(const Bytes& record);
    // Throws std::invalid_argument for more than 4 bytes.
    WadWriter& trailing(const Bytes& junk);
    Bytes bytes() const;
    // Writes the archive to path (see writeFile).
    void write(const std::string& path) const;

private:
    Bytes records_;
    Bytes trailing_;
};

// Writes the bytes to a temporary file beside path, flushes it and renames it
// over path. Throws std::runtime_error naming the path on failure.
void writeFile(const std::string& path, const Bytes& bytes);

} // namespace Assets
