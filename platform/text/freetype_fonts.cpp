// Fonts through FreeType, matched by fontconfig.
#include "platform/text.h"
#include "platform/text/text_pixels.h"
#include "platform/text_encoding.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace plat {
namespace {

// The fonts of the pinned set, where Debian installs them.
constexpr std::array pinnedFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
};

// The cell height of a request of height 0 and of the fixed font.
constexpr int defaultCellHeight = 16;

// The FreeType library, shared by the service and every font it opened.
struct Library {
    FT_Library handle = nullptr;
    Library() { FT_Init_FreeType(&handle); }
    ~Library()
    {
        if (handle != nullptr) {
            FT_Done_FreeType(handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// One character's rendering: its advance and its coverage bytes placed from the
// pen position on the baseline.
struct Glyph {
    bool loaded = false;
    int advance = 0;
    int left = 0;       // from the pen to the bitmap's left column
    int top = 0;        // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    // width * rows bytes, top row first and without padding, 0 to 255. Empty for a space or a
    // glyph that could not be rendered, which draw() then skips.
    std::vector<std::uint8_t> coverage;
};

// What fontconfig chose for a request.
struct Match {
    std::string file;
    int index = 0;
    bool embolden = false;  // bold asked of a face that is not
    bool oblique = false;   // italic asked of an upright face
};

// A face at one fixed size. Glyphs are rendered on first use and kept, so a later change of size
// would leave stale ones. measure() and draw() are const but write to the glyph cache and to the
// face's glyph slot, so threads sharing a font need a lock.
class FreetypeFont final : public Font {
public:
    FreetypeFont(std::shared_ptr<Library> library, FT_Face face, const FontRequest& request, const Match& match)
        : library_(std::move(library)), face_(face), embolden_(match.embolden), oblique_(match.oblique),
          underline_(request.underline)
    {
        setSize(request.height);
    }
    // Runs before library_ is released. If this font holds the last reference, FT_Done_FreeType
    // comes after it; the other way round the face would be closed twice.
    ~FreetypeFont() override { FT_Done_Face(face_); }
    FreetypeFont(const FreetypeFont&) = delete;
    FreetypeFont& operator=(const FreetypeFont&) = delete;

    LineMetrics metrics() const override { return metrics_; }

    TextSize measure(std::string_view text) const override
    {
        // Summed in 64 bits and capped at the largest int, so a very long text cannot wrap to a
        // negative width.
        long long width = 0;
        for (const char c : text) {
            width += glyph(static_cast<unsigned char>(c)).advance;
        }
        return {static_cast<int>(std::min(width, 0x7FFFFFFFLL)), metrics_.height};
    }

    void draw(const PixelView& view, int x, int y, std::string_view text, std::uint32_t colour) const override
    {
        // y is the top of the cell, while glyphs are placed from the baseline: with y 10, an
        // ascent of 12 and a glyph top of 9, the bitmap starts at row 13.
        const long long baseline = static_cast<long long>(y) + metrics_.ascent;
        long long pen = x;
        for (const char c : text) {
            const Glyph& g = glyph(static_cast<unsigned char>(c));
            if (!g.coverage.empty()) {
                text_pixels::drawCoverage(view, pen + g.left, baseline - g.top, g.width, g.rows, g.coverage.data(),
                                          g.width, colour);
            }
            pen += g.advance;
        }
        if (underline_ && pen > x) {
            text_pixels::fillBlock(view, x, baseline + underlineOffset_, pen - x, underlineThickness_, colour);
        }
    }

private:
    // GDI's sizes: a negative height is the em height, a positive one the height of
    // the cell from the Windows ascent to the Windows descent.
    void setSize(int height)
    {
        if (!FT_IS_SCALABLE(face_)) {
            setBitmapSize(height == 0 ? defaultCellHeight : text_pixels::sizeInRange(height));
            return;
        }
        double ascender = face_->ascender;
        double descender = -face_->descender;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        // FreeType marks an absent OS/2 table with version 0xFFFF. Two zero values are passed over
        // too, since their sum is divided by below.
        if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        const double unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 2048.0;
        if (ascender + descender <= 0.0) {
            ascender = unitsPerEm * 0.8;
            descender = unitsPerEm * 0.2;
        }
        // 0 here marks a negative request, which sizes the em and not the cell.
        const int cell = height > 0 ? text_pixels::sizeInRange(height) : height == 0 ? defaultCellHeight : 0;
        // With 1000 units to the em, ascender 900 and descender 300, a request of 24 gives an em
        // of 24 * 1000 / 1200 = 20, ascent 18 and descent 6. A request of -24 gives an em of 24,
        // ascent 22, descent 7 and so a height of 29.
        const double em = cell > 0 ? cell * unitsPerEm / (ascender + descender) : text_pixels::sizeInRange(height);
        // Sizes go in as 1/64 points, and at 72 dpi a point is a pixel: an em of 20 is passed as
        // 1280. Width 0 means the same as the height.
        FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);

        metrics_.ascent = static_cast<int>(std::lround(ascender * em / unitsPerEm));
        // For a cell request the descent is what the ascent leaves, so that rounding both cannot
        // make the height differ from the one asked for.
        metrics_.descent =
            cell > 0 ? cell - metrics_.ascent : static_cast<int>(std::lround(descender * em / unitsPerEm));
        metrics_.height = metrics_.ascent + metrics_.descent;
        // The font gives the underline's centre; it stays within the descent.
        underlineThickness_ = std::max(1, static_cast<int>(std::lround(face_->underline_thickness * em / unitsPerEm)));
        const int centre = static_cast<int>(std::lround(-face_->underline_position * em / unitsPerEm));
        // Moves from the centre to the top row and holds it at least 1 below the baseline. The
        // inner max keeps the upper bound from dropping under 1, as std::clamp needs: descent 1
        // and thickness 1 would otherwise give 0.
        underlineOffset_ = std::clamp(centre - underlineThickness_ / 2, 1,
                                      std::max(1, metrics_.descent - underlineThickness_));
    }

    // A face of bitmap strikes only: the strike nearest the height asked for.
    void setBitmapSize(int cell)
    {
        int best = 0;
        for (int i = 1; i < face_->num_fixed_sizes; ++i) {
            if (std::abs(face_->available_sizes[i].height - cell) <
                std::abs(face_->available_sizes[best].height - cell)) {
                best = i;
            }
        }
        if (face_->num_fixed_sizes > 0) {
            FT_Select_Size(face_, best);
        }
        const FT_Size_Metrics& size = face_->size->metrics;
        // Rounded up from 1/64 pixels so that no part of a row is lost: 704 gives 11, 705 gives
        // 12.
        metrics_.ascent = static_cast<int>((size.ascender + 63) >> 6);
        metrics_.descent = static_cast<int>((-size.descender + 63) >> 6);
        metrics_.height = metrics_.ascent + metrics_.descent;
        underlineThickness_ = 1;
        underlineOffset_ = std::max(1, metrics_.descent / 2);
    }

    const Glyph& glyph(unsigned char byte) const
    {
        Glyph& g = glyphs_[byte];
        if (g.loaded) {
            return g;
        }
        // Set before the work, so a failure is remembered and not tried at each call. A failed
        // load leaves the advance 0; a failed rendering keeps the advance and leaves coverage
        // empty.
        g.loaded = true;
        // A character the face lacks gives index 0, the font's missing-glyph shape, and is drawn
        // as that.
        const FT_UInt index = FT_Get_Char_Index(face_, cp1251CodePoint(byte));
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) {
            return g;
        }
        FT_GlyphSlot slot = face_->glyph;
        // Both styles change the outline, so they must come before FT_Render_Glyph; emboldening
        // may widen the advance too, which is why it is read afterwards.
        if (oblique_) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (embolden_) {
            FT_GlyphSlot_Embolden(slot);
        }
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            return g;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            return g;
        }
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.rows = static_cast<int>(bitmap.rows);
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        const int pitch = std::abs(bitmap.pitch);
        for (int row = 0; row < g.rows; ++row) {
            // A negative pitch stores the rows bottom up.
            const unsigned char* source = bitmap.buffer + (bitmap.pitch >= 0 ? row : g.rows - 1 - row) * pitch;
            for (int column = 0; column < g.width; ++column) {
                std::uint8_t value = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit a pixel, leftmost in the highest bit: column 10 is bit 5 of byte 1.
                    value = (source[column >> 3] >> (7 - (column & 7)) & 1) != 0 ? 255 : 0;
                } else {
                    // Stretches the grey levels to 0..255: with 5 levels, 2 becomes 127. The usual
                    // 256 levels pass unchanged.
                    value = static_cast<std::uint8_t>(
                        bitmap.num_grays > 1 ? source[column] * 255 / (bitmap.num_grays - 1) : source[column]);
                }
                g.coverage[static_cast<std::size_t>(row) * g.width + column] = value;
            }
        }
        return g;
    }

