// Dialogs drawn into pixels: the face, push buttons, static text, icons, and a
// caption bar; and the layout of message boxes.
#include "platform/common/dialog_drawing.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace plat {
namespace {

// Colours are 0xAARRGGBB with the top byte set, which makes them opaque.
constexpr std::uint32_t dialogFace = 0xFFD4D0C8;
constexpr std::uint32_t faceLight = 0xFFFFFFFF;
constexpr std::uint32_t faceShadow = 0xFF808080;
constexpr std::uint32_t faceDark = 0xFF404040;
constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t captionColour = 0xFF0A246A;
constexpr std::uint32_t errorRed = 0xFFD01010;
constexpr std::uint32_t warningYellow = 0xFFF8D820;
constexpr std::uint32_t informationBlue = 0xFF2050C8;

// Message box measures in pixels.
constexpr int boxMargin = 12;
constexpr int iconSize = 32;
constexpr int buttonMinWidth = 75;
constexpr int buttonMinHeight = 23;
constexpr int buttonGap = 6;

// The window's pixels, cut to its own size on every write.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    PixelView view() { return PixelView{pixels.data(), width, height, width}; }
    void put(int x, int y, std::uint32_t colour)
    {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
        }
    }
    void fill(int x, int y, int w, int h, std::uint32_t colour)
    {
        // The far ends are exclusive: x = -3 with w = 10 covers columns 0 to 6.
        const int x0 = std::max(x, 0);
        const int y0 = std::max(y, 0);
        const int x1 = std::min(x + w, width);
        const int y1 = std::min(y + h, height);
        for (int row = y0; row < y1; ++row) {
            std::fill(pixels.begin() + row * width + x0, pixels.begin() + row * width + x1, colour);
        }
    }
    void frame(int x, int y, int w, int h, std::uint32_t topLeft, std::uint32_t bottomRight)
    {
        // The order decides the corners: the bottom and right edges come last, so the top-right
        // and bottom-left pixels take the bottomRight colour.
        fill(x, y, w, 1, topLeft);
        fill(x, y, 1, h, topLeft);
        fill(x, y + h - 1, w, 1, bottomRight);
        fill(x + w - 1, y, 1, h, bottomRight);
    }
    // Every other pixel of a rectangle's edge, as a focus mark.
    void dotted(int x, int y, int w, int h)
    {
        for (int i = 0; i < w; i += 2) {
            put(x + i, y, black);
            put(x + i, y + h - 1, black);
        }
        for (int i = 0; i < h; i += 2) {
            put(x, y + i, black);
            put(x + w - 1, y + i, black);
        }
    }
};

void drawPicture(Canvas& canvas, const DialogRect& r, const DialogPicture& picture)
{
    // The picture is cropped to the rectangle from its top-left corner and never scaled; where it
    // is smaller, what was drawn before stays visible. Its own top byte is overridden, so it has
    // no transparency.
    const int w = std::min(r.width, picture.width);
    const int h = std::min(r.height, picture.height);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            canvas.put(r.x + column, r.y + row,
                       picture.pixels[static_cast<std::size_t>(row * picture.width + column)] | 0xFF000000);
        }
    }
}

void drawButton(Canvas& canvas, const DialogControl& control, bool focused, bool down, const Font* font)
{
    const DialogRect& r = control.rect;
    canvas.fill(r.x, r.y, r.width, r.height, dialogFace);
    int x = r.x;
    int y = r.y;
    int w = r.width;
    int h = r.height;
    // The black focus frame takes one pixel on every side and the bevel moves inwards: a 75 by 23
    // button keeps 73 by 21 for it.
    if (focused) {
        canvas.frame(x, y, w, h, black, black);
        ++x, ++y, w -= 2, h -= 2;
    }
    if (down) {
        canvas.frame(x, y, w, h, faceShadow, faceShadow);
    } else {
        canvas.frame(x, y, w, h, faceLight, faceDark);
        canvas.frame(x + 1, y + 1, w - 2, h - 2, dialogFace, faceShadow);
    }
    if (focused) {
        // Measured from the full rectangle, not the shrunken one, so the mark is always four
        // pixels inside the button.
        canvas.dotted(r.x + 4, r.y + 4, r.width - 8, r.height - 8);
    }
    if (font == nullptr) {
        return;
    }
    // The label is centred, and moves one pixel right and down while the button is held, so it
    // seems to sink.
    const TextSize size = font->measure(control.text);
    const int shift = down ? 1 : 0;
    font->draw(canvas.view(), r.x + (r.width - size.width) / 2 + shift, r.y + (r.height - size.height) / 2 + shift,
               control.text, black);
}

