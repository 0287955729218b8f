// The mail room's demo data: nine bins in a grid with their colour, shape and
// class labels, the belt along the bottom with the hatch the parcels come out
// of, the stamp, the disposal and the outgoing tray on the right, every parcel
// of six shapes, eight colours and four class marks, the counters and the
// clock; and thirty levels from nine alike bins to six colours, shapes and
// three classes with outgoing, toxic and bubble-wrap parcels.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <string>

namespace Demo {
namespace {

const std::string room = "MailRoom";

int binX(int i) { return -228 + (i % 3) * 112; }
int binY(int i) { return -160 + (i / 3) * 92; }
constexpr int binW = 104, binH = 84;
constexpr int trayX = 232, trayY = -160;
constexpr int stampX = 190, stampY = -52;
constexpr int disposalX = 275, disposalY = -52;
constexpr int clockX = 232, clockY = 40;
constexpr int counterY = 120;
constexpr int beltY = 222;

// Colours by parcel letter (L R G U P Y B W), with the label letter of the same colour.
struct Colour {
    char parcel;
    char label;
    const char* word;
    std::uint32_t argb;
};
const Colour colours[8] = {{'L', 'L', "BEIGE", 0xFFE0D0A0u}, {'R', 'R', "RED", 0xFFD03030u},
                           {'G', 'G', "GREEN", 0xFF30A040u}, {'U', 'U', "PURP", 0xFF8040B0u},
                           {'P', 'K', "PINK", 0xFFF090C0u},  {'Y', 'Y', "YELL", 0xFFF0D020u},
                           {'B', 'B', "BLUE", 0xFF3060D0u},  {'W', 'W', "ANY", 0xFFB0B0B0u}};
// Shapes by parcel letter (R T s C H E) and label letter (O T X C H E).
struct ShapeKind {
    char parcel;
    char label;
    const char* word;
    Shape shape;
};
const ShapeKind shapes[6] = {{'R', 'O', "ROUND", Shape::round},   {'T', 'T', "TRI", Shape::triangle},
                             {'s', 'X', "SQUAR", Shape::square}, {'C', 'C', "CYLIN", Shape::hexagon},
                             {'H', 'H', "RHOMB", Shape::diamond}, {'E', 'E', "ENVEL", Shape::cross}};
// Classes by parcel letter (A B C U) and label letter (F S D).
const char* const classWords[4] = {"1", "2", "3", ""};

Canvas parcelPicture(const ShapeKind& s, const Colour& c, int cls)
{
    Canvas p = shaped(s.shape, 54, 44, c.argb, "", 1);
    if (cls < 3) {
        // The class in a white badge.
        paste(p, panel(16, 14, 0xFFFFFFFFu, classWords[cls], 2), 19, 15);
    } else {
        p.label("MAIL", 27, 22, textColour(c.argb), 1);
    }
    return p;
}

void roomPictures()
{
    Canvas c(640, 480, 0xFF8A7A68u);
    c.box(0, 240 + 200, 640, 40, 0xFF403830u);
    for (int i = 0; i < 9; ++i) {
        c.box(320 + binX(i) - binW / 2 - 3, 240 + binY(i) - binH / 2 - 3, binW + 6, binH + 6, 0xFF5A4A38u);
    }
    // The tools at rest: the stamp in its holder, the disposal gun, the outgoing tray.
    paste(c, panel(140, 80, 0xFFB0A070u, "OUTGOING", 2), 320 + trayX - 70, 240 + trayY - 40);
    paste(c, panel(76, 64, 0xFF806040u, "STAMP", 2), 320 + stampX - 38, 240 + stampY - 32);
    paste(c, panel(76, 64, 0xFF406040u, "TOXIC", 1), 320 + disposalX - 38, 240 + disposalY - 32);
    c.label("DISPOSAL", 320 + disposalX, 240 + disposalY + 20, 0xFFFFFFFFu, 1);
    c.label("PARCELS LEFT", 320 + 195, 240 + counterY - 28, 0xFFFFFFFFu, 1);
    c.label("MISSES", 320 + 280, 240 + counterY - 28, 0xFFFFFFFFu, 1);
    add(room, "bg4a_100", c, 0, 0, 1000);

    for (int i = 0; i < 9; ++i) {
        Canvas bin = panel(binW, binH, 0xFF706050u, "", 1);
        bin.box(8, 6, binW - 16, 30, 0xFF302820u);
        add(room, format("ga4aBT_%2.2d", i + 1), bin, binX(i), binY(i), 111);
        picture(room, format("ga4aT_00%d", i + 1), binX(i), binY(i) + 22, 20, 20, 0xFF000000u);
    }
    // The labels: colour swatches, shape icons and class numbers.
    for (const Colour& k : colours) {
        Canvas label = panel(24, 26, 0xFFFFFFFFu, "", 1);
        label.box(3, 3, 18, 14, k.argb);
        label.label(k.word, 12, 21, 0xFF202020u, 1);
        add(room, std::string("ga4ast_") + k.label + "01", label, 0, 0);
    }
    for (const ShapeKind& s : shapes) {
        Canvas label = panel(24, 26, 0xFFFFFFFFu, "", 1);
        paste(label, shaped(s.shape, 16, 16, 0xFF404040u, "", 1), 4, 2);
        label.label(s.word, 12, 21, 0xFF202020u, 1);
        add(room, std::string("ga4ast_") + s.label + "01", label, 0, 0);
    }
    const char classLetters[3] = {'F', 'S', 'D'};
    for (int k = 0; k < 3; ++k) {
        add(room, std::string("ga4ast_") + classLetters[k] + "01", panel(24, 26, 0xFFFFFFFFu, classWords[k], 3), 0, 0);
    }
    // Every parcel: shape, class (U for outgoing, toxic and none) and colour.
    const char classLettersOfParcels[4] = {'A', 'B', 'C', 'U'};
    for (const ShapeKind& s : shapes) {
        for (int cls = 0; cls < 4; ++cls) {
            for (const Colour& k : colours) {
                const std::string name = std::string("ga4aP") + s.parcel + "_" + classLettersOfParcels[cls] + k.parcel + "00";
                add(room, name, parcelPicture(s, k, cls), 0, 0);
            }
        }
    }
    Canvas wrap = panel(54, 40, 0xFFE0F0FFu, "", 1);
    for (int y = 6; y < 40; y += 10) {
        for (int x = 6; x < 54; x += 10) {
            wrap.box(x, y, 6, 6, 0xFFB0D0F0u);
        }
    }
    wrap.label("POP", 27, 20, 0xFF2040A0u, 2);
    add(room, "ga4aBW_000", wrap, 0, 0);
    for (int n = 1; n <= 6; ++n) {
        Canvas sign = panel(40, 30, 0xFFF0E020u, "", 1);
        sign.box(0, 0, 40, 4, 0xFF202020u);
        sign.box(0, 26, 40, 4, 0xFF202020u);
        sign.label("TOXIC", 20, 15, 0xFF202020u, 1);
        add(room, format("ga4ask_00%d", n), sign, 0, 0);
    }
    add(room, "ga4asm_000", shaped(Shape::ring, 34, 30, 0xFF2040C0u, "SENT", 1), 0, 0);
    add(room, "ga4asm_001", panel(40, 30, 0xFFFFFFFFu, "PLAIN", 1), 0, 0);

    // The belt: stripes moving one 26-pixel cycle over its frames; the hatch and the rails.
    for (int f = 1; f <= 4; ++f) {
        Canvas belt(640, 36, 0xFF303030u);
        for (int x = (f - 1) * 26 / 4; x < 640; x += 26) {
            belt.box(x, 0, 4, 36, 0xFF505050u);
        }
        frame(room, "am4aCB_0", f, belt, 0, beltY);
    }
    add(room, "ly4ahb_100", panel(80, 120, 0xFF504030u, "IN", 2), -282, 150);
    add(room, "ly4agr_001", Canvas(640, 4, 0xFF606060u), 0, 203);
    add(room, "ly4agr_002", Canvas(640, 6, 0xFF808080u), 0, 237);

    // The tools: hot spots at rest, what shows while one is in hand, the cursors.
    picture(room, "ga4aOT_00", trayX, trayY, 140, 80, 0xFF000000u);
    picture(room, "ga4aSH_00", stampX, stampY, 76, 64, 0xFF000000u);
    picture(room, "ga4adh_00", disposalX, disposalY, 76, 64, 0xFF000000u);
    add(room, "ga4aWC_01", panel(76, 64, 0xFF403020u, "EMPTY", 1), stampX, stampY, 100);
    add(room, "ga4awc_02", panel(76, 64, 0xFF203020u, "EMPTY", 1), disposalX, disposalY, 100);
    add(room, "ga4aSC_00", shaped(Shape::square, 34, 40, 0xFF806040u, "STAMP", 1), 0, 0);
    for (int f = 1; f <= 5; ++f) {
        frame(room, "ga4adc_", f, shaped(Shape::star, 30 + f * 3, 30 + f * 3, f % 2 ? 0xFF40E040u : 0xFFE0F040u,
                                         "ZAP", 1),
              0, 0);
    }
    for (int f = 1; f <= 10; ++f) {
        Canvas clock = figure(70, 70, f == 10 ? 0xFFE03020u : 0xFFF0F0F0u, "");
        clock.box(5, 60, 60 * f / 10, 6, 0xFF2060C0u);
        clock.label(f == 10 ? "TIME" : std::to_string(10 - f), 35, 32, 0xFF202020u, 3);
        frame(room, "ga4aCK_0", f, clock, clockX, clockY, 110);
    }
    for (int n = 0; n <= 9; ++n) {
        if (n <= 5) {
            add(room, format("ga4aNT_L0%d", n), panel(26, 36, 0xFF202020u, std::to_string(n), 3), 182, counterY);
        }
        add(room, format("ga4aNT_R0%d", n), panel(26, 36, 0xFF202020u, std::to_string(n), 3), 208, counterY);
        add(room, format("ga4aNB_00%d", n), panel(30, 36, 0xFF602020u, std::to_string(n), 3), 280, counterY);
    }
    const char* badges[3] = {"OK", "CARE", "DANGER"};
    const std::uint32_t badgeColours[3] = {0xFF40A040u, 0xFFE0B020u, 0xFFE03020u};
    for (int f = 1; f <= 3; ++f) {
        frame(room, "ga4aCB_", f, panel(60, 20, badgeColours[f - 1], badges[f - 1], 1), 280, counterY + 32);
    }
    // Explosion and accident.
    for (int f = 1; f <= 6; ++f) {
        frame(room, "ga4acx_0", f, shaped(Shape::round, 120 + f * 40, 90 + f * 25, 0xFF909090u, "", 1), 150, 150);
        frame(room, "ga4aex_0", f, shaped(Shape::star, 80 + f * 30, 80 + f * 30, f % 2 ? 0xFFFF8020u : 0xFFFFE040u,
                                          f == 2 ? "BOOM" : "", 3),
              220, 170);
    }
    for (int f = 1; f <= 16; ++f) {
        Canvas spill = shaped(Shape::star, 60 + f * 5, 60 + f * 5, f % 2 ? 0xFF60E040u : 0xFFC0F040u,
                              f < 8 ? "OOPS" : "TOXIC", 2);
        frame(room, "ca4acd_0", f, spill, 0, 150);
    }
}

void mailSounds()
{
    for (const char* name : {"fx4aRE_001", "fx4ady_001", "fx4aps_001", "fx4apr_001", "fx4apr_002", "fx4ast_001",
                             "fx4atk_002", "fx4abw_001", "fx4apd_001", "fx4apf_001", "fx4atk_001"}) {
        effect(name);
    }
    tone("fx4acb_001", 90, 1000);
    lines("vo4ams_%3.3d", 1, 3);
    for (const char* name : {"vo4aMH_001", "vo4aMH_002", "vo4amw_001", "vo4amw_002", "vo4amh_006", "vo4aMD_001",
                             "vo4amd_002", "vo4amh_005", "vo4amh_003", "vo4amh_004", "vo4ame_001", "vo4aMA_001"}) {
        line(name);
    }
    lines("vo4amc_%3.3d", 1, 11);
}

std::string levelFile()
{
    static const char* const colourKeys[7] = {"beige", "red", "green", "purple", "pink", "yellow", "blue"};
    static const char* const shapeKeys[6] = {"round", "triangle", "square", "cylinder", "rhomboid", "envelope"};
    // The first colours and shapes are those most easily told apart.
    static const int colourOrder[7] = {1, 6, 5, 2, 3, 4, 0};
    static const int shapeOrder[6] = {2, 0, 1, 5, 4, 3};
    std::string text = "[Speed]\nbasespeed=40\nspeedinc=3\ndistance=130\nduration=150\n\n[levels]\n";
    for (int l = 1; l <= 30; ++l) {
        const int colourCount = std::min(7, 1 + l / 3);
        const int shapeCount = std::min(6, 1 + (l - 1) / 4);
        const int classCount = std::min(3, 1 + (l - 1) / 8);
        char chances[160];
        std::snprintf(chances, sizeof chances, "\toutgoingChance=%.2f\n\ttoxicChance=%.2f\n\tbubbleWrapChance=%.2f\n",
                      l >= 4 ? 0.10 + l * 0.004 : 0.0, l >= 8 ? 0.06 + l * 0.003 : 0.0, l >= 6 ? 0.06 : 0.0);
        text += "level" + std::to_string(l) + "\n\tspeed=" + std::to_string(1 + (l - 1) / 2) + "\n" + chances +
                "\thitsNum=" + std::to_string(5 + (l - 1) * 2 / 3) + "\n\tmissNum=" + std::to_string(std::max(4, 8 - l / 6)) +
                "\n";
        for (int k = 0; k < 7; ++k) {
            const bool on = std::find(colourOrder, colourOrder + colourCount, k) != colourOrder + colourCount;
            text += std::string("\t") + colourKeys[k] + "=" + (on ? "1" : "0") + "\n";
        }
        for (int k = 0; k < 6; ++k) {
            const bool on = std::find(shapeOrder, shapeOrder + shapeCount, k) != shapeOrder + shapeCount;
            text += std::string("\t") + shapeKeys[k] + "=" + (on ? "1" : "0") + "\n";
        }
        for (int k = 0; k < 3; ++k) {
            text += "\tclass" + std::to_string(k + 1) + "=" + (k < classCount ? "1" : "0") + "\n";
        }
    }
    return text;
}

} // namespace

void mailRoomDemo()
{
    roomPictures();
    mailSounds();
    textFile("mailroomdata.dat", levelFile());
}

} // namespace Demo
