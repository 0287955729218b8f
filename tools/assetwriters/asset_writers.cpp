/*
 * Turns pictures, palettes and opacity planes into byte records and joins records into archives.
 * Picture and alpha data go through encode, which checks the plane, resolves an automatic coding
 * and walks the pixels; a callback decides which bytes a pixel yields, so an alpha map can follow
 * a picture's own counts. The stream is appended to a body started by putFields, and record puts
 * the length and name in front. Offsets stored in a record depend on what the body already holds,
 * so the order of the appends matters.
 */
#include "tools/assetwriters/asset_writers.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace Assets {
namespace {

// Four bytes of length plus the 40-byte name. Index 0 of a body is this offset in the record, so
// record offset 88 is body index 44.
constexpr std::size_t headLength = 44;
constexpr std::size_t nameField = 40;
// The fields every picture and alpha map carry at 88: x, y, depth, width,
// height, an unread int, bits per pixel, coding.
constexpr std::size_t fieldsAt = 88;
constexpr int alphaFlag = 0x10;

void putInt(Bytes& bytes, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    bytes.push_back(static_cast<std::uint8_t>(v >> 24));
}

// Offsets in sp5 and alf records count from byte 4.
std::int32_t fromByte4(const Bytes& body) { return static_cast<std::int32_t>(headLength + body.size() - 4); }

// Plane::at does no bounds check, so the encoders rely on this having passed. Negative sizes are
// refused first because the casts to size_t would turn them into huge values.
void checkPlane(const Plane& plane)
{
    if (plane.width < 0 || plane.height < 0
        || plane.pixels.size() != static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.height)) {
        throw std::invalid_argument("the plane's pixels do not match its size");
    }
    if (plane.bitsPerPixel != 8 && plane.bitsPerPixel != 32) {
        throw std::invalid_argument("a plane has 8 or 32 bits per pixel");
    }
}

// Writes a run-length count.
void putCount(Bytes& out, int count, bool wide)
{
    // A wide count of 255 already needs the long form, because the byte 255 announces it: 254 is
    // written as 254, 255 as 255 255 0, and 300 as 255 44 1. With narrow counts 255 is an ordinary
    // single byte.
    if (!wide || count < 255) {
        out.push_back(static_cast<std::uint8_t>(count));
        return;
    }
    out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(count));
    out.push_back(static_cast<std::uint8_t>(count >> 8));
}

void putPixel(Bytes& out, const Plane& plane, int x, int y)
{
    const std::uint32_t v = plane.at(x, y);
    if (plane.bitsPerPixel == 8) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else {
        putInt(out, static_cast<std::int32_t>(v));
    }
}

using PixelWriter = std::function<void(Bytes&, int x, int y)>;

// Rows of skip and run counts, each run followed by its pixels as written by
// pixel. Runs longer than a count can hold continue after a skip of 0.
void encodeRunLength(Bytes& out, const Plane& plane, bool wide, const PixelWriter& pixel)
{
    const int longest = wide ? 65535 : 255;
    for (int y = 0; y < plane.height; ++y) {
        int x = 0;
        // With index 0 transparent, the 8-bit row 0 1 2 0 3 becomes 1 2 1 2 1 1 3: gap 1, run 2
        // with pixels 1 and 2, gap 1, run 1 with pixel 3.
        while (x < plane.width) {
            int gap = 0;
            while (x + gap < plane.width && !plane.drawn(x + gap, y)) {
                ++gap;
            }
            // Only runs are split. A gap that does not fit its count is an error, which
            // chooseRunLength avoids by picking wide counts from a gap of 256 on.
            if (gap > longest) {
                throw std::invalid_argument(wide ? "a gap passes 65535 pixels"
                                                 : "a gap passes 255 pixels: use 16-bit counts");
            }
            putCount(out, gap, wide);
            x += gap;
            // A row that ends in a gap gets no run count after it, so a fully transparent row of 5
            // pixels is the single byte 5.
            if (x >= plane.width) {
                break;
            }
            int run = 0;
            // When longest cuts a run, the next pixel is drawn too, so the next pass writes a gap
            // of 0. With narrow counts, 300 drawn pixels become 0 255 and their pixels, then 0 45
            // and the rest.
            while (x + run < plane.width && run < longest && plane.drawn(x + run, y)) {
                ++run;
            }
            putCount(out, run, wide);
            for (int i = 0; i < run; ++i) {
                pixel(out, x + i, y);
            }
            x += run;
        }
    }
}

