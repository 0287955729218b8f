/*
 * Sizes a string to its font and paints it, with an optional box behind it, into the current
 * target's pixels. TextLines cuts the text into lines for both jobs: measure runs it without word
 * breaking to find the natural size, and draw runs it again with the box width as the limit. x and
 * y are the centre of the box, so measure has to move them to hold an aligned edge still. draw
 * paints the box first and the glyphs over it, and adds the state it reads to frameSignature.
 */
#include "engine/graphics/text.h"

#include "engine/graphics/font.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/frame_signature.h"
#include "engine/graphics/rectangle.h"

#include <algorithm>
#include <climits>

namespace Ombrel {

namespace {

int toInt(long long v)
{
    return static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

std::string_view chars(const Kestrum::String& s) { return {s.chars(), static_cast<std::size_t>(s.length())}; }

// Lines starting farther out than this cannot reach the target.
constexpr long long farOut = 1LL << 30;

} // namespace

Text::Text(int atX, int atY, int atDepth, int w, int h, int tagValue, bool shown, std::uint32_t textColour, int frame,
           int tag2Value, int turn, int mode, std::uint32_t key)
    : Graphic(atX, atY, atDepth, w, h, tagValue, shown, textColour, frame, tag2Value, turn, mode, key)
    , font(&defaultFont)
    , fontValue(defaultFontValue)
{
}

Text::Text(const GraphicOptions& o)
    : Text(o.x, o.y, o.depth, o.width, o.height, o.tag, o.visible, o.colour, o.frameWidth, o.tag2, o.rotation,
           o.hitMode, o.colourKey)
{
}

Kestrum::Object* Text::clone() const
{
    // The fields of Text are copied one by one and those of Graphic by copyGraphic, so a new Text
    // field needs its own line here. Both texts then point to the same font.
    auto* copy = new Text();
    copy->font = font;
    copy->text = text;
    copy->fontValue = fontValue;
    copy->verticalAlignment = verticalAlignment;
    copy->horizontalAlignment = horizontalAlignment;
    copy->frameColour = frameColour;
    copy->wordBreak = wordBreak;
    copyGraphic(*this, *copy);
    return copy;
}

void Text::setText(const char* newText, bool measureIt)
{
    // Null keeps the present text, so setText(nullptr, true) just measures it again.
    if (newText != nullptr) {
        text = newText;
    }
    if (measureIt) {
        measure();
    }
    invalidate();
}

void Text::measure()
{
    const plat::Font* face = (font != nullptr ? font : &defaultFont)->face();
    long long newWidth = 0;
    long long newHeight = 0;
    if (face != nullptr) {
        // The 0 is not a limit: with word breaking off TextLines never looks at it, so the size is
        // that of the unbroken text even when wordBreak is set.
        TextLines lines(*face, text.length() == 0 ? std::string_view(" ") : chars(text), false, 0);
        std::string_view line;
        long long lineWidth = 0;
        long long count = 0;
        int tallest = 0;
        while (lines.next(line, lineWidth)) {
            const plat::TextSize size = face->measure(line);
            newWidth = std::max(newWidth, static_cast<long long>(size.width));
            tallest = std::max(tallest, size.height);
            ++count;
        }
        // Multiplied in 64 bits and capped, so that the cast to int below cannot overflow.
        newHeight = std::min(static_cast<long long>(tallest) * count, static_cast<long long>(INT_MAX));
    }
    const long long oldWidth = width;
    const long long oldHeight = height;
    width = naturalWidth = static_cast<int>(newWidth);
    height = naturalHeight = static_cast<int>(newHeight);
    if (oldWidth != 0 && oldHeight != 0) {
        // x is the centre, so it moves by half the growth. A left aligned text at x = 100 growing
        // from 40 to 60 wide gets (20 * -1) / -2 = 10, and its left edge stays at 80. With
        // alignment 0 nothing moves.
        x = toInt(x + ((newWidth - oldWidth) * horizontalAlignment) / -2);
        y = toInt(y + ((newHeight - oldHeight) * verticalAlignment) / -2);
        homeX = x;
        homeY = y;
    }
    invalidate();
}

void Text::draw()
{
    SurfaceRecord* target = currentTarget;
    if (target == nullptr || target->pixels == nullptr) {
        return;
    }
    // Drawing-context coordinates: (0, 0) at the viewport origin.
    const long long originX = target->viewportX;
    const long long originY = target->viewportY;

    // The box, as GDI has it: the bounding box, grown by frameWidth - 1 and
    // outlined by a pen frameWidth - 1 wide (at least 1) inside, or filled.
    if ((frameColour >> 24) != 0) {
        // The alpha only decides whether there is a box; the pixels are written with a top byte of
        // 0.
        const std::uint32_t pixel = frameColour & 0x00FFFFFFu;
        const Band bounds{left() + originX, top() + originY, static_cast<long long>(right()) - left(),
                          static_cast<long long>(bottom()) - top()};
        if (frameWidth >= 1) {
            // With frameWidth 3, bounds of 100 by 20 grow by 2 on each side to 104 by 24 and the
            // pen is 2 wide. With frameWidth 1 the bounds stay as they are and the pen is 1 wide.
            const long long grow = frameWidth - 1;
            const Band grown{bounds.left - grow, bounds.top - grow, bounds.width + 2 * grow, bounds.height + 2 * grow};
            for (const Band& band : bandsInside(grown, std::max(1LL, grow))) {
                fillPixels(band, pixel);
            }
        } else {
            fillPixels(bounds, pixel);
        }
    }

    Font& shownFont = font != nullptr ? *font : defaultFont;
    const plat::Font* face = shownFont.face();
    // What the box and the glyphs read beyond the graphic's own fields.
    FrameSignature& signature = frameSignature;
    signature.add(chars(text));
    signature.add(face);
    signature.add(&shownFont);
    signature.add(pictureEpoch);
    signature.add((static_cast<std::uint64_t>(frameColour) << 32) | (wordBreak ? 1u : 0u));
    // The casts to 32 bits come first, since an alignment of -1 widened directly would set the
    // bits of the other half too.
    signature.add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(verticalAlignment)) << 32) |
                  static_cast<std::uint32_t>(horizontalAlignment));
    // Tested only after the signature is filled, so a text without glyphs still records its box
    // colour and font.
    if (face == nullptr || text.length() == 0) {
        return;
    }
    // The pitch is in bytes and the view wants pixels of 4 bytes; without a positive pitch the
    // rows are taken as packed.
    const plat::PixelView view{target->pixels, target->width, target->height,
                               target->pitch > 0 ? target->pitch / 4 : target->width};
    // The text box is x - width / 2 .. x + width / 2, so an odd width leaves it a
    // pixel narrower than the text measured, and word breaking may wrap the last word.
    const long long boxLeft = static_cast<long long>(x) - width / 2;
    const long long boxRight = static_cast<long long>(x) + width / 2;
    const long long boxTop = static_cast<long long>(y) - height / 2;
    const long long lineHeight = face->metrics().height;

    // Without single-line mode a text sits at the top of its box whatever its
    // vertical alignment, as GDI draws it.
    TextLines lines(*face, chars(text), wordBreak, boxRight - boxLeft);
    std::string_view line;
    long long lineWidth = 0;
    long long lineTop = boxTop + originY;
    // Lines above the target are still cut and counted, because each line's top follows from the
    // ones before it; the first line below the target ends the loop.
    while (lines.next(line, lineWidth) && lineTop < view.height) {
        long long lineLeft = boxLeft;
        if (horizontalAlignment == 0) {
            // A line wider than the box hangs over both sides equally: 140 in a box of 100 starts
            // 20 to the left of it.
            lineLeft = boxLeft + (boxRight - boxLeft - lineWidth) / 2;
        } else if (horizontalAlignment == 1) {
            lineLeft = boxRight - lineWidth;
        }
        lineLeft += originX;
        // The farOut bounds also keep both casts to int within range.
        if (lineTop + lineHeight > 0 && lineLeft > -farOut && lineLeft < farOut && lineTop > -farOut) {
            face->draw(view, static_cast<int>(lineLeft), static_cast<int>(lineTop), line, colour & 0x00FFFFFFu);
        }
        lineTop += lineHeight;
    }
}

