// Checks the output of a test scene run.
//   zib_scene_check png GOT.png WANT.png [--ignore X,Y,W,H]...
//       the pictures are the same; a GOT of another size (a scaled window) is
//       compared through the stage's place in it, each pixel as scaling can make it
//   zib_scene_check wav OUT.wav TRACE INSTALL DISC
//       the recorded sound is the mix the trace describes: the music looped from
//       its start to its stop and the voice line where it started, sample for sample
#include "engine/sound/wv6.h"
#include "tests/scene/scene_assets.h"
#include "tools/assetwriters/wv6_writer.h"

#include <platform/headless/png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

int channel(std::uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    }
    return most;
}

// How far a scaled pixel lies outside what scaling can make of the wanted one:
// its own colour (nearest scaling), one of its neighbours' (where nearest scaling
// rounds the other way) or a blend of them (smooth scaling), so each channel
// within that channel's range over the 3x3 neighbourhood.
int scaledDistance(std::uint32_t got, const plat::headless::Picture& want, int x, int y)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int low = 255;
        int high = 0;
        for (int ny = std::max(0, y - 1); ny <= std::min(want.height - 1, y + 1); ++ny) {
            for (int nx = std::max(0, x - 1); nx <= std::min(want.width - 1, x + 1); ++nx) {
                const int c = channel(want.pixels[static_cast<std::size_t>(ny) * want.width + nx], shift);
                low = std::min(low, c);
                high = std::max(high, c);
            }
        }
        const int c = channel(got, shift);
        most = std::max(most, std::max(low - c, c - high));
    }
    return most;
}

int comparePictures(const std::string& gotPath, const std::string& wantPath, const std::vector<Box>& ignored)
{
    plat::headless::Picture got;
    plat::headless::Picture want;
    std::string error;
    if (!plat::headless::readPng(gotPath, got, error) || !plat::headless::readPng(wantPath, want, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The stage fills the picture with its aspect kept, centred; each of its pixels
    // is compared with the picture's pixel under its centre.
    const double scale = std::min(static_cast<double>(got.width) / want.width,
                                  static_cast<double>(got.height) / want.height);
    const bool scaled = got.width != want.width || got.height != want.height;
    const double left = (got.width - want.width * scale) / 2.0;
    const double top = (got.height - want.height * scale) / 2.0;
    // Blends round a unit either way.
    const int tolerance = scaled ? 2 : 0;
    long compared = 0;
    long differing = 0;
    long blended = 0;
    std::string first;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            if (std::any_of(ignored.begin(), ignored.end(), [&](const Box& box) { return box.contains(x, y); })) {
                continue;
            }
            const int gx = std::clamp(static_cast<int>(left + (x + 0.5) * scale), 0, got.width - 1);
            const int gy = std::clamp(static_cast<int>(top + (y + 0.5) * scale), 0, got.height - 1);
            const std::uint32_t a = got.pixels[static_cast<std::size_t>(gy) * got.width + gx];
            const std::uint32_t b = want.pixels[static_cast<std::size_t>(y) * want.width + x];
            ++compared;
            if (scaled && channelDistance(a, b) > tolerance) {
                ++blended;
            }
            if ((scaled ? scaledDistance(a, want, x, y) : channelDistance(a, b)) > tolerance) {
                if (differing++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): %06X instead of %06X", x, y, a & 0xFFFFFFu,
                                  b & 0xFFFFFFu);
                    first = text;
                }
            }
        }
    }
    char mapping[128] = "";
    if (scaled) {
        std::snprintf(mapping, sizeof mapping, " (the stage at %.1f,%.1f scaled by %.3g; %ld not their own colour)",
                      left, top, scale, blended);
    }
    std::printf("%s: %ld of %ld pixels differ from %s%s%s%s\n", gotPath.c_str(), differing, compared,
                wantPath.c_str(), mapping, differing > 0 ? ", first at " : "", first.c_str());
    return differing == 0 ? 0 : 1;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(in);
}

bool decodeWv6(const std::string& path, std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    WV6 decoder;
    if (!readFile(path, bytes) || !decoder.parseHeader(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s: not a sound\n", path.c_str());
        return false;
    }
    samples.assign(static_cast<std::size_t>(decoder.valueCount()) + 1, 0);
    decoder.decodeAll(samples.data());
    samples.resize(static_cast<std::size_t>(decoder.valueCount()));
    return true;
}

// The frame time of the trace line "<ms> <what>", -1 when there is none.
int traceTime(const std::string& trace, const char* what)
{
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        int ms = 0;
        char rest[64] = {};
        if (std::sscanf(line.c_str(), "%d %63[^\n]", &ms, rest) == 2 && std::strcmp(rest, what) == 0) {
            return ms;
        }
    }
    return -1;
}