// Draws one line per '\n' and neither wraps nor cuts to the control's rectangle, so long text has
// to be broken beforehand, as messageBoxDialog does with wrapText.
void drawText(Canvas& canvas, const DialogControl& control, const Font* font)
{
    if (font == nullptr) {
        return;
    }
    const int lineHeight = font->metrics().height;
    int y = control.rect.y;
    std::string_view rest = control.text;
    for (;;) {
        const std::size_t end = rest.find('\n');
        // On the last line end is npos, and substr then takes all that remains.
        font->draw(canvas.view(), control.rect.x, y, rest.substr(0, end), black);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
        y += lineHeight;
    }
}

// A filled disc of the icon's size with its edge in a darker shade.
void drawDisc(Canvas& canvas, int left, int top, std::uint32_t colour, std::uint32_t edge)
{
    for (int y = 0; y < iconSize; ++y) {
        for (int x = 0; x < iconSize; ++x) {
            // Distances are doubled so that the centre can lie between pixels 15 and 16, where dx
            // is -1 and 1. In these units the fill reaches a radius of 30 (15 pixels) and the edge
            // a radius of 32 (16 pixels).
            const int dx = 2 * x + 1 - iconSize;
            const int dy = 2 * y + 1 - iconSize;
            const int d = dx * dx + dy * dy;
            if (d <= (iconSize - 2) * (iconSize - 2)) {
                canvas.put(left + x, top + y, colour);
            } else if (d <= iconSize * iconSize) {
                canvas.put(left + x, top + y, edge);
            }
        }
    }
}

void drawIcon(Canvas& canvas, const DialogControl& control, const Font* symbol)
{
    const int left = control.rect.x;
    const int top = control.rect.y;
    switch (control.icon) {
    case BoxIcon::Error:
        drawDisc(canvas, left, top, errorRed, 0xFF800000);
        // Two mirrored diagonals form a cross, each three pixels thick: at t = 9 they pass through
        // columns 9 and 22.
        for (int t = 9; t <= 22; ++t) {
            for (int thick = -1; thick <= 1; ++thick) {
                canvas.put(left + t + thick, top + t, white);
                canvas.put(left + 31 - t + thick, top + t, white);
            }
        }
        break;
    case BoxIcon::Warning:
        for (int y = 1; y < iconSize - 1; ++y) {
            // The triangle widens evenly from its tip: half is 0 at y = 1, giving two pixels, and
            // 15 at y = 30, giving the full 32. The outermost pixel on each side is then blackened
            // as an outline.
            const int half = (y - 1) * (iconSize / 2 - 1) / (iconSize - 3);
            canvas.fill(left + iconSize / 2 - 1 - half, top + y, 2 * half + 2, 1, warningYellow);
            canvas.put(left + iconSize / 2 - 1 - half, top + y, black);
            canvas.put(left + iconSize / 2 + half, top + y, black);
        }
        canvas.fill(left + 1, top + iconSize - 2, iconSize - 2, 1, black);
        canvas.fill(left + 15, top + 10, 3, 12, black);
        canvas.fill(left + 15, top + 24, 3, 3, black);
        break;
    case BoxIcon::Information:
        drawDisc(canvas, left, top, informationBlue, 0xFF102870);
        // The letter "i" from four rectangles: dot, stem, the serif at its left, and foot.
        canvas.fill(left + 15, top + 7, 3, 3, white);
        canvas.fill(left + 15, top + 13, 3, 12, white);
        canvas.fill(left + 13, top + 13, 2, 2, white);
        canvas.fill(left + 13, top + 24, 7, 2, white);
        break;
    case BoxIcon::Question:
        drawDisc(canvas, left, top, informationBlue, 0xFF102870);
        // This sign comes from the font, so without one only the disc is shown.
        if (symbol != nullptr) {
            const TextSize size = symbol->measure("?");
            symbol->draw(canvas.view(), left + (iconSize - size.width) / 2, top + (iconSize - size.height) / 2, "?",
                         white);
        }
        break;
    case BoxIcon::None: break;
    }
}

