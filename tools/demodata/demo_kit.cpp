/*
 * Supplies the drawing, sound and collecting helpers the demo data is built with. Canvas is a
 * plain pixel array with a small built-in font; panel, figure, shaped and the like draw on it, and
 * add() turns the result into a record of a named archive. Sounds are computed as sine notes from
 * a list of pitches and kept by name, while movies are only noted as specs and text files as
 * strings. All four stores are globals of this namespace that grow until clearAll() empties them,
 * so a caller clears first, builds next and reads them last.
 */
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace Demo {

using Assets::Bytes;

namespace {

// ---------------------------------------------------------------------------
// A 3 × 5 pixel font: five rows of three cells per character, '#' set.

const char* glyph(char c)
{
    // Each string must hold exactly 15 cells, since label() reads it at row * 3 + col without
    // checking the length. The entry for the question mark has to stay: it stands in for
    // characters without a glyph, and at() would throw without it.
    static const std::map<char, const char*> glyphs = {
        {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"},
        {'3', "###..####..####"}, {'4', "#.##.####..#..#"}, {'5', "####..###..####"},
        {'6', "####..####.####"}, {'7', "###..#..#..#..#"}, {'8', "####.#####.####"},
        {'9', "####.####..####"}, {'A', ".#.#.#####.##.#"},  {'B', "##.#.###.#.###."},
        {'C', ".###..#..#...##"}, {'D', "##.#.##.##.###."}, {'E', "####..####..###"},
        {'F', "####..####..#.."}, {'G', ".###..#.##.#.##"}, {'H', "#.##.#####.##.#"},
        {'I', "###.#..#..#.###"}, {'J', "..#..#..##.#.#."}, {'K', "#.##.###.#.##.#"},
        {'L', "#..#..#..#..###"}, {'M', "#.########.##.#"}, {'N', "####.##.##.##.#"},
        {'O', "####.##.##.####"}, {'P', "##.#.###.#..#.."}, {'Q', "####.##.####..#"},
        {'R', "##.#.###.#.##.#"}, {'S', ".###...#...###."}, {'T', "###.#..#..#..#."},
        {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."}, {'W', "#.##.########.#"},
        {'X', "#.##.#.#.#.##.#"}, {'Y', "#.##.#.#..#..#."}, {'Z', "###..#.#.#..###"},
        {'_', "............###"}, {'-', "......###......"}, {'.', ".............#."},
        {' ', "..............."}, {'?', "###..#.#.....#."},
    };
    // There are no lower-case glyphs, so names such as Wobbleton come out in capitals.
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    const auto found = glyphs.find(c);
    return found != glyphs.end() ? found->second : glyphs.at('?');
}

} // namespace

Canvas::Canvas(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

void Canvas::set(int x, int y, std::uint32_t argb)
{
    // Pixels outside the canvas are dropped here, so box(), label() and paste() may run over the
    // edge without checks of their own. Rows lie one after another, hence y * width + x.
    if (x >= 0 && y >= 0 && x < width && y < height) {
        pixels[static_cast<std::size_t>(y * width + x)] = argb;
    }
}

void Canvas::box(int x0, int y0, int w, int h, std::uint32_t argb)
{
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            set(x, y, argb);
        }
    }
}

void Canvas::frame(int thickness, std::uint32_t argb)
{
    box(0, 0, width, thickness, argb);
    box(0, height - thickness, width, thickness, argb);
    box(0, 0, thickness, height, argb);
    box(width - thickness, 0, thickness, height, argb);
}

void Canvas::label(const std::string& text, int cx, int cy, std::uint32_t argb, int maxScale)
{
    // Starts from the largest scale asked for and shrinks until the text leaves 4 pixels of width
    // and 2 of height free. SIMULATION on a 64 by 50 picture needs 39 * 2 = 78 at scale 2, more
    // than 60, so it is drawn at scale 1. Scale 1 is the floor: text still too long is cut off at
    // the edges by set().
    int scale = maxScale;
    // Three cells and a gap per character, less the gap after the last: 4 characters take 15
    // cells. An empty text gives -1, which does no harm as nothing is then drawn.
    const int cells = static_cast<int>(text.size()) * 4 - 1;
    while (scale > 1 && (cells * scale > width - 4 || 5 * scale > height - 2)) {
        --scale;
    }
    int x = cx - cells * scale / 2;
    const int y = cy - 5 * scale / 2;
    for (const char c : text) {
        const char* cellsOf = glyph(c);
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (cellsOf[row * 3 + col] == '#') {
                    box(x + col * scale, y + row * scale, scale, scale, argb);
                }
            }
        }
        x += 4 * scale;
    }
}

