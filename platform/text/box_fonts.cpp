// Synthetic fonts of exact metrics: every character a box, for layout tests.
#include "platform/text.h"
#include "platform/text/text_pixels.h"

#include <algorithm>

namespace plat {
namespace {

class BoxFont final : public Font {
public:
    BoxFont(int lineHeight, bool underline)
        : advance_(std::max(1, lineHeight / 2)), underline_(underline)
    {
        metrics_.height = lineHeight;
        metrics_.descent = lineHeight / 4;
        // Taking the ascent as the remainder keeps ascent plus descent equal to the line height
        // under rounding: 16 gives 12 and 4, 18 gives 14 and 4.
        metrics_.ascent = lineHeight - metrics_.descent;
    }

    LineMetrics metrics() const override { return metrics_; }

    TextSize measure(std::string_view text) const override
    {
        return {static_cast<int>(text.size()) * advance_, metrics_.height};
    }

    void draw(const PixelView& view, int x, int y, std::string_view text, std::uint32_t colour) const override
    {
        long long pen = x;
        for (const char c : text) {
            // Bytes up to 0x20 leave a gap but still move the pen. The cast keeps bytes from 0x80
            // up from being negative where char is signed. A box is one pixel narrower than the
            // advance, so neighbours stay apart.
            if (static_cast<unsigned char>(c) > 0x20) {
                text_pixels::fillBlock(view, pen, y, advance_ - 1, metrics_.ascent, colour);
            }
            pen += advance_;
        }
        if (underline_) {
            // pen - x is the full advance of the text, so spaces are underlined too.
            text_pixels::fillBlock(view, x, static_cast<long long>(y) + metrics_.ascent, pen - x, 1, colour);
        }
    }

private:
    LineMetrics metrics_;
    int advance_;
    bool underline_;
};

class BoxFonts final : public TextService {
public:
    std::shared_ptr<Font> createFont(const FontRequest& request) override
    {
        // The sign is dropped, so -20 and 20 both make lines of 20 pixels.
        const int height = request.height == 0 ? 16 : text_pixels::sizeInRange(request.height);
        return std::make_shared<BoxFont>(height, request.underline);
    }

    std::shared_ptr<Font> stockFixedFont() override { return stock_; }

private:
    std::shared_ptr<Font> stock_ = std::make_shared<BoxFont>(16, false);
};

} // namespace

std::unique_ptr<TextService> makeBoxFonts() { return std::make_unique<BoxFonts>(); }

} // namespace plat