// Also draws the two-pixel raised edge around the whole window, so a dialog with no caption bar
// gets no such edge.
void drawCaptionBar(Canvas& canvas, const DialogSpec& spec, const Font* font)
{
    canvas.frame(0, 0, canvas.width, canvas.height, dialogFace, faceDark);
    canvas.frame(1, 1, canvas.width - 2, canvas.height - 2, faceLight, faceShadow);
    canvas.fill(dialogFrame, dialogFrame, canvas.width - 2 * dialogFrame, spec.captionBar, captionColour);
    if (font != nullptr) {
        const int y = dialogFrame + (spec.captionBar - font->metrics().height) / 2;
        font->draw(canvas.view(), dialogFrame + 4, y, spec.caption, white);
    }
}

// The right and bottom edges are outside, so controls that touch never share a pixel.
bool inside(const DialogRect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The labels of a box's buttons, code page 1251.
constexpr const char* retryLabel = "\xCF\xEE\xE2\xF2\xEE\xF0"; // "Повтор"
constexpr const char* cancelLabel = "\xCE\xF2\xEC\xE5\xED\xE0"; // "Отмена"
constexpr const char* yesLabel = "\xC4\xE0";                    // "Да"
constexpr const char* noLabel = "\xCD\xE5\xF2";                 // "Нет"

struct BoxButton {
    Answer answer;
    const char* label;
};

// The order matters: messageBoxDialog lays the buttons out from left to right in it and makes the
// first one the default.
std::vector<BoxButton> boxButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::RetryCancel: return {{Answer::Retry, retryLabel}, {Answer::Cancel, cancelLabel}};
    case Buttons::YesNo: return {{Answer::Yes, yesLabel}, {Answer::No, noLabel}};
    case Buttons::Ok: break;
    }
    return {{Answer::Ok, "OK"}};
}

// Without a font every text measures 0, so the layout falls back on its minimum sizes.
int width(const Font* font, std::string_view text) { return font != nullptr ? font->measure(text).width : 0; }

} // namespace

// The caption and symbol requests start from this one, so a new face name here changes them too.
FontRequest dialogFontRequest()
{
    FontRequest request;
    request.faceName = "Verdana";
    request.height = -11;
    return request;
}

FontRequest captionFontRequest()
{
    FontRequest request = dialogFontRequest();
    request.weight = 700;
    return request;
}

FontRequest symbolFontRequest()
{
    FontRequest request = dialogFontRequest();
    request.height = -24;
    request.weight = 700;
    return request;
}

std::vector<std::uint32_t> drawDialog(const DialogSpec& spec, const DialogState& state, const DialogFonts& fonts)
{
    // An empty window still gets one pixel, so the canvas is never without data.
    const int w = std::max(spec.window.width, 1);
    const int h = std::max(spec.window.height, 1);
    Canvas canvas{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, dialogFace)};
    if (spec.captionBar > 0) {
        drawCaptionBar(canvas, spec, fonts.caption);
    }
    // Bottom of the z-order first.
    for (auto control = spec.controls.rbegin(); control != spec.controls.rend(); ++control) {
        switch (control->kind) {
        case ControlKind::Picture:
            if (spec.picture != nullptr) {
                // A picture control without a picture leaves the face showing.
                drawPicture(canvas, control->rect, *spec.picture);
            }
            break;
        case ControlKind::Button:
            drawButton(canvas, *control, control->id == state.focusId, control->id == state.heldId, fonts.text);
            break;
        case ControlKind::Text: drawText(canvas, *control, fonts.text); break;
        case ControlKind::Icon: drawIcon(canvas, *control, fonts.symbol); break;
        }
    }
    // The fonts write their pixels with the top byte 0; the window shows them opaque.
    for (std::uint32_t& pixel : canvas.pixels) {
        pixel |= 0xFF000000;
    }
    // The pixels are a member of the canvas, which a plain return would copy; the move hands them
    // over.
    return std::move(canvas.pixels);
}

// Searches from the top of the z-order, the reverse of the drawing order, and the first control
// under the point decides. A picture or text lying over a button therefore hides it from the
// mouse.
const DialogControl* buttonAt(const DialogSpec& spec, int x, int y)
{
    for (const DialogControl& control : spec.controls) {
        if (inside(control.rect, x, y)) {
            return control.kind == ControlKind::Button ? &control : nullptr;
        }
    }
    return nullptr;
}

bool onCaptionBar(const DialogSpec& spec, int x, int y)
{
    // The same rectangle that drawCaptionBar fills, so the area that responds is the area that is
    // seen.
    return spec.captionBar > 0
           && inside(DialogRect{dialogFrame, dialogFrame, spec.window.width - 2 * dialogFrame, spec.captionBar}, x, y);
}

