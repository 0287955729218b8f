/*
 * Computes the pictures, sounds and level text of the test scene and writes them to disk. Painter
 * functions return planes of colours or palette indexes, which are packed into one WAD for the
 * garden and one for the pond, while two synthesised sounds go through the WV6 writer.
 * writeAssets() ties this together and splits the files between an installation folder and a disc
 * folder. Nothing depends on time or chance, so the same samples can be computed again for
 * comparison.
 */
#include "tests/scene/scene_assets.h"

#include "tools/assetwriters/asset_writers.h"
#include "tools/assetwriters/wv6_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace TestScene {

namespace {

using Assets::Plane;

constexpr int sampleRate = 44100;

// Calls paint(x, y) row by row from the top left. Colours carry alpha in the top byte, so 0 leaves
// a pixel out.
template <typename Paint>
Plane painted(int w, int h, Paint paint)
{
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(paint(x, y));
        }
    }
    return Plane::colours(w, h, std::move(pixels));
}

Assets::PixelmapOptions placed(int x, int y, int depth, Assets::Coding coding = Assets::Coding::automatic)
{
    Assets::PixelmapOptions options;
    options.x = x;
    options.y = y;
    options.depth = depth;
    options.coding = coding;
    return options;
}

// The edge counts as inside, and neither radius may be zero.
bool inEllipse(int x, int y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Sky over hills over grass, with a sun.
Plane gardenBackground()
{
    return painted(640, 480, [](int x, int y) -> std::uint32_t {
        if (inEllipse(x, y, 560, 70, 36, 36)) {
            return 0xFFFFD23Fu;
        }
        if (y < 250) {
            return y < 120 ? 0xFF8ECDF0u : 0xFFA9DBF5u;
        }
        // Both hills reach up to y 240, but rows above 250 have already returned sky, which cuts
        // their tops flat.
        if (inEllipse(x, y, 150, 330, 260, 90) || inEllipse(x, y, 520, 350, 240, 110)) {
            return 0xFF4E9A45u;
        }
        return 0xFF6CBF5Bu;
    });
}

// A red ball with a highlight; the corners are left out, so clicks there miss.
Plane ball()
{
    return painted(80, 80, [](int x, int y) -> std::uint32_t {
        // On the middle rows x 0 is just inside, at 39.5 / 40 of the radius; the corner (0, 0)
        // gives about 1.95 and is out.
        if (!inEllipse(x, y, 39.5, 39.5, 40, 40)) {
            return 0;
        }
        return inEllipse(x, y, 27, 25, 10, 8) ? 0xFFFFC8C8u : 0xFFD22B2Bu;
    });
}

// A bee whose wings beat over four frames; each frame sits a pixel lower than the last.
Plane bee(int frame)
{
    // frame must be 0 to 3, as it indexes this table.
    const int wingLift[4] = {0, 4, 8, 4};
    return painted(48, 36, [&](int x, int y) -> std::uint32_t {
        const int lift = wingLift[frame];
        // A larger lift lowers and flattens the wings: lift 0 gives centre y 8 and radius 7, lift
        // 8 gives 12 and 5. Being tested first, the wings cover the body where they overlap.
        if (inEllipse(x, y, 16, 8 + lift / 2, 9, 7 - lift / 3) || inEllipse(x, y, 30, 8 + lift / 2, 9, 7 - lift / 3)) {
            return 0xFFE8F4FFu;
        }
        if (inEllipse(x, y, 23, 24, 18, 10)) {
            // Stripes six pixels wide: x 6 to 11 is yellow, 12 to 17 dark.
            return (x / 6) % 2 == 0 ? 0xFF222222u : 0xFFF5C518u;
        }
        return 0;
    });
}

Plane arrow()
{
    return painted(12, 16, [](int x, int y) -> std::uint32_t {
        // The tip is the pixel (0, 0). Row 8 reaches x 8; below that the right edge draws back, to
        // x 5 in row 15.
        if (x > y || x + y / 2 > 12) {
            return 0;
        }
        return x == 0 || x == y || x + y / 2 == 12 ? 0xFF000000u : 0xFFFFFFFFu;
    });
}

// The pond: an 8-bit picture through its palette.
constexpr std::uint32_t grassIndex = 0, waterIndex = 1, rimIndex = 2, reedIndex = 3, duckIndex = 4, beakIndex = 5,
                        clearIndex = 6;

Plane pondBackground()
{
    std::vector<std::uint32_t> indexes;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint32_t index = grassIndex;
            if (inEllipse(x, y, 320, 280, 250, 130)) {
                index = waterIndex;
            } else if (inEllipse(x, y, 320, 280, 262, 142)) {
                // The inner ellipse was tested first, so only a ring 12 pixels wide is left for
                // the rim.
                index = rimIndex;
            } else if (x % 23 < 3 && y > 380 && y < 460) {
                // Reeds are three pixels wide, repeat every 23 and fill rows 381 to 459 outside
                // the rim.
                index = reedIndex;
            }
            indexes.push_back(index);
        }
    }
    return Plane::indexed(640, 480, std::move(indexes));
}

Plane duck()
{
    std::vector<std::uint32_t> indexes;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            std::uint32_t index = clearIndex;
            if (inEllipse(x, y, 26, 28, 24, 11) || inEllipse(x, y, 44, 12, 9, 9)) {
                index = duckIndex;
            } else if (inEllipse(x, y, 55, 14, 5, 3)) {
                // The head is tested first and hides the beak's left end.
                index = beakIndex;
            }
            indexes.push_back(index);
        }
    }
    // The last argument marks clearIndex as the index to leave out; the pond background never uses
    // it and passes none.
    return Plane::indexed(60, 40, std::move(indexes), static_cast<int>(clearIndex));
}

