/*
 * Turns the bytes of a WV6 sound, held in memory or read from an open file, into 16-bit samples. A
 * header is taken first by parseHeader or readHeader, which settle the sizes that the decoding
 * relies on. decodeAll then writes a whole sound, while decodeFromMemory and decodeFromFile share
 * one streaming routine and differ in how they fetch bytes. Predictor, step index and position
 * stay in the decoder between calls, so a stream's pieces come out in order and reset() must
 * precede a new pass.
 */
#include "engine/sound/wv6.h"

#include "engine/files/file.h"
#include "engine/kestrum/byte_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::int16_t le16(const unsigned char* p)
{
    // Built byte by byte, so p needs no alignment: the bytes 00 80 make 32768, which becomes
    // -32768.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

} // namespace

WV6::WV6() = default;

// Leaves nothing of a refused header to decode: with decodedSize at 0, valueCount() is 0 and a
// stream gives silence and returns false. Only the pointer to the text is kept, so it must outlive
// the decoder, as a string literal does.
bool WV6::refuse(const char* problem)
{
    problem_ = problem;
    data = nullptr;
    extraData1 = nullptr;
    extraData2 = nullptr;
    extraSize1 = 0;
    extraSize2 = 0;
    decodedSize = 0;
    storedSize = 0;
    return false;
}

// The fields from byte 0 to byte 135.
void WV6::takeFields(Kestrum::ByteReader& in)
{
    headerWord = in.i32();
    in.read(text1, textSize);
    in.read(text2, textSize);
    field84 = in.i32();
    channels = in.i32();
    bitsPerSample = in.i32();
    sampleRate = in.i32();
    decodedSize = in.i32();
    compressed = in.i32();
    dataSizeOffset = in.i32();
    extraBlock1 = in.i32();
    extraBlock2 = in.i32();
    for (std::int32_t& field : fields120) {
        field = in.i32();
    }
}

// The checks every header passes once its sizes are known to fit.
bool WV6::acceptFormat()
{
    // The playback format takes the channel count as it is; the output mixes up to eight.
    if (channels < 1 || channels > maxChannels) {
        return refuse("the channel count is not 1 to 8");
    }
    // Hold the decoded size to what the stored data can give: two values a byte
    // of ADPCM, and one more (half the predictor) when the count is odd.
    const std::int64_t present = compressed != 0 ? std::int64_t{storedSize} * 4 + 2 : std::int64_t{storedSize};
    // 100 stored bytes of ADPCM allow 402 bytes, or 201 values: a header that claims 1000 is cut
    // to 402, and a negative size becomes 0.
    decodedSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(decodedSize, 0, present));
    return true;
}

bool WV6::parseHeader(const unsigned char* bytes, std::size_t size)
{
    problem_ = "";
    data = extraData1 = extraData2 = nullptr;
    extraSize1 = extraSize2 = 0;
    Kestrum::ByteReader in(bytes, size);
    takeFields(in);
    storedSize = in.i32();
    if (in.failed()) {
        return refuse("the file is shorter than its header");
    }
    data = bytes + in.position();
    // The sign is tested before the cast, since -1 as a size_t would be an enormous length.
    if (storedSize < 0 || !in.skip(static_cast<std::size_t>(storedSize))) {
        return refuse("the data size goes past the end of the file");
    }
    // An extra block is its length followed by its bytes. The reader moves on only for blocks
    // whose flag is set, so the first must be taken before the second.
    const auto takeBlock = [&](const unsigned char*& block, std::int32_t& length) {
        length = in.i32();
        block = bytes + in.position();
        return in.ok() && length >= 0 && in.skip(static_cast<std::size_t>(length));
    };
    if (extraBlock1 != 0 && !takeBlock(extraData1, extraSize1)) {
        return refuse("the first extra block goes past the end of the file");
    }
    if (extraBlock2 != 0 && !takeBlock(extraData2, extraSize2)) {
        return refuse("the second extra block goes past the end of the file");
    }
    return acceptFormat();
}

