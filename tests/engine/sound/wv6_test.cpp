/*
 * Checks the WV6 decoder by itself: its arithmetic on hand-made bytes, the header fields, and its
 * two readers, one over bytes in memory and one over an open file. The usual pattern is to build a
 * file with the writer, overwrite single header fields by their offset, and send the same bytes
 * through both readers. decodeAllOf() supplies the reference, and pieces drawn after reset() must
 * join up to it. Decoder state carries over from one piece to the next, so the order of the
 * requests matters.
 */
#include "engine/sound/wv6.h"

#include "engine/files/file.h"
#include "sound_fixtures.h"
#include "tests/engine/files/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(WV6, DecoderVectors)
{
    struct Case {
        const char* name;
        Assets::Bytes bytes;
        int count;
        Samples samples;
        int stepIndex;
        int predictor;
    };
    // The high nibble comes first: 0xF7 goes down 18 and then up 42, giving -18 and 24. From the
    // reset state a 7 raises the index by 8, so two of them reach 16, while a 0 lowers it by 1. In
    // the odd cases the last value is the predictor halved, 60 to 30, and the byte there is not
    // consumed, so index and predictor stay as they were.
    const Case cases[] = {
        {"0x77 from the reset state", {0x77}, 2, {18, 60}, 16, 60},
        {"0xF7 from the reset state", {0xF7}, 2, {-18, 24}, 16, 24},
        {"0x00 keeps the predictor, the index stays at 0", {0x00}, 2, {0, 0}, 0, 0},
        {"0x00 lowers the index by one a nibble", {0x77, 0x00}, 4, {18, 60, 60, 60}, 14, 60},
        {"0x80 gives no change either", {0x77, 0x88}, 4, {18, 60, 60, 60}, 14, 60},
        {"an odd count ends with half the predictor", {0x77, 0x55}, 3, {18, 60, 30}, 16, 60},
        {"half a negative predictor rounds down", {0xFF, 0x44}, 3, {-18, -60, -30}, 16, -60},
        {"a single sample is half the reset predictor", {0x77}, 1, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WV6 decoder;
        decoder.reset();
        // Filled with a value no case expects, so a sample left unwritten shows up.
        Samples out(static_cast<std::size_t>(c.count), 12345);
        decoder.decode(out.data(), c.bytes.data(), 0, c.count);
        EXPECT_EQ(out, c.samples);
        // The state is checked as well as the samples, because the next piece of a stream
        // continues from it.
        EXPECT_EQ(decoder.stepIndex, c.stepIndex);
        EXPECT_EQ(decoder.predictor, c.predictor);
    }
}

TEST(WV6, PredictorAndStepIndexClamp)
{
    struct Case {
        const char* name;
        unsigned char byte;
        int predictor;
    };
    const Case cases[] = {{"a run of 0x77 tops out", 0x77, 32767}, {"a run of 0xFF bottoms out", 0xFF, -32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 200 bytes are 400 nibbles, far more than it takes to drive both the index and the
        // predictor to their limits.
        const Assets::Bytes bytes(200, c.byte);
        WV6 decoder;
        Samples out(400);
        decoder.decode(out.data(), bytes.data(), 0, 400);
        // 88 is the highest index; further large nibbles must leave it there.
        EXPECT_EQ(decoder.stepIndex, 88);
        EXPECT_EQ(decoder.predictor, c.predictor);
        EXPECT_EQ(out[398], c.predictor) << "held at the clamp";
        EXPECT_EQ(out[399], c.predictor);
    }
}

TEST(WV6, AnOddStartIsRefusedWithAMessage)
{
    const Assets::Bytes bytes = {0x77, 0x77};
    WV6 decoder;
    Samples out(2, 99);
    testing::internal::CaptureStdout();
    // The start is counted in samples, two to a byte, so 1 would fall in the middle of a byte. The
    // call must write nothing, which the 99s show.
    decoder.decode(out.data(), bytes.data(), 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WV6::start_samples must be an even number.\r\n");
    EXPECT_EQ(out, (Samples{99, 99}));
}

TEST(WV6, HeaderFieldsAndExtraBlocks)
{
    Assets::Wv6Options options;
    options.sampleRate = 11025;
    options.name = "vo4aMC_013";
    options.extraBlock1 = Assets::Bytes{1, 2, 3};
    options.extraBlock2 = Assets::Bytes{};
    const Assets::Bytes file = Assets::writeWv6(tone(10), options);
    WV6 decoder;
    ASSERT_TRUE(decoder.parseHeader(file.data(), file.size())) << decoder.problem();
    EXPECT_EQ(decoder.headerWord, options.headerWord);
    EXPECT_STREQ(decoder.text1, "vo4aMC_013");
    EXPECT_EQ(decoder.channels, 1);
    EXPECT_EQ(decoder.bitsPerSample, 16);
    EXPECT_EQ(decoder.sampleRate, 11025);
    // Sizes are in bytes: 10 samples decode to 20 and are stored in 5, two samples to a byte.
    EXPECT_EQ(decoder.decodedSize, 20);
    EXPECT_EQ(decoder.sampleCount(), 10);
    EXPECT_NE(decoder.compressed, 0);
    EXPECT_EQ(decoder.dataSizeOffset, 136);
    EXPECT_EQ(decoder.storedSize, 5);
    // The decoder points into the caller's bytes: 136 plus the four-byte size word is 140. The
    // file must therefore stay alive as long as the decoder reads from it.
    EXPECT_EQ(decoder.data, file.data() + 140);
    ASSERT_NE(decoder.extraData1, nullptr);
    EXPECT_EQ(decoder.extraSize1, 3);
    EXPECT_EQ(decoder.extraData1[2], 3);
    EXPECT_EQ(decoder.extraSize2, 0);
    // An empty block that is present gives a non-null pointer, here one past the end of the file.
    // Its size, not the pointer, says whether there is anything to read.
    EXPECT_EQ(decoder.extraData2, file.data() + file.size());
    decoder.clear();
    EXPECT_EQ(decoder.sampleCount(), 0);
    EXPECT_EQ(decoder.data, nullptr);
}

TEST(WV6, RawDataPlayAsTheyAre)
{
    Assets::Wv6Options options;
    options.compressed = false;
    const Samples samples = {1, -2, 300, -32768, 32767, 0};
    const Assets::Bytes file = Assets::writeWv6(samples, options);
    EXPECT_EQ(decodeAllOf(file), samples);

    WV6 decoder;
    decoder.parseHeader(file.data(), file.size());
    Samples streamed(8, 7);
    // Eight values asked of a sound with six: the last two become zeros, and false says the data
    // have ended.
    EXPECT_FALSE(decoder.decodeFromMemory(streamed.data(), 8));
    EXPECT_EQ(streamed, (Samples{1, -2, 300, -32768, 32767, 0, 0, 0}));
}

// The stream's pieces, whatever their sizes, join up to the whole decode:
// repeated when looping, followed by silence when not.
Samples expectedStream(const Samples& whole, std::size_t total, bool loop)
{
    // Appends whole copies until there are enough, then cuts or pads with zeros. For 4001 samples
    // looped to 5004, two copies make 8002 and are cut back. A looped sound must not be empty, or
    // the loop would not end.
    Samples expected;
    while (expected.size() < total) {
        for (const std::int16_t s : whole) {
            expected.push_back(s);
        }
        if (!loop) {
            break;
        }
    }
    expected.resize(total, 0);
    return expected;
}

// One sound read both ways: parsed from memory and streamed from its file.
struct BothReaders {
    // Keeps the open file next to the decoder that reads from it, as decodeFromFile() needs the
    // stream on every call.
    WV6 memory;
    Ombrel::File stream{"audio\\stream.wv6"};
    WV6 fromFile;
};

// Streams straight from "audio\\stream.wv6" in the working folder.
class FileStreams : public TempTree {
protected:
    void write(const Assets::Bytes& bytes) { put(local("audio/stream.wv6"), std::string(bytes.begin(), bytes.end())); }

    // Writes the file and reads its header both ways; the two agree on its size.
    void open(const Assets::Bytes& file, BothReaders& readers)
    {
        write(file);
        // The memory reader keeps pointing into file, so the caller's bytes must outlive readers.
        // A failed ASSERT leaves only this method, so a caller that must stop too has to check for
        // it.
        ASSERT_TRUE(readers.memory.parseHeader(file.data(), file.size()));
        ASSERT_TRUE(readers.stream.openRead());
        ASSERT_TRUE(readers.fromFile.readHeader(readers.stream));
        EXPECT_EQ(readers.fromFile.sampleCount(), readers.memory.sampleCount());
        EXPECT_EQ(readers.fromFile.valueCount(), readers.memory.valueCount());
    }
};

TEST_F(FileStreams, MemoryAndFileStreamsGiveTheSameSamples)
{
    struct Case {
        const char* name;
        int samples;        // in the sound
        bool loop;
        std::vector<int> requests;
    };
    const Case cases[] = {
        {"refill sizes, once", 100000, false, {65536, 32768, 32768, 32768}},
        {"refill sizes, looped", 100000, true, {65536, 32768, 32768, 32768, 32768}},
        {"a looped request longer than the sound", 1000, true, {65536, 32768}},
        {"odd pieces", 5000, false, {1, 333, 2, 4095, 7, 1000}},
        {"odd pieces, looped", 5000, true, {1, 333, 2, 4095, 7, 1000, 9999}},
        {"an odd-sized sound, looped", 4001, true, {1000, 1000, 1000, 1000, 1001, 3}},
        {"an odd-sized sound, once", 4001, false, {4000, 2, 5}},
        {"a request of nothing", 10, false, {0, 4, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets::Bytes file = Assets::writeWv6(tone(c.samples), Assets::Wv6Options{});
        if (c.samples % 2 != 0) {
            // Offset 100 holds the decoded size in bytes: 4001 samples give 8002.
            Assets::setInt(file, 100, c.samples * 2);   // the writer pads; this one stays odd
        }
        const Samples whole = decodeAllOf(file);
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(c.samples));

        BothReaders readers;
        ASSERT_NO_FATAL_FAILURE(open(file, readers));
        auto& [memory, stream, fromFile] = readers;
        memory.loop = fromFile.loop = c.loop;
        memory.reset();
        fromFile.reset();

        Samples fromMemory;
        Samples fromDisk;
        std::size_t total = 0;
        for (const int request : c.requests) {
            // Different fillers for the two readers, so a value that neither of them writes still
            // makes the results differ.
            Samples a(static_cast<std::size_t>(request), 111);
            Samples b(static_cast<std::size_t>(request), 222);
            const bool moreA = memory.decodeFromMemory(a.data(), request);
            const bool moreB = fromFile.decodeFromFile(b.data(), request, stream);
            EXPECT_EQ(moreA, moreB);
            if (!c.loop) {
                // True means data are left after this request; ending exactly on the last sample
                // is already false. For 100000 samples, 65536 + 32768 = 98304 still gives true and
                // the next 32768 give false.
                EXPECT_EQ(moreA, total + static_cast<std::size_t>(request) < whole.size())
                    << "request of " << request << " after " << total;
            }
            fromMemory.insert(fromMemory.end(), a.begin(), a.end());
            fromDisk.insert(fromDisk.end(), b.begin(), b.end());
            total += static_cast<std::size_t>(request);
        }
        EXPECT_EQ(fromMemory, fromDisk);
        EXPECT_EQ(fromMemory, expectedStream(whole, total, c.loop));
    }
}

// Every way a header can disagree with its file, through both readers: refused
// or held to the data present, never read past (the sanitizer build checks that).
// The memory reader takes the data at byte 140 and the extra blocks after them;
// the file reader follows the data offset and leaves the blocks alone.
TEST_F(FileStreams, HeadersAreCheckedAgainstTheFile)
{
    // 40 samples take 20 bytes after the 140-byte header, so the file is 160 bytes long. The cases
    // below are set against these numbers.
    const Assets::Bytes good = Assets::writeWv6(tone(40), Assets::Wv6Options{});
    const auto with = [&](std::size_t offset, std::int32_t value) {
        Assets::Bytes file = good;
        Assets::setInt(file, offset, value);
        return file;
    };
    Assets::Bytes cut = good;
    // One byte short of the header.
    cut.resize(139);
    // Offsets 112 and 116 announce the first and the second extra block. Each block starts with a
    // four-byte length, directly after whatever comes before it.
    Assets::Bytes extraCut = with(112, 1);              // the block's length word is missing
    Assets::Bytes extraLong = with(112, 1);
    extraLong.resize(extraLong.size() + 4);
    Assets::setInt(extraLong, good.size(), 5);          // 5 bytes said, none there
    Assets::Bytes secondCut = extraLong;
    Assets::setInt(secondCut, good.size(), 0);
    Assets::setInt(secondCut, 116, 1);                  // the second block has no length word
    constexpr int refused = -1;
    struct Case {
        const char* name;
        Assets::Bytes file;
        int fromMemory;     // samples, or refused
        int fromFile;
    };
    // A size field that claims too much data is refused, but too large a decoded size is only cut
    // down. 20 ADPCM bytes give at most 2 * 20 + 1 = 41 samples, the odd one being half the
    // predictor; read as raw they give 20 / 2 = 10. A negative decoded size is accepted as an
    // empty sound.
    const Case cases[] = {
        {"no bytes", {}, refused, refused},
        {"shorter than the header", cut, refused, refused},
        {"data size past the end", with(136, 21), refused, refused},
        {"negative data size", with(136, -1), refused, refused},
        {"first extra block without its length", extraCut, refused, 40},
        {"first extra block longer than the file", extraLong, refused, 40},
        {"second extra block without its length", secondCut, refused, 40},
        {"data offset past the end", with(108, 1000), 40, refused},
        {"negative data offset", with(108, -4), 40, refused},
        {"stereo", with(88, 2), 20, 20},
        {"no channels", with(88, 0), refused, refused},
        {"more channels than the output mixes", with(88, 9), refused, refused},
        {"decoded size beyond the ADPCM data", with(100, 1000), 41, 41},
        {"negative decoded size", with(100, -8), 0, 0},
        {"raw decoded size beyond the data", with(104, 0), 10, 10},
        {"the good file", good, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WV6 memory;
        EXPECT_EQ(memory.parseHeader(c.file.data(), c.file.size()), c.fromMemory != refused);
        EXPECT_EQ(memory.sampleCount(), std::max(c.fromMemory, 0));
        // An empty problem text means accepted. The sample count cannot tell, since it is 0 for a
        // refused file and for an empty sound alike.
        EXPECT_EQ(*memory.problem() == 0, c.fromMemory != refused);
        // At least one element, so that data() points at real storage even when nothing is to be
        // decoded.
        Samples out(static_cast<std::size_t>(std::max(memory.decodedSize / 2, 1)));
        // Decoding runs for refused headers too, as a refusal must leave the decoder in a state
        // that reads nothing out of bounds.
        memory.decodeAll(out.data());
        Samples piece(64);
        memory.reset();
        memory.decodeFromMemory(piece.data(), 64);

        write(c.file);
        Ombrel::File stream("audio\\stream.wv6");
        ASSERT_TRUE(stream.openRead());
        WV6 fromFile;
        EXPECT_EQ(fromFile.readHeader(stream), c.fromFile != refused);
        EXPECT_EQ(fromFile.sampleCount(), std::max(c.fromFile, 0));
        fromFile.reset();
        fromFile.decodeFromFile(piece.data(), 64, stream);
    }
}

// A whole decode and streams of any piece size, from memory and from the file,
// give the same values; they end where the whole decode ends.
struct Readings {
    Samples whole, fromMemory, fromFile;
    // The starting values are ones the tests do not expect, so a field that was never filled in
    // fails its check.
    bool memoryGoesOn = true, fileGoesOn = true;
    int sampleCount = -1, valueCount = -1;
};

class OddAndStereo : public FileStreams {
protected:
    // Draws a single piece from each reader. The request has to exceed the sound's value count for
    // the silence after it to be seen, as 512 does for 301.
    Readings read(const Assets::Bytes& file, int request)
    {
        Readings r;
        r.whole = decodeAllOf(file);
        BothReaders readers;
        open(file, readers);
        auto& [memory, stream, fromFile] = readers;
        r.sampleCount = memory.sampleCount();
        r.valueCount = memory.valueCount();
        memory.reset();
        fromFile.reset();
        r.fromMemory.assign(static_cast<std::size_t>(request), 111);
        r.fromFile.assign(static_cast<std::size_t>(request), 222);
        r.memoryGoesOn = memory.decodeFromMemory(r.fromMemory.data(), request);
        r.fileGoesOn = fromFile.decodeFromFile(r.fromFile.data(), request, stream);
        return r;
    }

    static void expectWholeThenSilence(const Samples& piece, const Samples& whole)
    {
        ASSERT_GE(piece.size(), whole.size());
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), piece.begin()));
        EXPECT_TRUE(std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(whole.size()), piece.end(),
                                [](std::int16_t v) { return v == 0; }));
    }
};

// 150 stored bytes carry 301 samples: the last is half the predictor.
TEST_F(OddAndStereo, AnOddCountMadeElsewhereKeepsItsLastSample)
{
    Assets::Bytes file = Assets::writeWv6(tone(300), Assets::Wv6Options{});
    ASSERT_EQ(Assets::getInt(file, 136), 150);
    // Claims one sample more than two per byte, the most that 150 bytes can give.
    Assets::setInt(file, 100, 301 * 2);
    const Readings r = read(file, 512);
    EXPECT_EQ(r.sampleCount, 301);
    ASSERT_EQ(r.whole.size(), 301u);
    // A shift rather than a division by two, because negative odd values must round down: -3
    // becomes -2, not -1.
    EXPECT_EQ(r.whole[300], r.whole[299] >> 1) << "the predictor is the last nibble's sample";
    expectWholeThenSilence(r.fromMemory, r.whole);
    expectWholeThenSilence(r.fromFile, r.whole);
    EXPECT_FALSE(r.memoryGoesOn);
    EXPECT_FALSE(r.fileGoesOn);
}

// Two channels: every value of the data is decoded, left and right in turn.
TEST_F(OddAndStereo, AStereoSoundIsDecodedWhole)
{
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "ADPCM");
        Assets::Bytes mono = wv6Of(tone(400), 44100, raw);
        const Samples monoValues = decodeAllOf(mono);
        Assets::Bytes stereo = mono;
        // Only the channel count changes. The values must equal the mono decode, so one predictor
        // runs through left and right alike, and the 400 values count as 200 samples per channel.
        Assets::setInt(stereo, 88, 2);
        const Readings r = read(stereo, 1024);
        EXPECT_EQ(r.sampleCount, 200) << "samples per channel";
        EXPECT_EQ(r.valueCount, 400);
        EXPECT_EQ(r.whole, monoValues);
        expectWholeThenSilence(r.fromMemory, r.whole);
        expectWholeThenSilence(r.fromFile, r.whole);
        EXPECT_FALSE(r.memoryGoesOn);
    }
}

} // namespace
