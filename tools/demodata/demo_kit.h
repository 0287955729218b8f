#pragma once
// What the demo data are drawn and sounded with: flat pictures with labels,
// archives of named records, short placeholder sounds, title-card movies and
// text files. The shell and each activity add theirs; writeDemoData writes all.
#include "tools/assetwriters/asset_writers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Demo {

using Pixels = std::vector<std::uint32_t>;

inline constexpr std::uint32_t clear = 0x00000000u;

// A flat picture drawn into 0xAARRGGBB pixels.
struct Canvas {
    int width;
    int height;
    Pixels pixels;

    Canvas(int w, int h, std::uint32_t fill);
    void set(int x, int y, std::uint32_t argb);
    void box(int x0, int y0, int w, int h, std::uint32_t argb);
    void frame(int thickness, std::uint32_t argb);
    // Text centred on (cx, cy), at the largest scale up to maxScale that fits.
    void label(const std::string& text, int cx, int cy, std::uint32_t argb, int maxScale = 3);
};

std::uint32_t darker(std::uint32_t argb);
std::uint32_t lighter(std::uint32_t argb);
// Black or white, whichever reads on the colour.
std::uint32_t textColour(std::uint32_t argb);

// The archives, as named records in order.
struct Archive {
    std::vector<Assets::Bytes> records;
    int pictures = 0;
};
extern std::map<std::string, Archive> archives;

// The record of a picture: run-length coded when it has clear pixels, else raw.
Assets::Bytes pictureRecord(const std::string& name, const Canvas& canvas, int x, int y, int depth);
// A picture record into the archive; x and y are the stage position of its
// centre (origin at the stage centre, y down).
void add(const std::string& archive, const std::string& name, const Canvas& canvas, int x, int y, int depth = 0);
// A flat box with a border and its name (or the given label) on it.
Canvas panel(int w, int h, std::uint32_t colour, const std::string& text, int maxScale = 3);
void picture(const std::string& archive, const std::string& name, int x, int y, int w, int h, std::uint32_t colour,
             int depth = 0, const std::string& text = "");
// A whole-stage background: a colour, a lighter floor band and the title.
void background(const std::string& archive, const std::string& name, std::uint32_t colour, const std::string& title);
// A highlight: the thing it marks drawn lit, opaque all over, so that a hit
// test by its pixels finds it everywhere.
void highlight(const std::string& archive, const std::string& name, int x, int y, int w, int h, std::uint32_t colour,
               int depth = 0, const std::string& text = "");
// An animation of numbered frames "name01".. at one place, the frame number drawn on each.
void animation(const std::string& archive, const std::string& name, int frames, int x, int y, int w, int h,
               std::uint32_t colour, const std::string& text = "");
// A round figure on a transparent ground.
Canvas figure(int w, int h, std::uint32_t colour, const std::string& text);

// The game's own name patterns ("bu30_%2.2d1"); pattern is always a literal.
std::string format(const char* pattern, int value);
std::string format(const char* pattern, char value);

// The key-card letters by activity index: a..h, j, k (no 'i').
char cardLetter(int i);

extern const char* const characters[6];
extern const char* const activityShort[10];
extern const std::uint32_t characterColours[6];
extern const std::uint32_t cardColours[10];

// Sounds by name: effects a short tone, voices a little melody told apart by
// ear, music a slow tune.
extern std::map<std::string, std::vector<std::int16_t>> sounds;
std::vector<std::int16_t> notes(const std::vector<int>& hertz, int noteMs, int amplitude);
void effect(const std::string& name);
void voice(const std::string& name);
void music(const std::string& name);
void voices(const char* pattern, int first, int last);

// Movies: a title card in changing colours over a few notes.
struct MovieSpec {
    std::string name;
    std::string title;
    std::uint32_t colour;
};
extern std::vector<MovieSpec> movies;
void movie(const std::string& name, const std::string& title, std::uint32_t colour);

// Text files of the installation (level data "NAME.dat"), by file name; lines
// are written with CRLF ends, as the game's databases are.
extern std::map<std::string, std::string> textFiles;
void textFile(const std::string& fileName, const std::string& text);

// ---------------------------------------------------------------------------
// Drawing and sounding helpers of the activities' demo data.

// The shapes things a child must tell apart are drawn in.
enum class Shape { round, square, triangle, diamond, hexagon, cross, star, ring };
// A shape filling w × h on a transparent ground, outlined, with a label; a
// ring's hole is white.
Canvas shaped(Shape shape, int w, int h, std::uint32_t colour, const std::string& text, int maxScale = 2);
// A frame of that thickness on a transparent ground.
Canvas outline(int w, int h, std::uint32_t colour, int thickness);
// Copies the opaque pixels of from onto into, its top-left corner at (x, y).
void paste(Canvas& into, const Canvas& from, int x, int y);
// One frame "name01".. of an animation (frame counts from 1).
void frame(const std::string& archive, const std::string& name, int number, const Canvas& canvas, int x, int y,
           int depth = 0);
// A spoken line: a melody of eight notes told apart by the name, about 1.6 s.
void line(const std::string& name);
void lines(const char* pattern, int first, int last);
// A short sound of a given length, for sounds whose length a script waits on.
void tone(const std::string& name, int hertz, int ms);

// Empties every collection, for a fresh write.
void clearAll();

} // namespace Demo