// Prefers the default button, then the first button in the list, and returns 0 when there is none.
// The search goes on after the first button because the default may come later.
int firstFocus(const DialogSpec& spec)
{
    int first = 0;
    for (const DialogControl& control : spec.controls) {
        if (control.kind == ControlKind::Button) {
            if (control.id == spec.defaultId) {
                return control.id;
            }
            first = first != 0 ? first : control.id;
        }
    }
    return first;
}

// Only the sign of step counts: a negative one goes back, any other goes forward, always by one
// button. Without buttons the focus stays as it was, and a focus that is on no button goes to the
// first.
int nextFocus(const DialogSpec& spec, int focusId, int step)
{
    std::vector<int> ids;
    for (const DialogControl& control : spec.controls) {
        if (control.kind == ControlKind::Button) {
            ids.push_back(control.id);
        }
    }
    if (ids.empty()) {
        return focusId;
    }
    const auto at = std::find(ids.begin(), ids.end(), focusId);
    if (at == ids.end()) {
        return ids.front();
    }
    const auto count = static_cast<std::ptrdiff_t>(ids.size());
    // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from being
    // negative: from the first of three buttons, (0 + 2) % 3 is the last.
    const std::ptrdiff_t index = ((at - ids.begin()) + (step < 0 ? count - 1 : 1)) % count;
    return ids[static_cast<std::size_t>(index)];
}

// Fills each line with as many words as fit in maxWidth pixels and starts afresh at every '\n'.
// The result has at least one line, since even an empty text gives an empty one.
std::vector<std::string> wrapText(std::string_view text, const Font& font, int maxWidth)
{
    const auto fits = [&](std::string_view line) { return font.measure(line).width <= maxWidth; };
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        std::string_view paragraph = text.substr(0, end);
        // Drops the carriage return of a "\r\n" ending, which would otherwise be measured and
        // drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.remove_suffix(1);
        }
        std::string line;
        std::size_t at = 0;
        // With <= an empty paragraph makes one pass, and the end is reached when at becomes size()
        // + 1.
        while (at <= paragraph.size()) {
            std::size_t blank = paragraph.find(' ', at);
            if (blank == std::string_view::npos) {
                blank = paragraph.size();
            }
            const std::string_view word = paragraph.substr(at, blank - at);
            at = blank + 1;
            // Two blanks in a row yield an empty word; skipping it reduces them to a single blank.
            // Leading blanks vanish too, because an empty line takes the next word without a
            // separator.
            if (word.empty() && !line.empty()) {
                continue;
            }
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (fits(candidate)) {
                line = std::move(candidate);
                continue;
            }
            if (!line.empty()) {
                lines.push_back(line);
            }
            // The word that did not fit starts the next line, and what is left of it after any
            // cutting stays open for the words that follow.
            line = word;
            // A word wider than a line: as many characters as fit, at least one.
            while (line.size() > 1 && !fits(line)) {
                // Starting at one character guarantees progress even when nothing fits. If four
                // characters fit at a time, a ten-letter word gives two lines of four and leaves
                // two letters in line.
                std::size_t take = 1;
                while (take < line.size() && fits(std::string_view(line).substr(0, take + 1))) {
                    ++take;
                }
                lines.push_back(line.substr(0, take));
                line.erase(0, take);
            }
        }
        // Pushed even when empty, so blank lines in the text survive.
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The added one keeps an answer of value 0 from getting id 0, which firstFocus uses for "no
// button".
int answerButton(Answer answer) { return static_cast<int>(answer) + 1; }
// The reverse of answerButton, with no range check: pass it only ids of a message box's buttons,
// not those of the icon or the text.
Answer buttonAnswer(int id) { return static_cast<Answer>(id - 1); }