std::uint32_t darker(std::uint32_t argb)
{
    // Halves the three colour parts and forces the result opaque: 0xFFD04040 becomes 0xFF682020.
    const std::uint32_t r = (argb >> 16 & 0xFF) / 2, g = (argb >> 8 & 0xFF) / 2, b = (argb & 0xFF) / 2;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

std::uint32_t lighter(std::uint32_t argb)
{
    const std::uint32_t r = (argb >> 16 & 0xFF), g = (argb >> 8 & 0xFF), b = (argb & 0xFF);
    // Moves each part halfway to 255, so 0xFFD04040 becomes 0xFFE79F9F. White stays white, and
    // black turns mid grey.
    return 0xFF000000u | (r + 255) / 2 << 16 | (g + 255) / 2 << 8 | (b + 255) / 2;
}

std::uint32_t textColour(std::uint32_t argb)
{
    const std::uint32_t r = (argb >> 16 & 0xFF), g = (argb >> 8 & 0xFF), b = (argb & 0xFF);
    // A weighted brightness with green counting most, at most 2550. Above 1400 the ground takes
    // dark text, otherwise white: 0xFFE0C030 gives 672 + 1152 + 48 = 1872 and dark text,
    // 0xFF4060D0 gives 976 and white.
    return r * 3 + g * 6 + b > 1400 ? 0xFF202020u : 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------
// The archives, as named records in order.

std::map<std::string, Archive> archives;

// Pictures with clear pixels are run-length coded, which leaves those out; the rest raw.
Bytes pictureRecord(const std::string& name, const Canvas& canvas, int x, int y, int depth)
{
    bool transparent = false;
    for (const std::uint32_t pixel : canvas.pixels) {
        // One pixel with alpha 0 is enough to switch the coding for the whole picture; a partly
        // see-through pixel counts as opaque.
        transparent = transparent || (pixel >> 24) == 0;
    }
    Assets::PixelmapOptions options;
    options.x = x;
    options.y = y;
    options.depth = depth;
    options.coding = transparent ? Assets::Coding::automatic : Assets::Coding::raw;
    return Assets::pixelmapRecord(name, Assets::Plane::colours(canvas.width, canvas.height, canvas.pixels), options);
}

void add(const std::string& archive, const std::string& name, const Canvas& canvas, int x, int y, int depth)
{
    // The first picture for an archive creates it. Names are not compared, so adding one twice
    // leaves two records and counts two pictures.
    Archive& a = archives[archive];
    a.records.push_back(pictureRecord(name, canvas, x, y, depth));
    ++a.pictures;
}

// A flat box with a border and its name (or the given label) on it.
Canvas panel(int w, int h, std::uint32_t colour, const std::string& text, int maxScale)
{
    Canvas c(w, h, colour);
    // The thick border needs both sides to be at least 40; a 40 by 26 box gets the thin one, so
    // that its text keeps room.
    c.frame(w >= 40 && h >= 40 ? 3 : 1, darker(colour));
    if (!text.empty()) {
        c.label(text, w / 2, h / 2, textColour(colour), maxScale);
    }
    return c;
}

void picture(const std::string& archive, const std::string& name, int x, int y, int w, int h, std::uint32_t colour,
             int depth, const std::string& text)
{
    add(archive, name, panel(w, h, colour, text.empty() ? name : text), x, y, depth);
}

// A whole-stage background: a colour, a lighter floor band and the title.
void background(const std::string& archive, const std::string& name, std::uint32_t colour, const std::string& title)
{
    Canvas c(640, 480, colour);
    c.box(0, 360, 640, 120, darker(colour));
    for (int x = 0; x < 640; x += 40) {
        c.box(x, 0, 1, 360, lighter(colour));
    }
    c.label(title, 320, 18, textColour(colour), 2);
    // The record's name stands on the floor band, so its text colour is worked out from the band's
    // darker colour, not from the wall's.
    c.label(name, 560, 470, textColour(darker(colour)), 1);
    add(archive, name, c, 0, 0, 1000);
}

// A highlight: the thing it marks drawn lit, opaque all over, so that a hit
// test by its pixels finds it everywhere.
void highlight(const std::string& archive, const std::string& name, int x, int y, int w, int h, std::uint32_t colour,
               int depth, const std::string& text)
{
    Canvas c(w, h, lighter(colour));
    c.frame(4, colour);
    // The fill is the lighter colour, so the text has to contrast with that one.
    c.label(text.empty() ? name : text, w / 2, h / 2, textColour(lighter(colour)), 2);
    add(archive, name, c, x, y, depth);
}

// An animation of numbered frames "name01".. at one place, the frame number drawn on each.
void animation(const std::string& archive, const std::string& name, int frames, int x, int y, int w, int h,
               std::uint32_t colour, const std::string& text)
{
    for (int i = 1; i <= frames; ++i) {
        char frameName[64];
        // Frames count from 1 and get at least two digits: ca20E_0 becomes ca20E_001, ca20E_002
        // and so on. Odd frames keep the colour and even ones are lighter, so that playing shows
        // as flicker.
        std::snprintf(frameName, sizeof frameName, "%s%02d", name.c_str(), i);
        Canvas c = panel(w, h, i % 2 ? colour : lighter(colour), (text.empty() ? name : text) + " " + std::to_string(i), 2);
        add(archive, frameName, c, x, y);
    }
}

// A round figure (Pim, the cursor's stand-ins) on a transparent ground.
Canvas figure(int w, int h, std::uint32_t colour, const std::string& text)
{
    Canvas c(w, h, clear);
    const double rx = w / 2.0, ry = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Measures from the pixel's middle, scaled so that the ellipse has radius 1. In a 25
            // by 25 figure the corner pixel has dx = dy = -0.96 and d = 1.84, so it stays clear;
            // from 0.8 to 1 lies the darker rim.
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            const double d = dx * dx + dy * dy;
            if (d <= 1.0) {
                c.set(x, y, d > 0.8 ? darker(colour) : colour);
            }
        }
    }
    c.label(text, w / 2, h / 2, textColour(colour), 2);
    return c;
}

