#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// 32-bit pixels 0xAARRGGBB, rows top to bottom; pitch counts pixels from one row to the next.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

struct TextSize {
    int width = 0;
    int height = 0;
};

// The vertical measures of one line of a font, in pixels.
struct LineMetrics {
    int ascent = 0;     // from the top of the line to the baseline
    int descent = 0;    // from the baseline to the bottom of the line
    int height = 0;     // ascent + descent: one line
};

// A font as the Windows font mapper is asked for one.
struct FontRequest {
    std::string faceName;   // code page 1251, e.g. "Arial"; empty: the default face
    // Pixels: negative the character (em) height, positive the cell height
    // (ascent + descent), 0 a default size.
    int height = 0;
    int weight = 0;         // 100..900, 400 regular, 700 bold; 0 the default (400)
    bool italic = false;
    bool underline = false;
};

// An open font that measures and draws code page 1251 text one line at a time.
// Every byte is one character; line breaks are the caller's.
class Font {
public:
    virtual ~Font() = default;
    virtual LineMetrics metrics() const = 0;
    // The width of the characters' advances, and the line height (also for empty text).
    virtual TextSize measure(std::string_view text) const = 0;
    // Draws the text with the top left corner of its line at (x, y) of the view, in
    // colour (its top byte is not used), cut to the view. Only glyph pixels are
    // written: fully covered ones take the colour, partly covered ones a blend of it
    // with what was there, and every pixel written gets the top byte 0, so it
    // differs from an opaque background whatever the colours.
    virtual void draw(const PixelView& view, int x, int y, std::string_view text, std::uint32_t colour) const = 0;
};

// Opens fonts. A font stays usable after the service that made it is gone.
class TextService {
public:
    virtual ~TextService() = default;
    // The installed font that best matches the request; null only when there is none at all.
    virtual std::shared_ptr<Font> createFont(const FontRequest& request) = 0;
    // The system's fixed font: a monospace face with a line of 16 pixels; the same
    // object on every call.
    virtual std::shared_ptr<Font> stockFixedFont() = 0;
};

// Which fonts the FreeType service chooses from.
enum class FontSet {
    system,     // every font fontconfig knows of
    pinned,     // only the project's set (Debian's fonts-dejavu-core and fonts-liberation2),
                // so that frames come out the same on every machine; all fonts when
                // none of the set is installed
};

// FreeType with fontconfig: a face name is matched as fontconfig matches it (so
// "Arial" gives Liberation Sans), the fixed font is fontconfig's "monospace".
// Nothing is read before the first font is asked for.
std::unique_ptr<TextService> makeFreetypeFonts(FontSet set);

// Synthetic fonts of exact metrics, for layout tests. A font of line height H
// (|height| of the request, 16 for height 0 and for the fixed font) has ascent
// H - H / 4, descent H / 4 and an advance of max(1, H / 2) for every byte. Each
// byte above the blank draws a box from the top of the line, one pixel narrower
// than the advance and as high as the ascent; blanks and control bytes draw
// nothing; an underline is the row below the ascent across the whole run.
// Face, weight and italic do not matter.
std::unique_ptr<TextService> makeBoxFonts();

} // namespace plat