// Sizes a message box from the inside out: it wraps the text, measures the buttons, takes the
// widest of text, button row and caption as the width, and then places the controls. textLeft and
// clientWidth are measured inside the frame, so dialogFrame is added when a control is placed,
// while top and buttonTop already include the frame and caption bar.
DialogSpec messageBoxDialog(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                            const DialogFonts& fonts, const DialogRect& screen)
{
    DialogSpec spec;
    spec.caption = caption;
    const int lineHeight = fonts.text != nullptr ? fonts.text->metrics().height : 13;
    // Leaves three pixels above and below the caption's font, and never goes under 18.
    spec.captionBar = std::max(18, (fonts.caption != nullptr ? fonts.caption->metrics().height : 13) + 6);
    const int top = dialogFrame + spec.captionBar;
    const int frameWidth = 2 * dialogFrame;
    const int frameHeight = 2 * dialogFrame + spec.captionBar;

    // At most three quarters of the screen across (all of a narrow one), and the screen's height.
    const int maxWidth = std::min(screen.width, std::max(320, screen.width * 3 / 4));
    const bool hasIcon = icon != BoxIcon::None;
    const int textLeft = boxMargin + (hasIcon ? iconSize + boxMargin : 0);
    // The floor of 40 keeps the wrapping width positive on a tiny screen.
    const int maxTextWidth = std::max(40, maxWidth - frameWidth - textLeft - boxMargin);
    std::vector<std::string> lines =
        fonts.text != nullptr ? wrapText(text, *fonts.text, maxTextWidth) : std::vector<std::string>{};

    // The buttons, each wide enough for its label.
    const std::vector<BoxButton> row = boxButtons(buttons);
    const int buttonHeight = std::max(buttonMinHeight, lineHeight + 8);
    std::vector<int> buttonWidths;
    // Starting one gap below zero cancels the gap added after the last button: two buttons of 75
    // give -6 + 81 + 81 = 156.
    int rowWidth = -buttonGap;
    for (const BoxButton& button : row) {
        buttonWidths.push_back(std::max(buttonMinWidth, width(fonts.text, button.label) + 16));
        rowWidth += buttonWidths.back() + buttonGap;
    }

    // Lines that do not fit on the screen are left out.
    const int maxLines =
        std::max(1, (screen.height - frameHeight - 3 * boxMargin - buttonHeight) / std::max(lineHeight, 1));
    // The three margins in that limit lie above the text, between text and buttons, and below the
    // buttons. One line is kept even where there is no room.
    if (static_cast<int>(lines.size()) > maxLines) {
        lines.resize(static_cast<std::size_t>(maxLines));
    }
    int textWidth = 0;
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Measured after the cut, so lines left out do not widen the box.
        textWidth = std::max(textWidth, width(fonts.text, lines[i]));
        joined += (i > 0 ? "\n" : "") + lines[i];
    }
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    // One short line beside an icon still needs the icon's 32 pixels.
    const int contentHeight = std::max(textHeight, hasIcon ? iconSize : 0);

    const int captionWidth = width(fonts.caption, caption) + 8 + 24;
    // A long caption can widen the box, but only up to the screen limit.
    const int clientWidth = std::min(maxWidth - frameWidth, std::max({textLeft + textWidth + boxMargin,
                                                                      rowWidth + 2 * boxMargin, captionWidth}));
    const int buttonTop = top + boxMargin + contentHeight + boxMargin;
    const int windowWidth = clientWidth + frameWidth;
    // Subtracting top avoids counting the upper frame and caption bar twice, as frameHeight
    // contains them again.
    const int windowHeight = buttonTop - top + buttonHeight + boxMargin + frameHeight;
    // A box larger than the screen starts at 0, so its caption and the beginning of the text stay
    // visible.
    spec.window = DialogRect{std::max(0, (screen.width - windowWidth) / 2),
                             std::max(0, (screen.height - windowHeight) / 2), windowWidth, windowHeight};

    int x = dialogFrame + (clientWidth - rowWidth) / 2;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The buttons go in first, which puts them at the top of the z-order, where buttonAt finds
        // them before the icon or the text.
        spec.controls.push_back(DialogControl{answerButton(row[i].answer), ControlKind::Button, row[i].label,
                                              DialogRect{x, buttonTop, buttonWidths[i], buttonHeight},
                                              BoxIcon::None});
        x += buttonWidths[i] + buttonGap;
    }
    if (hasIcon) {
        spec.controls.push_back(DialogControl{1000, ControlKind::Icon, "",
                                              DialogRect{dialogFrame + boxMargin, top + boxMargin, iconSize, iconSize},
                                              icon});
    }
    // Text lower than the icon is centred beside it: a 13-pixel line starts (32 - 13) / 2 = 9
    // pixels further down. Taller text starts level with the icon.
    const int textTop = top + boxMargin + (hasIcon && textHeight < iconSize ? (iconSize - textHeight) / 2 : 0);
    spec.controls.push_back(DialogControl{1001, ControlKind::Text, joined,
                                          DialogRect{dialogFrame + textLeft, textTop, textWidth, textHeight},
                                          BoxIcon::None});
    spec.defaultId = answerButton(row.front().answer);
    spec.cancelId = answerButton(safeAnswer(buttons));
    return spec;
}

} // namespace plat