// Keeps a reference to the font and a view of the characters, so both must outlive this object and
// the text must not change while lines are being taken.
TextLines::TextLines(const plat::Font& font, std::string_view text, bool wordBreak, long long maxWidth)
    : font_(font), rest_(text), wordBreak_(wordBreak), maxWidth_(maxWidth)
{
}

long long TextLines::advance(char c) const { return font_.measure(std::string_view(&c, 1)).width; }

bool TextLines::next(std::string_view& line, long long& width)
{
    if (done_) {
        return false;
    }
    const std::size_t newline = rest_.find('\n');
    // Without a newline the position is npos, and substr then gives the whole rest.
    const std::string_view paragraph = rest_.substr(0, newline);
    // Where the line ends and where the next one starts.
    std::size_t end = paragraph.size();
    std::size_t resume = paragraph.size();
    width = 0;
    if (!wordBreak_) {
        for (const char c : paragraph) {
            width += advance(c);
        }
    } else {
        // The last word end that fits; failing that, as many characters as fit (at least one).
        std::size_t fitted = 0;
        long long fittedWidth = 0;
        std::size_t cut = 0;
        long long cutWidth = 0;
        long long run = 0;
        for (std::size_t i = 0; i < paragraph.size(); ++i) {
            run += advance(paragraph[i]);
            if (run > maxWidth_) {
                break;
            }
            cut = i + 1;
            cutWidth = run;
            // A word ends at a non-blank followed by a blank or the paragraph's end. For "one two"
            // at 10 per character and maxWidth 50, the word end at 3 is noted with width 30, the
            // sixth character overflows, and the next line starts at "two".
            if (paragraph[i] != ' ' && (i + 1 == paragraph.size() || paragraph[i + 1] == ' ')) {
                fitted = i + 1;
                fittedWidth = run;
            }
        }
        // Also true for an empty paragraph, which gives an empty line of width 0.
        if (cut == paragraph.size()) {
            width = cutWidth;
        } else if (fitted > 0) {
            end = fitted;
            width = fittedWidth;
            // If only blanks follow, this is npos, which counts below as the paragraph being used
            // up, so the blanks are dropped.
            resume = paragraph.find_first_not_of(' ', fitted);
        } else {
            // Taking at least one character guarantees progress even when maxWidth is 0 or
            // negative.
            end = std::max<std::size_t>(cut, 1);
            width = cut > 0 ? cutWidth : advance(paragraph[0]);
            resume = end;
        }
    }
    line = paragraph.substr(0, end);
    // Still inside the paragraph: its newline stays in rest_ and is found again by the next call.
    if (resume < paragraph.size()) {
        rest_.remove_prefix(resume);
    } else if (newline == std::string_view::npos) {
        done_ = true;
    } else {
        // A newline at the very end leaves rest_ empty but not done, so "a\n" gives two lines, the
        // second empty.
        rest_.remove_prefix(newline + 1);
    }
    return true;
}

} // namespace Ombrel