bool WV6::readHeader(Ombrel::File& file)
{
    problem_ = "";
    data = extraData1 = extraData2 = nullptr;
    extraSize1 = extraSize2 = 0;
    // The read buffer may still hold bytes fetched under an earlier header; with its file
    // forgotten, the next fetch reads afresh.
    readFile_ = nullptr;
    const int length = file.length();
    unsigned char fields[headerSize - 4];
    if (length < headerSize || file.seek(-1, 0) != 0 ||
        file.read(fields, static_cast<int>(sizeof fields)) != static_cast<int>(sizeof fields)) {
        return refuse("the file is shorter than its header");
    }
    Kestrum::ByteReader in(fields, sizeof fields);
    takeFields(in);
    unsigned char word[4];
    // length is at least 140 here, so length - 4 cannot go negative, and an accepted offset leaves
    // room for the four-byte size.
    if (dataSizeOffset < 0 || dataSizeOffset > length - 4 || file.seek(-1, dataSizeOffset) != 0 ||
        file.read(word, 4) != 4) {
        return refuse("the data offset lies outside the file");
    }
    storedSize = Kestrum::ByteReader(word, sizeof word).i32();
    if (storedSize < 0 || storedSize > length - dataSizeOffset - 4) {
        return refuse("the data size goes past the end of the file");
    }
    return acceptFormat();
}

void WV6::reset()
{
    position = 0;
    stepIndex = 0;
    predictor = 0;
}

int WV6::sampleCount() const
{
    // Channels are 0 until a header is taken, so this also guards the division. 400 decoded bytes
    // in stereo are 100 samples per channel.
    if (decodedSize <= 0 || channels <= 0) {
        return 0;
    }
    return decodedSize / (channels * 2);
}

int WV6::valueCount() const { return decodedSize > 0 ? decodedSize / 2 : 0; }

// Works on local copies of the state and stores them back at the end. From predictor 0 and step
// index 0, byte 0x3A gives 7 (nibble 3: 2 + 5), then 3 (nibble 10: minus 1 + 3).
void WV6::decodePairs(std::int16_t* out, const unsigned char* bytes, int pairs)
{
    int p = predictor;
    int index = stepIndex;
    for (int i = 0; i < pairs; ++i) {
        const unsigned byte = bytes[i];
        out[2 * i] = decodeNibble(byte >> 4, p, index);
        out[2 * i + 1] = decodeNibble(byte & 15, p, index);
    }
    predictor = p;
    stepIndex = index;
}

void WV6::decode(std::int16_t* out, const unsigned char* source, int start, int count)
{
    if ((start & 1) != 0) {
        std::fputs("WV6::start_samples must be an even number.\r\n", stdout);
        return;
    }
    if (count <= 0 || source == nullptr) {
        return;
    }
    // An even start falls on a byte's high nibble, where decodePairs begins. The predictor is not
    // reset, so it must already be what the values before start left behind.
    decodePairs(out, source + start / 2, count / 2);
    if ((count & 1) != 0) {
        out[count - 1] = static_cast<std::int16_t>(predictor >> 1);
    }
}

// Pieces of a stream decode every nibble they cover, whatever their bounds, so
// that pieces of any size join up to what decodeAll gives: only the last sample of
// an odd-sized sound is half the predictor.
void WV6::decodeSpan(std::int16_t* out, const Span& span, int start, int count)
{
    if (count <= 0) {
        return;
    }
    if (compressed == 0) {
        for (int i = 0; i < count; ++i) {
            out[i] = le16(span.bytes + 2 * static_cast<std::size_t>(span.first + i));
        }
        return;
    }
    const int total = valueCount();
    // With 7 values in all, a piece of 3 from value 4 decodes two nibbles and ends with half the
    // predictor.
    const bool halfLast = (total & 1) != 0 && start + count == total;
    int nibbles = halfLast ? count - 1 : count;
    const unsigned char* p = span.bytes + span.first / 2;
    // A piece that begins mid-byte takes the low nibble alone. From first 1, four nibbles are the
    // low half of byte 0, both halves of byte 1 and the high half of byte 2.
    if ((span.first & 1) != 0 && nibbles > 0) {
        *out++ = decodeNibble(*p++ & 15, predictor, stepIndex);
        --nibbles;
    }
    decodePairs(out, p, nibbles / 2);
    out += nibbles & ~1;
    if ((nibbles & 1) != 0) {
        *out++ = decodeNibble(p[nibbles / 2] >> 4, predictor, stepIndex);
    }
    if (halfLast) {
        *out = static_cast<std::int16_t>(predictor >> 1);
    }
}