std::int16_t clip(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

int checkMix(const std::string& wavPath, const std::string& tracePath, const std::string& install,
             const std::string& disc)
{
    std::vector<std::uint8_t> wavBytes;
    std::vector<std::uint8_t> traceBytes;
    Assets::WavSound out;
    std::string error;
    if (!readFile(wavPath, wavBytes) || !Assets::readWav(wavBytes, out, error)) {
        std::fprintf(stderr, "%s: %s\n", wavPath.c_str(), error.c_str());
        return 2;
    }
    std::vector<std::int16_t> music;
    std::vector<std::int16_t> voice;
    if (!readFile(tracePath, traceBytes) ||
        !decodeWv6(disc + "/" + TestScene::discFolder + "/audio/music.wv6", music) ||
        !decodeWv6(install + "/audio/voice.wv6", voice) || music.empty() || voice.empty()) {
        return 2;
    }
    const std::string trace(traceBytes.begin(), traceBytes.end());
    const int musicMs = traceTime(trace, "music start");
    const int voiceMs = traceTime(trace, "voice start");
    const int stopMs = traceTime(trace, "music stop");
    if (musicMs < 0 || voiceMs < musicMs || stopMs < voiceMs) {
        std::fprintf(stderr, "%s: no music start, voice start and music stop in order\n", tracePath.c_str());
        return 1;
    }
    const std::vector<std::int16_t>& got = out.samples;
    const long rate = out.sampleRate;

    // The music starts with the first sound of the output.
    const auto firstSound = [](const std::vector<std::int16_t>& s) {
        return static_cast<long>(std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) - s.begin());
    };
    const long musicStart = firstSound(got) - firstSound(music);
    const auto at = [&](long ms) { return musicStart + (ms - musicMs) * rate / 1000; };
    const auto musicAt = [&](long i) { return music[static_cast<std::size_t>((i - musicStart) % static_cast<long>(music.size()))]; };

    // The voice starts where the output is the music plus the voice, within two frames of its time.
    const long window = 2 * 17 * rate / 1000;
    long voiceStart = -1;
    for (long v = std::max(musicStart, at(voiceMs) - window); v <= at(voiceMs) + window && voiceStart < 0; ++v) {
        bool same = v + static_cast<long>(voice.size()) <= static_cast<long>(got.size());
        for (long i = 0; same && i < static_cast<long>(voice.size()); ++i) {
            same = got[v + i] == clip(musicAt(v + i) + voice[i]);
        }
        voiceStart = same ? v : -1;
    }
    if (musicStart < 0 || voiceStart < 0) {
        std::fprintf(stderr, "%s: no voice line over the music within %ld samples of %ld\n", wavPath.c_str(),
                     window, at(voiceMs));
        return 1;
    }
    const long voiceEnd = voiceStart + static_cast<long>(voice.size());
    long stop = voiceEnd;
    while (stop < static_cast<long>(got.size()) && got[stop] == musicAt(stop)) {
        ++stop;
    }
    // Where the music crosses zero after its stop, the stop is found a sample or two late.
    if (std::abs(stop - at(stopMs)) > window) {
        std::fprintf(stderr, "%s: the music ends at sample %ld, not at its stop (%ld)\n", wavPath.c_str(), stop,
                     at(stopMs));
        return 1;
    }
    for (long i = musicStart; i < voiceStart; ++i) {
        if (got[i] != musicAt(i)) {
            std::fprintf(stderr, "%s: sample %ld is %d, the music %d\n", wavPath.c_str(), i, got[i], musicAt(i));
            return 1;
        }
    }
    const auto tail = std::find_if(got.begin() + stop, got.end(), [](std::int16_t v) { return v != 0; });
    if (tail != got.end()) {
        std::fprintf(stderr, "%s: sound after the music stopped, at sample %ld\n", wavPath.c_str(),
                     static_cast<long>(tail - got.begin()));
        return 1;
    }
    std::printf("%s: music from sample %ld to %ld (%.2f loops of %zu), voice from %ld to %ld: the expected mix\n",
                wavPath.c_str(), musicStart, stop, static_cast<double>(stop - musicStart) / music.size(),
                music.size(), voiceStart, voiceEnd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "png") {
        std::vector<Box> ignored;
        for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
            Box box;
            if (args[i] != "--ignore" || std::sscanf(args[i + 1].c_str(), "%d,%d,%d,%d", &box.x, &box.y, &box.w,
                                                     &box.h) != 4) {
                std::fprintf(stderr, "bad option %s\n", args[i].c_str());
                return 2;
            }
            ignored.push_back(box);
        }
        return comparePictures(args[1], args[2], ignored);
    }
    if (args.size() == 5 && args[0] == "wav") {
        return checkMix(args[1], args[2], args[3], args[4]);
    }
    std::fprintf(stderr, "usage: %s png GOT WANT [--ignore X,Y,W,H]... | wav OUT.wav TRACE INSTALL DISC\n", argv[0]);
    return 2;
}