// A marker byte, then per row: a single byte for an opaque pixel, or marker,
// value, count for count pixels of a value (the marker itself: transparent).
void encodeMarker(Bytes& out, const Plane& plane)
{
    // In a 32-bit plane every drawn pixel counts as value 1, so the stream keeps the drawn shape
    // and not the colours.
    const auto value = [&plane](int x, int y) {
        return plane.bitsPerPixel == 8 ? static_cast<std::uint8_t>(plane.at(x, y)) : std::uint8_t{1};
    };
    std::array<bool, 256> used{};
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            if (plane.drawn(x, y)) {
                used[value(x, y)] = true;
            }
        }
    }
    // Takes the lowest value that no drawn pixel has. Transparent pixels are not counted, so the
    // transparent index itself can become the marker: with 0 transparent and 1 to 5 drawn, the
    // marker is 0.
    int marker = 0;
    while (marker < 256 && used[static_cast<std::size_t>(marker)]) {
        ++marker;
    }
    if (marker == 256) {
        throw std::invalid_argument("a marker picture needs a byte value that no drawn pixel has");
    }
    if (plane.width == 0 || plane.height == 0) {
        return;
    }
    const auto m = static_cast<std::uint8_t>(marker);
    out.push_back(m);
    for (int y = 0; y < plane.height; ++y) {
        int x = 0;
        while (x < plane.width) {
            int n = 0;
            if (!plane.drawn(x, y)) {
                // The count is one byte, so a longer stretch goes on as another item in the next
                // pass.
                while (x + n < plane.width && n < 255 && !plane.drawn(x + n, y)) {
                    ++n;
                }
                out.insert(out.end(), {m, m, static_cast<std::uint8_t>(n)});
            } else {
                const std::uint8_t v = value(x, y);
                while (x + n < plane.width && n < 255 && plane.drawn(x + n, y) && value(x + n, y) == v) {
                    ++n;
                }
                // An item costs three bytes and saves space only from four equal pixels on: three
                // 7s stay 7 7 7, four become marker, 7, 4. The single bytes cannot be mistaken for
                // an item, since no drawn pixel has the marker's value.
                if (n >= 4) {
                    out.insert(out.end(), {m, v, static_cast<std::uint8_t>(n)});
                } else {
                    out.insert(out.end(), static_cast<std::size_t>(n), v);
                }
            }
            x += n;
        }
    }
}

// Raw and run-length streams get their pixel bytes from pixel; the marker stream takes its values
// from the plane and never calls it.
Bytes encode(const Plane& plane, Coding coding, const PixelWriter& pixel)
{
    checkPlane(plane);
    if (coding == Coding::automatic) {
        coding = chooseRunLength(plane);
    }
    Bytes out;
    switch (coding) {
    case Coding::raw:
        for (int y = 0; y < plane.height; ++y) {
            for (int x = 0; x < plane.width; ++x) {
                pixel(out, x, y);
            }
        }
        break;
    case Coding::runLength:
    case Coding::runLength16:
        encodeRunLength(out, plane, coding == Coding::runLength16, pixel);
        break;
    case Coding::marker:
        encodeMarker(out, plane);
        break;
    // Not reached, because chooseRunLength has replaced automatic with one of the two run-length
    // codings.
    case Coding::automatic:
        break;
    }
    return out;
}

// Starts a body: zeros up to 88, then the eight ints there.
void putFields(Bytes& body, int x, int y, int depth, int width, int height, int bitsPerPixel, int coding)
{
    // Drops whatever body held. With the 32 bytes of ints it ends up 76 bytes long, so the next
    // append lands at record offset 120, which pixelmapRecord and alphaBody count on.
    body.assign(fieldsAt - headLength, 0);
    for (const int v : {x, y, depth, width, height, 0, bitsPerPixel, coding}) {
        putInt(body, v);
    }
}