    std::shared_ptr<Library> library_;
    FT_Face face_;
    bool embolden_;
    bool oblique_;
    bool underline_;
    LineMetrics metrics_;
    int underlineOffset_ = 1;       // from the baseline down to the underline's top row
    int underlineThickness_ = 1;
    mutable std::array<Glyph, 256> glyphs_;
};

// Finds a font file through fontconfig and opens it through FreeType. Both are set up by the first
// request and kept for the life of the service; fonts need only the library afterwards, not the
// fontconfig data.
class FreetypeFonts final : public TextService {
public:
    explicit FreetypeFonts(FontSet set) : set_(set) {}
    ~FreetypeFonts() override
    {
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }
    FreetypeFonts(const FreetypeFonts&) = delete;
    FreetypeFonts& operator=(const FreetypeFonts&) = delete;

    // Gives null when setup, matching or opening fails, so callers must test the result.
    std::shared_ptr<Font> createFont(const FontRequest& request) override
    {
        if (!ready()) {
            return nullptr;
        }
        Match match;
        if (!find(request, match)) {
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library_->handle, match.file.c_str(), match.index, &face) != 0) {
            return nullptr;
        }
        return std::make_shared<FreetypeFont>(library_, face, request, match);
    }

    std::shared_ptr<Font> stockFixedFont() override
    {
        if (stock_ == nullptr) {
            FontRequest request;
            request.faceName = "monospace";
            request.height = defaultCellHeight;
            stock_ = createFont(request);
        }
        return stock_;
    }