// The game's own name patterns ("bu30_%2.2d1"), always literals of this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string format(const char* pattern, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Chosen when the argument is a char, for patterns with %c. An int, even one holding a letter's
// code, goes to the version above, so the argument's type matters.
std::string format(const char* pattern, char value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}
#pragma GCC diagnostic pop

// The key-card letters by activity index: a..h, j, k (no 'i').
char cardLetter(int i) { return static_cast<char>('a' + i + (i >= 8 ? 1 : 0)); }

// Shares its index, 0 to 5, with characterColours. The names are drawn on pictures and also form
// the names of the mirror archives, so changing one renames a file.
const char* const characters[6] = {"Wobbleton", "Quiba", "Gaddle", "Tupp", "Ossira", "Drubb"};
// Shares its index, 0 to 9, with cardColours and cardLetter(): index 8 is DOORS, letter j.
// Reordering one of them alone would put wrong titles or colours on the cards.
const char* const activityShort[10] = {"MAIL", "DAYCARE", "LUNCH", "PARKING", "VAULT",
                                       "SIMULATION", "DISPATCH", "SCREAMS", "DOORS", "CANISTERS"};
const std::uint32_t characterColours[6] = {0xFF4C8CD8u, 0xFFD84C8Cu, 0xFF5CB85Cu,
                                           0xFFE0A030u, 0xFF9060D0u, 0xFF40B0B0u};
const std::uint32_t cardColours[10] = {0xFFD04040u, 0xFFE08030u, 0xFFE0C030u, 0xFF80C040u, 0xFF40B080u,
                                       0xFF40A0D0u, 0xFF4060D0u, 0xFF8050D0u, 0xFFC050B0u, 0xFF808080u};