void putName(Bytes& body, const std::string& name)
{
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
}

} // namespace

Plane Plane::indexed(int width, int height, std::vector<std::uint32_t> indexes, int transparentIndex)
{
    Plane plane;
    plane.width = width;
    plane.height = height;
    plane.bitsPerPixel = 8;
    plane.pixels = std::move(indexes);
    plane.transparentIndex = transparentIndex;
    return plane;
}

Plane Plane::colours(int width, int height, std::vector<std::uint32_t> argb)
{
    Plane plane;
    plane.width = width;
    plane.height = height;
    plane.bitsPerPixel = 32;
    plane.pixels = std::move(argb);
    return plane;
}

bool Plane::drawn(int x, int y) const
{
    const std::uint32_t v = at(x, y);
    if (bitsPerPixel == 8) {
        return transparentIndex < 0 || v != static_cast<std::uint32_t>(transparentIndex);
    }
    return (v >> 24) != 0;
}

Coding chooseRunLength(const Plane& plane)
{
    checkPlane(plane);
    for (int y = 0; y < plane.height; ++y) {
        int gap = 0;
        for (int x = 0; x < plane.width; ++x) {
            // The gap starts anew in each row, as in encodeRunLength. Run lengths play no part,
            // since long runs are split there.
            gap = plane.drawn(x, y) ? 0 : gap + 1;
            if (gap > 255) {
                return Coding::runLength16;
            }
        }
    }
    return Coding::runLength;
}

// Call it with the same plane and coding as the encoder, or the stored number will not describe
// the stream.
int codingNumber(const Plane& plane, Coding coding)
{
    return static_cast<int>(coding == Coding::automatic ? chooseRunLength(plane) : coding);
}

Bytes encodePixels(const Plane& plane, Coding coding)
{
    return encode(plane, coding, [&plane](Bytes& out, int x, int y) { putPixel(out, plane, x, y); });
}