private:
    // FreeType and the font list, at the first request.
    bool ready()
    {
        // library_ doubles as the mark that setup was tried: a failure is kept and not attempted
        // again.
        if (library_ != nullptr) {
            return library_->handle != nullptr && config_ != nullptr;
        }
        library_ = std::make_shared<Library>();
        if (set_ == FontSet::pinned) {
            // Loads the rules without the system's font list, so matches come from the files added
            // next.
            config_ = FcInitLoadConfig();
            bool any = false;
            for (const char* file : pinnedFiles) {
                // The call stands left of ||, so each file is added even after one has succeeded.
                any = FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file)) == FcTrue || any;
            }
            // With no pinned file installed, the system's fonts are used instead.
            if (!any && config_ != nullptr) {
                FcConfigBuildFonts(config_);
            }
        } else {
            config_ = FcInitLoadConfigAndFonts();
        }
        return library_->handle != nullptr && config_ != nullptr;
    }

    bool find(const FontRequest& request, Match& match)
    {
        FcPattern* pattern = FcPatternCreate();
        const std::string family = request.faceName.empty() ? "sans-serif" : cp1251ToUtf8(request.faceName);
        const int weight = request.weight > 0 ? std::clamp(request.weight, 1, 1000) : 400;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Texts are code page 1251: of the faces that stand in for a missing one,
        // those that hold Cyrillic.
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
        // Both substitutions must be done before FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (found == nullptr) {
            return false;
        }
        FcChar8* file = nullptr;
        int index = 0;
        int foundWeight = FC_WEIGHT_REGULAR;
        int foundSlant = FC_SLANT_ROMAN;
        const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
        if (ok) {
            // Copied, because the string belongs to found and goes with it below.
            match.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            FcPatternGetInteger(found, FC_WEIGHT, 0, &foundWeight);
            FcPatternGetInteger(found, FC_SLANT, 0, &foundSlant);
            match.index = index;
            // Synthetic styles, as fontconfig's rules ask for them or as the face lacks them.
            FcBool embolden = FcFalse;
            FcMatrix* matrix = nullptr;
            FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
            FcPatternGetMatrix(found, FC_MATRIX, 0, &matrix);
            // A weight of 700 met by a regular face is thickened; one met by a demibold or bolder
            // face is not, unless fontconfig asks for it.
            match.embolden = embolden == FcTrue || (weight >= 600 && foundWeight < FC_WEIGHT_DEMIBOLD);
            // A rule may slant an upright face by a matrix and report it as oblique, so the slant
            // alone would miss it.
            match.oblique =
                request.italic && ((matrix != nullptr && matrix->xy != 0.0) || foundSlant == FC_SLANT_ROMAN);
        }
        FcPatternDestroy(found);
        return ok;
    }

    FontSet set_;
    std::shared_ptr<Library> library_;
    FcConfig* config_ = nullptr;
    std::shared_ptr<Font> stock_;
};

} // namespace

// Loads nothing yet, so a failed setup shows only as null from the first font request.
std::unique_ptr<TextService> makeFreetypeFonts(FontSet set) { return std::make_unique<FreetypeFonts>(set); }

} // namespace plat