// ---------------------------------------------------------------------------
// Sounds: effects a short tone, voices a little melody, music a slow tune.

std::vector<std::int16_t> notes(const std::vector<int>& hertz, int noteMs, int amplitude)
{
    constexpr int rate = 22050;
    std::vector<std::int16_t> samples;
    for (const int f : hertz) {
        // Whole samples per note, rounded down: 120 ms give 2646, 150 ms give 3307. The product is
        // an int, so a note must stay below about 97 seconds.
        const int count = rate * noteMs / 1000;
        for (int i = 0; i < count; ++i) {
            // Ramps the volume over the first and last 10 ms, about 220 samples, as a note that
            // starts or stops abruptly clicks. Notes shorter than 20 ms do not reach full volume.
            const double fade = std::min(1.0, std::min(i, count - i) / (rate * 0.01));
            samples.push_back(static_cast<std::int16_t>(
                f == 0 ? 0 : amplitude * fade * std::sin(2.0 * std::numbers::pi * f * i / rate)));
        }
    }
    return samples;
}

std::map<std::string, std::vector<std::int16_t>> sounds;

void effect(const std::string& name) { sounds[name] = notes({880}, 120, 6000); }

// The melody depends on the name, so lines are told apart by ear.
void voice(const std::string& name)
{
    static const int scale[] = {262, 294, 330, 349, 392, 440, 494, 523};
    unsigned hash = 2166136261u;
    for (const char c : name) {
        // The FNV-1a hash, whose multiplication is meant to wrap round as unsigned numbers do. The
        // cast keeps characters above 127 from being sign-extended, which would make the result
        // depend on the platform's char.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    std::vector<int> melody;
    for (int i = 0; i < 4; ++i) {
        // Three bits of the hash pick one of the eight pitches, so four notes use the lowest 12
        // bits. The same name therefore sounds the same on each run.
        melody.push_back(scale[(hash >> (i * 3)) % 8]);
    }
    sounds[name] = notes(melody, 150, 7000);
}

void music(const std::string& name) { sounds[name] = notes({262, 330, 392, 330, 294, 349, 440, 349}, 250, 3000); }

void voices(const char* pattern, int first, int last)
{
    // Both ends count: 2 to 5 makes four voices. If last is below first, none are made.
    for (int n = first; n <= last; ++n) {
        voice(format(pattern, n));
    }
}

// ---------------------------------------------------------------------------
// Movies: a title card in changing colours over a few notes.

std::vector<MovieSpec> movies;

void movie(const std::string& name, const std::string& title, std::uint32_t colour)
{
    // Only notes the movie; the frames are drawn when it is written. Unlike sounds, movies are
    // kept in a list, so a repeated name stays in it twice.
    movies.push_back({name, title, colour});
}

std::map<std::string, std::string> textFiles;

void textFile(const std::string& fileName, const std::string& text)
{
    std::string crlf;
    for (const char c : text) {
        // Puts a carriage return before each line feed. The text must come with bare line feeds,
        // since an existing pair would end up with two carriage returns.
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    textFiles[fileName] = crlf;
}

void clearAll()
{
    archives.clear();
    sounds.clear();
    movies.clear();
    textFiles.clear();
}

} // namespace Demo

// ---------------------------------------------------------------------------
// Drawing and sounding helpers of the activities' demo data.

namespace Demo {

namespace {

// Whether (u, v), each in -1..1 over the box, lies inside the shape.
bool inside(Shape shape, double u, double v)
{
    const double au = std::abs(u), av = std::abs(v);
    switch (shape) {
    case Shape::round: return u * u + v * v <= 1.0;
    case Shape::square: return au <= 0.9 && av <= 0.9;
    // The point is at the top, as v grows downward: the half width is 0 at v = -1, 0.5 at v =
    // -0.05 and 1 at v = 0.9.
    case Shape::triangle: return v >= -1.0 && v <= 0.9 && au <= (v + 1.0) / 1.9;
    case Shape::diamond: return au + av <= 1.0;
    case Shape::hexagon: return av <= 0.87 && au <= 1.0 - av * 0.57;
    case Shape::cross: return (au <= 0.35 && av <= 1.0) || (av <= 0.35 && au <= 1.0);
    case Shape::star: {
        const double r = std::sqrt(u * u + v * v);
        const double a = std::atan2(v, u) * 5.0;
        // The radius allowed swings five times round the circle between 1.0 at the tips and 0.1
        // between them. Angle 0 is a tip, so one points to the right.
        return r <= 0.55 + 0.45 * std::cos(a);
    }
    // The same disc as round; the hole is only a matter of colour and is painted by shaped().
    case Shape::ring: return u * u + v * v <= 1.0;
    }
    return false;
}

} // namespace

Canvas shaped(Shape shape, int w, int h, std::uint32_t colour, const std::string& text, int maxScale)
{
    Canvas c(w, h, clear);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Maps the middle of the pixel to -1..1: with w = 10 the columns run from -0.9 to 0.9,
            // evenly on both sides.
            const double u = (x + 0.5) / w * 2.0 - 1.0, v = (y + 0.5) / h * 2.0 - 1.0;
            if (!inside(shape, u, v)) {
                continue;
            }
            // The rim: a pixel whose neighbour two pixels away lies outside.
            const double du = 4.0 / w, dv = 4.0 / h;
            const bool rim = !inside(shape, u + du, v) || !inside(shape, u - du, v) || !inside(shape, u, v + dv) ||
                             !inside(shape, u, v - dv);
            // A ring's hole is filled white, so that it is hit by its pixels like the rest.
            const bool hole = shape == Shape::ring && u * u + v * v < 0.3;
            c.set(x, y, rim ? darker(colour) : hole ? 0xFFF8F8F8u : colour);
        }
    }
    if (!text.empty()) {
        // A triangle is narrow at the top, so its text sits lower, at three fifths of the height.
        // On a ring the text falls on the pale hole, hence the fixed dark colour whatever the
        // ring's own is.
        c.label(text, w / 2, shape == Shape::triangle ? h * 3 / 5 : h / 2,
                shape == Shape::ring ? 0xFF202020u : textColour(colour), maxScale);
    }
    return c;
}

