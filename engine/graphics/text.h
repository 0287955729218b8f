#pragma once
#include "engine/graphics/graphic.h"
#include "engine/kestrum/string.h"

#include <platform/text.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Ombrel {

class Font;

// A string drawn in a font on the target's drawing context, aligned in its box,
// optionally broken between words and laid on a box of frameColour. The
// graphic's colour is the text colour (its alpha is not used); frameWidth is the
// width of the box's outline, 0 for a filled box.
class Text : public Graphic {
public:
    Text(int x = 0, int y = 0, int depth = 0, int width = 0, int height = 0, int tag = 0, bool visible = true,
         std::uint32_t colour = 0xFF000000u, int frameWidth = 0, int tag2 = 0, int rotation = 0, int hitMode = -1,
         std::uint32_t colourKey = 0xFFFF00FFu);
    explicit Text(const GraphicOptions& options);

    const char* className() const override { return "Text"; }
    Kestrum::Object* clone() const override;
    int surfaceMode() const override { return drawingContext; }
    void draw() override;

    // A non-null string replaces the text; with measure set the text is measured.
    void setText(const char* newText, bool measure);
    // Sizes the graphic to its text: the widest line by the tallest line height
    // times the number of lines ("\n" separates them; an empty text measures as
    // " "). A graphic that had a size keeps its anchor by its alignments: a left
    // aligned text keeps its left edge, a right aligned one its right edge, a
    // centred one its centre.
    void measure();

    Font* font;                     // not owned
    Kestrum::String text;
    int fontValue;                  // the font's carried value, copied at construction
    int verticalAlignment = 0;      // 0 centre, -1 top, +1 bottom
    int horizontalAlignment = 0;    // 0 centre, -1 left, +1 right
    std::uint32_t frameColour = 0;  // 0xAARRGGBB of the box; alpha 0: no box
    bool wordBreak = false;
};

// Cuts a text into the lines it is drawn in: at every "\n" and, with word
// breaking, between words where a line would grow wider than maxWidth (the
// blanks at such a break belong to neither line; a word wider than maxWidth on
// its own is cut between characters).
class TextLines {
public:
    TextLines(const plat::Font& font, std::string_view text, bool wordBreak, long long maxWidth);

    // The next line and its width; false after the last.
    bool next(std::string_view& line, long long& width);

private:
    long long advance(char c) const;

    const plat::Font& font_;
    std::string_view rest_;
    bool wordBreak_;
    long long maxWidth_;
    bool done_ = false;
};

} // namespace Ombrel