std::vector<std::uint32_t> pondColours()
{
    // The order must follow the index constants, from grassIndex at 0 to clearIndex at 6.
    return {0xFF6CBF5Bu, 0xFF3A7BD5u, 0xFF8B6B3Du, 0xFF2F6B2Au, 0xFFFFFFFFu, 0xFFFF9F1Cu, 0xFF000000u};
}

// The level data: what each scene shows and where.
constexpr const char* levelText = "[Garden]\r\n"
                                  "Title=Click the red ball\r\n"
                                  "Next=Pond\r\n"
                                  "Bee=-200,-110\r\n"
                                  "Ball=160,60\r\n"
                                  "\r\n"
                                  "[Wave]\r\n"
                                  "Hops=3\r\n"
                                  "HopMs=80\r\n"
                                  "Height=24\r\n"
                                  "\r\n"
                                  "[Pond]\r\n"
                                  "Title=At the pond. Press Q to quit.\r\n"
                                  "Duck=-60,-10\r\n"
                                  "\r\n";

bool write(const std::filesystem::path& path, const Assets::Bytes& bytes, std::string& error)
{
    // A failure to make the folder is not tested here: the file then cannot be opened, and the
    // stream stays failed until the check below.
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer and can fail too, so it comes before the check.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

Assets::Bytes wv6(const std::vector<std::int16_t>& samples, const char* name)
{
    Assets::Wv6Options options;
    options.sampleRate = sampleRate;
    options.name = name;
    return Assets::writeWv6(samples, options);
}

} // namespace

// One second of a tune: four notes with soft edges, so the loop joins without a click.
std::vector<std::int16_t> musicSamples()
{
    const double notes[4] = {392.0, 440.0, 523.25, 440.0};
    const int noteLength = sampleRate / 4;
    std::vector<std::int16_t> samples;
    for (double frequency : notes) {
        for (int i = 0; i < noteLength; ++i) {
            // Rises from 0 to 1 over 400 samples and falls the same way, so each note begins and
            // ends at zero: sample 200 has half the volume.
            const double edge = std::min(1.0, std::min(i, noteLength - 1 - i) / 400.0);
            const double t = static_cast<double>(i) / sampleRate;
            samples.push_back(static_cast<std::int16_t>(std::lround(
                6000.0 * edge * std::sin(2.0 * std::numbers::pi * frequency * t))));
        }
    }
    return samples;
}

// Half a second rising from 400 to 900 Hz, as a stand-in for a spoken line.
std::vector<std::int16_t> voiceSamples()
{
    const int length = sampleRate / 2;
    std::vector<std::int16_t> samples;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double frequency = 400.0 + 500.0 * i / length;
        // The phase is summed because the pitch changes. Multiplying the current frequency by the
        // time instead would make the sweep end near 1400 Hz.
        phase += 2.0 * std::numbers::pi * frequency / sampleRate;
        const double edge = std::min(1.0, std::min(i, length - 1 - i) / 300.0);
        // With the music's peak of 6000 the sum stays within 15000, so mixing the two at full
        // volume cannot clip.
        samples.push_back(static_cast<std::int16_t>(std::lround(9000.0 * edge * std::sin(phase))));
    }
    return samples;
}

bool writeAssets(const std::string& install, const std::string& disc, std::string& error)
{
    const std::filesystem::path home(install);
    const std::filesystem::path setup = std::filesystem::path(disc) / discFolder;

    Assets::WadWriter garden;
    garden.add(Assets::pixelmapRecord("garden_bg", gardenBackground(), placed(0, 0, 1000, Assets::Coding::raw)));
    // levelText gives the same positions for the ball, bee and duck, so a move has to be made in
    // both places.
    garden.add(Assets::pixelmapRecord("ball", ball(), placed(160, 60, 100)));
    for (int frame = 0; frame < 4; ++frame) {
        // Frames count from 0 but names from 1: bee01 to bee04.
        const std::string name = "bee0" + std::to_string(frame + 1);
        garden.add(Assets::pixelmapRecord(name, bee(frame), placed(-200, -110 + frame, 50)));
    }
    garden.add(Assets::pixelmapRecord("arrow", arrow(), placed(0, 0, 0)));

    Assets::WadWriter pond;
    Assets::PixelmapOptions pondOptions = placed(0, 0, 1000, Assets::Coding::raw);
    // The pond's pictures hold indexes, not colours, so both name the palette record added to the
    // same WAD below.
    pondOptions.palette = "pond";
    pond.add(Assets::pixelmapRecord("pond_bg", pondBackground(), pondOptions));
    Assets::PixelmapOptions duckOptions = placed(-60, -10, 100);
    duckOptions.palette = "pond";
    pond.add(Assets::pixelmapRecord("duck", duck(), duckOptions));
    pond.add(Assets::paletteRecord("pond", pondColours()));

    const std::string text(levelText);
    // Stops at the first file that fails, so error names that one; files written before it remain.
    return write(home / "data" / "garden.wad", garden.bytes(), error) &&
           write(home / "data" / "garden.txt", Assets::Bytes(text.begin(), text.end()), error) &&
           write(home / "audio" / "voice.wv6", wv6(voiceSamples(), "voice"), error) &&
           write(setup / "data" / "pond.wad", pond.bytes(), error) &&
           write(setup / "audio" / "music.wv6", wv6(musicSamples(), "music"), error);
}

} // namespace TestScene