Bytes record(const std::string& fileName, const Bytes& body)
{
    // The limit leaves at least one zero byte after the name once the field is padded.
    if (fileName.size() >= nameField) {
        throw std::invalid_argument("a record name has at most 39 characters: " + fileName);
    }
    Bytes out;
    out.reserve(headLength + body.size());
    // The length includes the head itself: a 3-byte body gives 47.
    putInt(out, static_cast<std::int32_t>(headLength + body.size()));
    out.insert(out.end(), fileName.begin(), fileName.end());
    out.resize(headLength, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes pixelmapRecord(const std::string& name, const Plane& plane, const PixelmapOptions& options)
{
    const Bytes pixels = encodePixels(plane, options.coding);
    const int coding = codingNumber(plane, options.coding) | (options.alphaFlag ? alphaFlag : 0);
    Bytes body;
    putFields(body, options.x, options.y, options.depth, plane.width, plane.height, plane.bitsPerPixel, coding);
    // The three offsets at 120, 124 and 128, filled in once the names are placed.
    body.resize(132 - headLength, 0);
    // Here at is a record offset. The position is worked out from body.begin() at each call,
    // because appending a name can move the body's storage.
    const auto offsetAt = [&body](std::size_t at, std::int32_t value) {
        Bytes field;
        putInt(field, value);
        std::copy(field.begin(), field.end(), body.begin() + static_cast<std::ptrdiff_t>(at - headLength));
    };
    if (!options.palette.empty()) {
        // Must come before putName, while the end of the body is still where the name will start.
        // With palette "pal" and no alpha map, the name sits at 132 and is stored as 128; its 8
        // bytes move the pixels to 140, stored as 136. A name left out keeps offset 0.
        offsetAt(120, fromByte4(body));
        putName(body, options.palette + ".plt");
    }
    if (!options.alpha.empty()) {
        offsetAt(124, fromByte4(body));
        putName(body, options.alpha + ".alf");
    }
    offsetAt(128, fromByte4(body));
    body.insert(body.end(), pixels.begin(), pixels.end());
    return record(name + ".sp5", body);
}

Bytes paletteRecord(const std::string& name, const std::vector<std::uint32_t>& colours, bool opaque)
{
    // The table at 120, its offset at 92 counted from byte 0.
    constexpr std::size_t tableAt = 120;
    Bytes body(92 - headLength, 0);
    putInt(body, static_cast<std::int32_t>(tableAt));
    body.resize(tableAt - headLength, 0);
    putInt(body, static_cast<std::int32_t>(colours.size()));
    for (const std::uint32_t c : colours) {
        // With opaque set, 0xFF0000 is stored as 0xFFFF0000.
        putInt(body, static_cast<std::int32_t>(opaque ? (c | 0xFF000000u) : c));
    }
    return record(name + ".plt", body);
}

namespace {

Bytes alphaBody(int width, int height, int coding, const Bytes& bytes)
{
    Bytes body;
    putFields(body, 0, 0, 0, width, height, 8, coding);
    // The data follows this int, hence the extra 4: the body ends at 120, so fromByte4 gives 116,
    // and the stored 120 points to record offset 124.
    putInt(body, fromByte4(body) + 4);
    body.insert(body.end(), bytes.begin(), bytes.end());
    return body;
}

} // namespace

Bytes alphaRecord(const std::string& name, int width, int height, const std::vector<std::uint8_t>& opacity,
    Coding coding)
{
    if (coding == Coding::marker) {
        throw std::invalid_argument("an alpha map is raw or run-length");
    }
    std::vector<std::uint32_t> values(opacity.begin(), opacity.end());
    // Index 0 is transparent, so zero opacity becomes the gaps. An opacity vector of the wrong
    // size is refused by checkPlane inside encodePixels.
    Plane plane = Plane::indexed(width, height, std::move(values), 0);
    const Bytes bytes = encodePixels(plane, coding);
    return record(name + ".alf", alphaBody(width, height, codingNumber(plane, coding), bytes));
}

Bytes parallelAlphaRecord(const std::string& name, const Plane& picture, Coding coding,
    const std::vector<std::uint8_t>& opacity)
{
    if (coding == Coding::marker) {
        throw std::invalid_argument("a marker picture is not drawn and has no alpha map");
    }
    if (picture.bitsPerPixel != 8) {
        throw std::invalid_argument("a 32-bit picture carries its alpha in its pixels or in an alpha plane");
    }
    if (opacity.size() != picture.pixels.size()) {
        throw std::invalid_argument("the opacity plane does not match the picture");
    }
    // Gaps and runs come from the picture's drawn pixels, not from the opacity. Both streams spend
    // one byte on a pixel, so the same position in each belongs to the same pixel.
    const Bytes bytes = encode(picture, coding, [&picture, &opacity](Bytes& out, int x, int y) {
        out.push_back(opacity[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)]);
    });
    return record(name + ".alf",
        alphaBody(picture.width, picture.height, codingNumber(picture, coding), bytes));
}

std::int32_t getInt(const Bytes& bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("no int at that offset");
    }
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // overflow a signed int.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[offset])
                                     | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
                                     | static_cast<std::uint32_t>(bytes[offset + 2]) << 16
                                     | static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

void setInt(Bytes& bytes, std::size_t offset, std::int32_t value)
{
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("no int at that offset");
    }
    Bytes field;
    putInt(field, value);
    std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

WadWriter& WadWriter::add(const Bytes& record)
{
    records_.insert(records_.end(), record.begin(), record.end());
    return *this;
}

WadWriter& WadWriter::trailing(const Bytes& junk)
{
    if (junk.size() > 4) {
        throw std::invalid_argument("readers ignore at most 4 trailing bytes");
    }
    // Replaces any earlier trailing bytes. They are kept apart from the records, so a later add
    // still goes in front of them.
    trailing_ = junk;
    return *this;
}

Bytes WadWriter::bytes() const
{
    Bytes out = records_;
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    return out;
}

void WadWriter::write(const std::string& path) const { writeFile(path, bytes()); }

void writeFile(const std::string& path, const Bytes& bytes)
{
    // An existing file at path keeps its content until the rename, so a failed write does not
    // leave it half written.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // Also catches a failed open, since writing to a stream that did not open leaves it in a
        // failed state. The inner block closes the stream before the rename.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace Assets
