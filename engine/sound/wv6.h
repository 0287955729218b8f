#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestrum {
class ByteReader;
}
namespace Ombrel {
class File;
}

// The decoder of WV6 sound files: a 140-byte header, then the stored data (4-bit
// ADPCM, two samples a byte with the high nibble first, or raw 16-bit PCM), then
// up to two extra blocks. It writes 16-bit samples, all at once or as a stream
// in pieces, from the file's bytes in memory or from the open file; the predictor
// and step index carry over from one piece to the next.
//
// The 16-bit values of all channels come one after another, as the playback
// format of the header's channel count takes them: every decode counts in
// values, so a stereo sound is decoded whole (its sample count per channel is
// half its values).
//
// Every size and offset of a header is checked against the bytes or the file it
// came from, and the value count is held to the data present, so no decode
// reads past them.
class WV6 {
public:
    static constexpr int headerSize = 140;
    static constexpr int textSize = 40;

    WV6();

    // The IMA ADPCM step sizes, and the step index change by magnitude.
    static constexpr std::int32_t stepTable[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr int indexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr int maxStepIndex = 88;
    static constexpr int maxChannels = 8;

    // One ADPCM nibble (sign in bit 3, magnitude in the low three bits): the
    // sample it gives. The delta is about 3/8 of step × magnitude.
    static std::int16_t decodeNibble(unsigned nibble, int& predictor, int& stepIndex)
    {
        const int magnitude = static_cast<int>(nibble & 7);
        const int product = stepTable[stepIndex] * magnitude;
        const int delta = (product >> 3) + (product >> 2);
        const int next = (nibble & 8) != 0 ? predictor - delta : predictor + delta;
        predictor = next < -32768 ? -32768 : (next > 32767 ? 32767 : next);
        const int index = stepIndex + indexTable[magnitude];
        stepIndex = index < 0 ? 0 : (index > maxStepIndex ? maxStepIndex : index);
        return static_cast<std::int16_t>(predictor);
    }

    // Takes the header of a file's bytes in memory (data at byte 140, then the
    // extra blocks). The decoder does not own the bytes. False, with problem()
    // saying why, when the header does not fit the bytes.
    bool parseHeader(const unsigned char* bytes, std::size_t size);
    // Takes the header from an open file (positioned anywhere): the fields up to
    // byte 136 and the data size at the data offset the header gives.
    bool readHeader(Ombrel::File& file);
    // What was wrong with the last header refused.
    const char* problem() const { return problem_; }

    // Back to the data's first sample: position, predictor and step index 0.
    void reset();
    // Samples of the decoded data per channel: decodedSize / (channels × 2).
    int sampleCount() const;
    // 16-bit values of the decoded data, all channels: what decodeAll writes and
    // a stream delivers before it ends. Held to what the stored data hold.
    int valueCount() const;

    // Decodes count values from value start of data (ADPCM). An odd start is
    // refused with a message on the standard output; an odd count ends with half
    // the predictor.
    void decode(std::int16_t* out, const unsigned char* source, int start, int count);
    // The whole sound from its start: valueCount() values; out holds decodedSize bytes.
    void decodeAll(std::int16_t* out);
    // The next count values of a stream (ADPCM or raw); after the data end, a
    // looping stream goes on from the start (as often as the request needs) and
    // one that does not loop is padded with silence. False when the data ran out
    // in this call. Pieces may start and end anywhere: joined, they are what
    // decodeAll gives.
    bool decodeFromMemory(std::int16_t* out, int count);
    bool decodeFromFile(std::int16_t* out, int count, Ombrel::File& file);
    // Frees the file read buffer, resets the header fields and the state.
    void clear();

    // Header fields.
    std::int32_t headerWord = 0;
    char text1[textSize] = {};
    char text2[textSize] = {};
    std::int32_t field84 = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t sampleRate = 0;
    std::int32_t decodedSize = 0;      // bytes; held to the data present
    std::int32_t compressed = 0;       // non-zero: ADPCM; 0: raw 16-bit PCM
    std::int32_t dataSizeOffset = 0;   // the data begin 4 bytes after it
    std::int32_t extraBlock1 = 0;      // present when non-zero
    std::int32_t extraBlock2 = 0;
    std::int32_t fields120[4] = {};
    std::int32_t storedSize = 0;       // bytes of stored data

    // Decoder state.
    int stepIndex = 0;
    int predictor = 0;
    int position = 0;                  // samples delivered since the last reset
    bool loop = false;

    // Parsed from memory: the data and the extra blocks (null when absent).
    const unsigned char* data = nullptr;
    const unsigned char* extraData1 = nullptr;
    std::int32_t extraSize1 = 0;
    const unsigned char* extraData2 = nullptr;
    std::int32_t extraSize2 = 0;

private:
    // Where the next piece of a stream comes from: bytes holding sample first.
    struct Span {
        const unsigned char* bytes;
        int first;
    };
    template <typename Fetch>
    bool stream(std::int16_t* out, int count, Fetch&& fetch);
    // count samples from sample start, which lies at sample span.first of span.bytes.
    void decodeSpan(std::int16_t* out, const Span& span, int start, int count);
    void decodePairs(std::int16_t* out, const unsigned char* bytes, int pairs);
    void takeFields(Kestrum::ByteReader& in);
    bool acceptFormat();
    bool refuse(const char* problem);
    bool fetchFromFile(Ombrel::File& file, int start, int count, Span& span);

    std::vector<unsigned char> readBuffer_;
    // What the read buffer holds: bytes from readFrom_ of the data of readFile_.
    const Ombrel::File* readFile_ = nullptr;
    std::int64_t readFrom_ = 0;
    std::int64_t readSize_ = 0;
    const char* problem_ = "";
};
