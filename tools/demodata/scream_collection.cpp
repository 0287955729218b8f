// The scream collection's demo data: eight pipes whose paths run straight down
// from the ceiling tank, the three trays with their tubes, meters and caps,
// the four canister kinds in their own colours and shapes, the counts and the
// wastage gauge; and thirty levels: two tubes, then a trash tube, then four.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <string>

namespace Demo {
namespace {

// The bank that every picture in this file is added to. The sounds and the level text are written
// without it.
const std::string room = "ScreamCollection";

// Centre of pipe n in stage coordinates, counted from 1: pipe 1 lies at -245, pipe 5 at 35 and
// pipe 8 at 245, so the row is symmetrical about the stage centre. Loops that count from 0 must
// pass i + 1.
int pipeX(int n) { return -245 + (n - 1) * 70; }
constexpr int pathTop = -200, pathBottom = -40;
constexpr int mouthY = -34;
// Both are centres. A glass 54 high at 128 reaches down to 155, and a tray 40 high at 165 begins
// at 145, so the glasses stand 10 pixels into the tray.
constexpr int trayY = 165, glassY = 128;
constexpr int glassW = 36, glassH = 54;
constexpr int countX = 287, countY = 30;
constexpr int gaugeX = -287, gaugeY = 30;

// The kinds: burps, laughs, sneezes, screams.
struct Kind {
    const char* canister;
    // A stem, like puddle below: canisters() hands both to frame() with frame numbers 1 and 2,
    // whereas canister and splash are complete picture names.
    const char* falling;
    const char* splash;
    const char* puddle;
    const char* label;
    std::uint32_t colour;
    Shape shape;
};
// The order is relied on elsewhere: trays() and panels() pick colours by index (1 for laughs, 3
// for screams), and the sound prefixes in screamSounds() run in the same order.
const Kind kinds[4] = {
    {"ga4hb_001", "ly4hbb_n", "ga4hbs_na1", "ly4hbs_bn", "BURP", 0xFF50B030u, Shape::hexagon},
    {"ga4hl_001", "ly4heb_n", "ga4hes_na1", "ly4hes_bn", "LAUGH", 0xFFF0D020u, Shape::star},
    {"ga4hn_001", "ly4hgb_n", "ga4hgs_na1", "ly4hgs_bn", "SNEEZE", 0xFF40A0E0u, Shape::diamond},
    {"ga4hs_001", "ly4hrb_n", "ga4hrs_na1", "ly4hrs_bn", "SCREAM", 0xFFE03030u, Shape::triangle},
};
constexpr std::uint32_t trashColour = 0xFF708060u;

// Glass x relative to the stage centre, as each tray holds them.
struct Glass {
    const char* name;
    int x;
};
// The first two belong to the two-glass tray. The b glasses are not numbered from left to right:
// b01 stands at -25 and b02 at -75.
const Glass glasses[6] = {{"ly4htg_001", -25}, {"ly4htg_002", 25}, {"ly4htg_b01", -25},
                          {"ly4htg_b02", -75}, {"ly4htg_b03", 25}, {"ly4htg_b04", 75}};

// A meter: the glass filling to the frame's level in its kind's colour.
Canvas meterFrame(int frame, std::uint32_t colour)
{
    Canvas c = outline(glassW, glassH, 0xFFE8F0F8u, 2);
    // Inside the 2 pixel rim 50 pixels remain, so each level adds 5. Level 3 gives a fill of 15,
    // drawn from y 37 down to 52; level 0 is empty and level 10 full.
    const int fill = (glassH - 4) * frame / 10;
    c.box(2, glassH - 2 - fill, glassW - 4, fill, colour);
    return c;
}

void pipes()
{
    for (int n = 1; n <= 8; ++n) {
        const std::uint32_t colour = n == 5 ? trashColour : 0xFF8090A0u;
        // The pipe spans -220 to -40: it starts 20 pixels above the path, which tucks its top
        // behind the tank's lower edge at -206, and ends where the path ends.
        picture(room, format("bg4hu%d_001", n), pipeX(n), (pathTop - 20 + pathBottom) / 2, 34,
                pathBottom - pathTop + 20, colour, 0, n == 5 ? "T" : std::to_string(n));
        add(room, format("ly4ht%d_100", n), panel(46, 16, darker(colour), "", 1), pipeX(n), mouthY);
        // The path: a line one pixel wide from the start's top edge down to the pipe's end.
        Canvas path(1, pathBottom - pathTop + 1, 0xFF000000u);
        add(room, format("bg4hp%d_001", n), path, pipeX(n), pathTop + path.height / 2);
        Canvas start(9, 9, 0xFF000000u);
        // Pictures are placed by their centre, so half the height is added to bring the top edge
        // to pathTop, level with the top of the path.
        add(room, format("bg4hs%d_001", n), start, pipeX(n), pathTop + start.height / 2);
    }
    const char* covers[8] = {"ly4hP_001", "ly4hP_002", "ly4hP_003", "ly4hP_004",
                             "ly4hPT_000", "ly4hP_005", "ly4hP_006", "ly4hP_007"};
    // Covers by pipe number; pipe 5's is the trash pipe's.
    for (int i = 0; i < 8; ++i) {
        // The trash cover shifts the numbering: from pipe 6 on, the cover's number is one less
        // than the pipe's. At 50 by 22 a cover hides the 46 by 16 mouth plate added at the same
        // spot.
        add(room, covers[i], panel(50, 22, 0xFF505050u, "SHUT", 1), pipeX(i + 1), mouthY);
    }
}

void trays()
{
    const struct {
        const char* name;
        int x, w;
        std::vector<std::pair<int, std::string>> labels;
    } trayPictures[] = {
        {"ly4hct_001", 0, 130, {{-25, "LAUGH"}, {25, "SCREAM"}}},
        {"ly4hct_002", -25, 180, {{-75, "TRASH"}, {-25, "LAUGH"}, {25, "SCREAM"}}},
        {"ly4hct_003", 0, 230, {{-75, "BURP"}, {-25, "LAUGH"}, {25, "SNEEZE"}, {75, "SCREAM"}}},
    };
    for (const auto& t : trayPictures) {
        Canvas tray = panel(t.w, 40, 0xFF8A6A40u, "", 1);
        for (const auto& [x, text] : t.labels) {
            // Label positions are stage coordinates like the glasses', so they are converted to
            // the tray's own pixels. On the second tray, centred at -25 and 180 wide, TRASH at -75
            // lands at -75 + 25 + 90 = 40.
            tray.label(text, x - t.x + t.w / 2, 30, 0xFFFFFFFFu, 1);
        }
        add(room, t.name, tray, t.x, trayY, -20);
    }
    for (const Glass& g : glasses) {
        add(room, g.name, outline(glassW, glassH, 0xFFE8F0F8u, 2), g.x, glassY, -25);
    }
    // Meters and caps, each at its glass.
    const struct {
        const char* meter;
        int x;
        std::uint32_t colour;
    } meters[] = {{"ly4hmt_a", -25, kinds[1].colour}, {"ly4hmt_b", -75, trashColour},
                  {"ly4hmt_c", 25, kinds[3].colour},  {"ly4hmt_d", -75, kinds[0].colour},
                  {"ly4hmt_e", 25, kinds[2].colour},  {"ly4hmt_f", 75, kinds[3].colour}};
    for (const auto& m : meters) {
        for (int f = 1; f <= 11; ++f) {
            // Frame numbers start at 1 but levels at 0, hence f - 1 and eleven frames. Two meters
            // can share a position because the trays put different kinds there: -75 is trash on
            // one and burps on another.
            frame(room, m.meter, f, meterFrame(f - 1, m.colour), m.x, glassY, -30);
        }
    }
    const struct {
        const char* cap;
        int x;
        std::uint32_t colour;
    } caps[] = {{"ly4hcp_y01", -25, kinds[1].colour}, {"ly4hcp_r01", 25, kinds[3].colour},
                {"ly4hcp_g01", -75, trashColour},     {"ly4hcp_p01", -75, kinds[0].colour},
                {"ly4hcp_e01", 25, kinds[2].colour},  {"ly4hcp_r02", 75, kinds[3].colour}};
    for (const auto& c : caps) {
        // A cap is a full meter with a lid painted over its top 10 pixels. It has the meter's size
        // and place and a lower depth, -35 against -30, so it covers the meter completely.
        Canvas capped = meterFrame(10, c.colour);
        capped.box(0, 0, glassW, 10, darker(c.colour));
        capped.label("CAP", glassW / 2, 5, 0xFFFFFFFFu, 1);
        add(room, c.cap, capped, c.x, glassY, -35);
    }
}

void canisters()
{
    for (const Kind& k : kinds) {
        add(room, k.canister, shaped(k.shape, 30, 30, k.colour, "", 1), 0, 0);
        for (int f = 1; f <= 2; ++f) {
            frame(room, k.falling, f, shaped(k.shape, 30 + f * 2, 30, f == 1 ? k.colour : lighter(k.colour), "", 1),
                  0, 0);
            frame(room, k.puddle, f, shaped(Shape::round, 50 + f * 10, 14, darker(k.colour), "", 1), 0, 0);
        }
        add(room, k.splash, shaped(Shape::star, 44, 30, lighter(k.colour), "", 1), 0, 0);
    }
    for (int f = 1; f <= 6; ++f) {
        // The burst grows from 54 to 124 pixels while its colour alternates between orange and
        // yellow.
        frame(room, "ga4hex_0", f, shaped(Shape::star, 40 + f * 14, 40 + f * 14, f % 2 ? 0xFFFF8020u : 0xFFFFE040u,
                                          f == 3 ? "BANG" : "", 2),
              0, glassY - 10, -40);
    }
}

void panels()
{
    Canvas tank(640, 34, 0xFF506070u);
    tank.label("SCREAM COLLECTION", 320, 17, 0xFFFFFFFFu, 2);
    add(room, "ly4hcb_001", tank, 0, -223, 900);
    Canvas c(640, 480, 0xFF3A4858u);
    c.box(0, 240 + 190, 640, 50, 0xFF2A3038u);
    c.label("FLOOR", 320, 240 + 210, 0xFF808890u, 1);
    add(room, "bg4h_100", c, 0, 0, 1000);
    // The counts: how many full tubes of laughs (yellow) and screams (red) are still wanted.
    const struct {
        const char* name;
        const char* label;
        std::uint32_t colour;
        int y;
    } counts[] = {{"ly4hcn_y", "LAUGHS", kinds[1].colour, countY}, {"ly4hcn_r", "SCREAMS", kinds[3].colour, countY + 70}};
    for (const auto& k : counts) {
        // Frames 1 to 10 show the number still wanted; the picture ending in 00, added after the
        // loop, takes the place of zero and reads DONE.
        for (int f = 1; f <= 10; ++f) {
            Canvas count = panel(62, 60, k.colour, "", 1);
            count.label(k.label, 31, 10, 0xFF202020u, 1);
            count.label(std::to_string(f), 31, 36, 0xFF202020u, 3);
            frame(room, k.name, f, count, countX, k.y);
        }
        Canvas done = panel(62, 60, lighter(k.colour), "", 1);
        done.label(k.label, 31, 10, 0xFF202020u, 1);
        done.label("DONE", 31, 36, 0xFF202020u, 2);
        add(room, std::string(k.name) + "00", done, countX, k.y);
    }
    for (int f = 1; f <= 10; ++f) {
        Canvas gauge = panel(62, 130, 0xFF303030u, "", 1);
        gauge.label("WASTE", 31, 10, 0xFFFFFFFFu, 1);
        // Multiplying before dividing keeps the integer steps even: frame 1 gives 0, frame 5 gives
        // 48 and frame 10 the full 110. The bar grows upwards from y 124, turning yellow at frame
        // 5 and red at frame 8.
        const int fill = 110 * (f - 1) / 9;
        gauge.box(8, 124 - fill, 46, fill, f >= 8 ? 0xFFE03020u : f >= 5 ? 0xFFE0B020u : 0xFF60C060u);
        frame(room, "ly4har_0", f, gauge, gaugeX, gaugeY + 35);
    }
    for (int f = 1; f <= 8; ++f) {
        Canvas flood(640, 60 * f, 0xC0405890u);
        flood.label("FLOOD", 320, 30, 0xFFFFFFFFu, 3);
        // Each frame is 60 pixels taller and its centre 30 higher, so the lower edge stays at the
        // stage's bottom, 240. Frame 8 covers the whole stage.
        frame(room, "fx4hcd_0", f, flood, 0, 240 - 30 * f);
    }
    // Windows over the fall: none, or a wall with one or two openings to see through.
    add(room, "ly4hnw_001", Canvas(2, 2, clear), 0, 0);
    // The wall spans the pipes' fall, between the gauge and the counts.
    for (int w = 1; w <= 2; ++w) {
        // At 496 wide the wall ends at 248 on either side, 8 pixels short of the gauge and the
        // counts.
        Canvas wall(496, 70, 0xFF505860u);
        for (int k = 0; k < w; ++k) {
            // Painting with clear cuts the opening. One window is centred at 158 to 338; two lie
            // at 48 to 228 and 268 to 448, leaving equal margins of 48.
            wall.box(w == 1 ? 158 : 48 + k * 220, 8, 180, 54, clear);
        }
        wall.label(w == 1 ? "ONE WINDOW" : "TWO WINDOWS", 248, 4, 0xFFFFFFFFu, 1);
        add(room, format("ly4h%dw_001", w), wall, 0, 30);
    }
}

void screamSounds()
{
    for (const char* name : {"fx4hso_001", "fx4hso_002", "fx4hca_001", "fx4hca_002", "fx4hca_003", "fx4hca_004",
                             "fx4hca_005", "fx4hca_006", "fx4hwa_001"}) {
        effect(name);
    }
    const char* prefixes[4] = {"fx4hbu", "fx4hla", "fx4hsn", "fx4hsc"};
    for (int k = 0; k < 4; ++k) {
        for (int n = 1; n <= 5; ++n) {
            // Each kind has its own range, 220 to 300 for burps up to 670 to 750 for screams, so
            // no two of the twenty tones are alike.
            tone(std::string(prefixes[k]) + format("_%3.3d", n), 200 + k * 150 + n * 20, 500);
        }
    }
    for (const char* name : {"vo4hME_001", "vo4hML_001", "vo4hMD_001", "vo4hMD_002", "vo4hMF_001", "vo4hMW_001",
                             "vo4hMW_002", "vo4hMO_001", "vo4hMO_002", "vo4hMO_003", "vo4hMH_001", "vo4hMH_002",
                             "vo4hMB_001", "vo4hMS_001", "vo4hMS_002", "vo4hMS_003", "vo4cRW_001"}) {
        line(name);
    }
    lines("vo4hMC_0%2.2d", 1, 5);
}

std::string levelFile()
{
    std::string text;
    for (int l = 1; l <= 30; ++l) {
        const bool trash = l >= 11 && l <= 20;
        const bool four = l >= 21;
        const int fill = l <= 4 ? 5 : l <= 24 ? 2 : 1;
        // Integer division adds one tube every three levels, and each group of ten starts lower
        // than the last one ended: 1 to 4, then 2 to 5, then 3 to 6.
        int tubes = l <= 10 ? 1 + (l - 1) / 3 : trash ? 2 + (l - 11) / 3 : 3 + (l - 21) / 3;
        tubes = std::min(tubes, 7);
        // With four kinds the target is 1 up to level 25 and 2 after it. The earlier groups each
        // run 1 for four levels, 2 for four and 3 for the last two.
        const int target = four ? 1 + (l - 21) / 5 : 1 + ((l - 1) % 10) / 4;
        // Level 14, for example, gets speed 3, 2660 between canisters, wastage 5, three tubes, one
        // window, fill 2 and trash ratio 5. TrashRatio is written on levels without trash too.
        text += "[Level" + std::to_string(l) + "]\nspeed=" + std::to_string(2 + l / 8) +
                "\nTimeBetweenCanisters=" + std::to_string(3500 - l * 60) +
                "\nWastage=" + std::to_string(std::max(3, 6 - l / 10)) + "\nTrash=" + (trash ? "1" : "0") +
                "\nTubes=" + std::to_string(tubes) + "\nTubeWindows=" + std::to_string(l < 6 ? 0 : l < 18 ? 1 : 2) +
                "\nFillIncrement=" + std::to_string(fill) + "\nTrashRatio=" + std::to_string(std::max(3, 8 - l / 4)) +
                "\n";
        // Four tubes count burps with the laughs and laughs with the screams: all four alike.
        text += "Burps=" + std::to_string(four ? target : 0) + "\nLaughs=" + std::to_string(target) +
                "\nSneezes=" + std::to_string(four ? target : 0) + "\nScreams=" + std::to_string(target) + "\n\n";
    }
    return text;
}

} // namespace

// The helpers take nothing from one another and share only the layout constants and the kinds
// table, so a position changed there moves everything that is drawn from it.
void screamCollectionDemo()
{
    panels();
    pipes();
    trays();
    canisters();
    screamSounds();
    textFile("ScreamCollectionData.dat", levelFile());
}

} // namespace Demo