void WV6::decodeAll(std::int16_t* out)
{
    if (data == nullptr) {
        return;
    }
    if (compressed == 0) {
        std::memcpy(out, data, static_cast<std::size_t>(decodedSize));
        return;
    }
    // The state is left at the sound's end, so a stream that follows needs its own reset().
    reset();
    decode(out, data, 0, valueCount());
}

template <typename Fetch>
bool WV6::stream(std::int16_t* out, int count, Fetch&& fetch)
{
    count = std::max(count, 0);
    const int total = valueCount();
    const int left = std::max(total - position, 0);
    Span span{};
    // Strictly less: a request that ends exactly on the last value takes the path below and
    // returns false.
    if (count < left) {
        if (fetch(position, count, span)) {
            decodeSpan(out, span, position, count);
        } else {
            std::fill(out, out + count, std::int16_t{0});
        }
        position += count;
        return true;
    }
    if (fetch(position, left, span)) {
        decodeSpan(out, span, position, left);
    } else {
        std::fill(out, out + left, std::int16_t{0});
    }
    out += left;
    int rest = count - left;
    // With 10 values, position 8 and a request for 25, the passes give 2, 10, 10 and 3, and
    // position ends at 3. The body runs even when rest is 0, which rewinds the stream. A total of
    // 0 is kept out because rest would never shrink.
    if (loop && total > 0) {
        // Start over, as many times as the request reaches past the end.
        do {
            reset();
            const int piece = std::min(rest, total);
            if (fetch(0, piece, span)) {
                decodeSpan(out, span, 0, piece);
            } else {
                std::fill(out, out + piece, std::int16_t{0});
            }
            out += piece;
            rest -= piece;
            position = piece;
        } while (rest > 0);
    } else {
        std::fill(out, out + rest, std::int16_t{0});
        position += left;
    }
    return false;
}

bool WV6::decodeFromMemory(std::int16_t* out, int count)
{
    return stream(out, count, [this](int start, int, Span& span) {
        span = Span{data, start};
        return data != nullptr;
    });
}

// Reads the bytes that hold count samples from sample start into the read buffer,
// which grows to the largest piece asked for; what the file does not give is zero.
// A looping sound shorter than a request asks for the same bytes once a pass:
// those are read once.
bool WV6::fetchFromFile(Ombrel::File& file, int start, int count, Span& span)
{
    const bool adpcm = compressed != 0;
    const std::int64_t from = adpcm ? start / 2 : std::int64_t{start} * 2;
    // Rounds out to whole bytes: ADPCM values 5 to 8 lie in bytes 2 to 4, so from is 2, size is 3
    // and the span starts at nibble 1.
    const std::int64_t size = adpcm ? (std::int64_t{start} + count + 1) / 2 - from : std::int64_t{count} * 2;
    span = Span{readBuffer_.data(), adpcm ? start & 1 : 0};
    // The file is known by its address alone, so new contents behind the same File need readHeader
    // first.
    if (&file == readFile_ && from == readFrom_ && size == readSize_) {
        return true;
    }
    if (static_cast<std::int64_t>(readBuffer_.size()) < size) {
        readBuffer_.resize(static_cast<std::size_t>(size));
        // Growing may move the buffer, so the pointer taken above is renewed.
        span.bytes = readBuffer_.data();
    }
    const std::int64_t wanted = std::clamp<std::int64_t>(storedSize - from, 0, size);
    int got = 0;
    if (wanted > 0 && file.seek(-1, static_cast<int>(dataSizeOffset + 4 + from)) == 0) {
        got = std::max(file.read(readBuffer_.data(), static_cast<int>(wanted)), 0);
    }
    // Zero bytes are silence in raw data; in ADPCM they hold the predictor at its last value while
    // the step index falls.
    std::fill(readBuffer_.begin() + got, readBuffer_.begin() + size, static_cast<unsigned char>(0));
    readFile_ = &file;
    readFrom_ = from;
    readSize_ = size;
    return true;
}

bool WV6::decodeFromFile(std::int16_t* out, int count, Ombrel::File& file)
{
    return stream(out, count, [&](int start, int n, Span& span) { return fetchFromFile(file, start, n, span); });
}

// Also sets loop back to false; the bytes that data pointed to are left to their owner.
void WV6::clear() { *this = WV6(); }