Canvas outline(int w, int h, std::uint32_t colour, int thickness)
{
    Canvas c(w, h, clear);
    c.frame(thickness, colour);
    return c;
}

// Here x and y are the top-left corner in pixels of the target, not a centre as in add(). Clear
// pixels leave the target as it was, the others replace it without blending, and what lies outside
// is dropped by set().
void paste(Canvas& into, const Canvas& from, int x, int y)
{
    for (int row = 0; row < from.height; ++row) {
        for (int col = 0; col < from.width; ++col) {
            const std::uint32_t pixel = from.pixels[static_cast<std::size_t>(row * from.width + col)];
            if ((pixel >> 24) != 0) {
                into.set(x + col, y + row, pixel);
            }
        }
    }
}

// Adds one numbered frame, named the way animation() does it, for sequences whose frames are drawn
// one by one.
void frame(const std::string& archive, const std::string& name, int number, const Canvas& canvas, int x, int y,
           int depth)
{
    char frameName[64];
    std::snprintf(frameName, sizeof frameName, "%s%02d", name.c_str(), number);
    add(archive, frameName, canvas, x, y, depth);
}

void line(const std::string& name)
{
    static const int scale[] = {262, 294, 330, 349, 392, 440, 494, 523};
    unsigned hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    std::vector<int> melody;
    for (int i = 0; i < 8; ++i) {
        // Takes eight notes, and so 24 bits, from the same hash as voice(). The first four match
        // those voice() would choose for the name, but at 200 ms each the whole lasts 1.6 seconds
        // against 0.6.
        melody.push_back(scale[(hash >> (i * 3)) % 8]);
    }
    sounds[name] = notes(melody, 200, 7000);
}

void lines(const char* pattern, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        line(format(pattern, n));
    }
}

// A single note of free pitch and length; it replaces a sound already stored under the name.
void tone(const std::string& name, int hertz, int ms) { sounds[name] = notes({hertz}, ms, 6000); }

} // namespace Demo
