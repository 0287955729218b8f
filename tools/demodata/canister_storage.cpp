// The canister storage's demo data: the rack, eighteen canister kinds told
// apart by colour and symbol, the queue, Skarle, the score digits, the sounds
// and thirty levels.
//
// Layout (stage coordinates, centre origin): cells of 30 × 32 with the
// bottom-left cell at (-65, 200), so the top-middle cell (0, 3) lies at
// (25, -184); the queue anchor at (170, -219) lies right of it, and the slide
// from there ends on that cell. Skarle's frames walk left from x 300 to 160.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Demo {
namespace {

const std::string archive = "CanisterStorage";

constexpr int cellW = 30, cellH = 32;
constexpr int cornerX = -65, cornerY = 200;
constexpr int anchorX = 170, anchorY = -219;
constexpr int canisterDepth = 90;

// Colours 1..4 (blue, green, orange, purple) and gold.
std::uint32_t kindColour(int colour)
{
    switch (colour) {
    case 1: return 0xFF3070E0u;
    case 2: return 0xFF30B040u;
    case 3: return 0xFFF08020u;
    case 4: return 0xFFA040C0u;
    default: return 0xFFFFD030u;
    }
}

// The symbol drawn on a canister: 1 a ring, 2 a triangle, 3 a plus, 4 (trash)
// a cross, 5 (gold) a diamond, 6 (colour cycling) stripes.
void drawSymbol(Canvas& c, int symbol, std::uint32_t ink)
{
    const int cx = c.width / 2, cy = c.height / 2;
    for (int y = -8; y <= 8; ++y) {
        for (int x = -8; x <= 8; ++x) {
            const int d2 = x * x + y * y;
            bool on = false;
            switch (symbol) {
            case 1: on = d2 <= 56 && d2 >= 25; break;
            case 2: on = y >= -7 && y <= 6 && std::abs(x) * 2 <= y + 7; break;
            case 3: on = (std::abs(x) <= 2 && std::abs(y) <= 7) || (std::abs(y) <= 2 && std::abs(x) <= 7); break;
            case 4: on = std::abs(std::abs(x) - std::abs(y)) <= 1 && std::abs(x) <= 7; break;
            case 5: on = std::abs(x) + std::abs(y) <= 7; break;
            default: on = (y + 8) % 4 < 2 && std::abs(x) <= 7; break;
            }
            if (on) {
                c.set(cx + x, cy + y, ink);
            }
        }
    }
}

// A canister: a rounded drum of its colour with a lid and the symbol.
Canvas canisterArt(std::uint32_t colour, int symbol, int shine)
{
    Canvas c(cellW, cellH, clear);
    c.box(3, 4, cellW - 6, cellH - 6, colour);
    c.box(4, 2, cellW - 8, 3, darker(colour));
    c.box(3, cellH - 4, cellW - 6, 2, darker(colour));
    c.box(5 + shine * 3, 7, 2, cellH - 14, lighter(colour));
    if (symbol == 4) {
        // Trash: grey bands across the drum.
        c.box(3, 9, cellW - 6, 2, 0xFF606060u);
        c.box(3, cellH - 10, cellW - 6, 2, 0xFF606060u);
    }
    drawSymbol(c, symbol, symbol == 5 ? 0xFF806000u : textColour(colour));
    return c;
}

void framesOf(const std::string& name, int frames, std::uint32_t colour, int symbol, bool cycling)
{
    // The cycling canister's frames 0..3 show colours 3, 4, 2 and 1.
    static const int cyclingColours[4] = {3, 4, 2, 1};
    for (int f = 0; f < frames; ++f) {
        const std::uint32_t shown = cycling ? kindColour(cyclingColours[f]) : colour;
        add(archive, name + format("%02d", f + 1), canisterArt(shown, symbol, f), cornerX, cornerY, canisterDepth);
    }
}

void canisters()
{
    struct Kind {
        const char* picture;
        const char* queue;
        const char* slide;
        int colour;
        int symbol;
    };
    static const Kind kinds[] = {
        {"ga4kcb_1", "fx4kcs_0b1", "fx4kcf_0b1", 1, 1}, {"ga4kcb_2", "fx4kcs_0b2", "fx4kcf_0b2", 1, 2},
        {"ga4kcb_3", "fx4kcs_0b3", "fx4kcf_0b3", 1, 3}, {"ga4kcg_1", "fx4kcs_0g1", "fx4kcf_0g1", 2, 1},
        {"ga4kcg_2", "fx4kcs_0g2", "fx4kcf_0g2", 2, 2}, {"ga4kcg_3", "fx4kcs_0g3", "fx4kcf_0g3", 2, 3},
        {"ga4kcp_1", "fx4kcs_0p1", "fx4kcf_0p1", 4, 1}, {"ga4kcp_2", "fx4kcs_0p2", "fx4kcf_0p2", 4, 2},
        {"ga4kcp_3", "fx4kcs_0p3", "fx4kcf_0p3", 4, 3}, {"ga4kcr_1", "fx4kcs_0r1", "fx4kcf_0r1", 3, 1},
        {"ga4kcr_2", "fx4kcs_0r2", "fx4kcf_0r2", 3, 2}, {"ga4kcr_3", "fx4kcs_0r3", "fx4kcf_0r3", 3, 3},
        {"ga4kcd_0", "fx4kcs_0d0", "fx4kcf_0d0", 5, 5}, {"ga4kcb_4", "fx4kcs_0b4", "fx4kcf_0b4", 1, 4},
        {"ga4kcg_4", "fx4kcs_0g4", "fx4kcf_0g4", 2, 4}, {"ga4kcp_4", "fx4kcs_0p4", "fx4kcf_0p4", 4, 4},
        {"ga4kcr_4", "fx4kcs_0r4", "fx4kcf_0r4", 3, 4}, {"ga4kcm_1", "fx4kcs_0m", "fx4kcf_0m", 0, 6},
    };
    for (const Kind& k : kinds) {
        const bool cycling = k.symbol == 6;
        const std::uint32_t colour = kindColour(k.colour);
        framesOf(k.picture, cycling ? 4 : 1, colour, k.symbol, cycling);
        framesOf(k.queue, cycling ? 4 : 2, colour, k.symbol, cycling);
        framesOf(k.slide, cycling ? 4 : 1, colour, k.symbol, cycling);
    }
    // The empty cell: its place is the bottom-left cell of the rack.
    Canvas empty(cellW, cellH, clear);
    empty.frame(1, 0xFF404850u);
    add(archive, "ly4kct_001", empty, cornerX, cornerY, canisterDepth + 10);
}

void rackBackground()
{
    Canvas c(640, 480, 0xFF3A4450u);
    c.box(0, 440, 640, 40, 0xFF2A323Au);
    // The rack behind the cells, with its shelves.
    const int left = 320 + cornerX - cellW / 2, top = 240 + cornerY - 12 * cellH - cellH / 2;
    c.box(left - 6, top - 6, 7 * cellW + 12, 13 * cellH + 12, 0xFF202830u);
    c.box(left, top, 7 * cellW, 13 * cellH, 0xFF4E5A66u);
    for (int r = 1; r <= 13; ++r) {
        c.box(left, top + r * cellH - 2, 7 * cellW, 2, 0xFF303840u);
    }
    // The middle row: a canister there brings the half-full warning.
    c.box(left - 6, top + 6 * cellH + cellH / 2 - 1, 4, 3, 0xFFE0C040u);
    c.label("SCORE", 320 + 225, 240 - 90, 0xFFFFFFFFu, 2);
    c.label("NEEDED", 320 + 225, 240 - 20, 0xFFFFFFFFu, 2);
    c.label("CANISTER STORAGE", 120, 18, 0xFFFFFFFFu, 2);
    c.label("ARROWS STEER  SPACE DROPS", 120, 60, 0xFFC0C8D0u, 1);
    add(archive, "bg4k_100", c, 0, 0, 1000);
}

void scoreAndPlayer()
{
    for (int k = 1; k <= 6; ++k) {
        const int x = 175 + (k - 1) * 20;
        picture(archive, format("ly4kst_0%2.2d", k), x, -60, 18, 26, 0xFF101010u, 0, "S");
        picture(archive, format("ly4ksp_0%2.2d", k), x, 10, 18, 26, 0xFF101010u, 0, "P");
    }
    for (int d = 0; d <= 9; ++d) {
        Canvas digit(18, 26, 0xFF101418u);
        digit.frame(1, 0xFF506070u);
        digit.label(std::to_string(d), 9, 13, 0xFF60F080u, 3);
        add(archive, format("ga4kn_0%2.2d", d), digit, 0, 0, -10);
    }
    add(archive, "ly4kch_100", panel(110, 100, 0xFF6A5030u, "", 1), 225, 120, 20);
    for (int i = 0; i < 6; ++i) {
        add(archive, format("ly4kch_0%2.2d", i + 1), figure(90, 80, characterColours[i], characters[i]), 225, 120, 10);
    }
}

void shelfAndSkarle()
{
    add(archive, "ly4krt_001", panel(cellW, cellH, 0xFF000000u, "", 1), anchorX, anchorY, 40);
    add(archive, "ly4kw_001", panel(170, 6, 0xFF8A6A40u, "", 1), 240, anchorY + cellH / 2 + 3, 25);
    // Skarle walks in from the right and knocks the front canister off.
    for (int f = 0; f < 8; ++f) {
        Canvas skarle = figure(40, 56, 0xFF904040u, "SK");
        skarle.box(f % 2 == 0 ? 8 : 24, 50, 8, 6, 0xFF402020u);
        add(archive, format("ca4kr_1%02d", f + 1), skarle, 300 - f * 20, anchorY + 4, 20);
    }
    for (int f = 0; f < 6; ++f) {
        Canvas burst = figure(20 + f * 6, 20 + f * 6, f % 2 == 0 ? 0xFFFFE040u : 0xFFFF6020u, f < 3 ? "" : "BOOM");
        add(archive, format("ga4k4exr_0%02d", f + 1), burst, 0, 0, -50);
    }
}

void canisterSounds()
{
    for (const char* name : {"fx4kCF_001", "fx4kCS_001", "fx4kCX_001", "fx4kCX_401", "fx4kCB_001", "fx4kCB_002"}) {
        effect(name);
    }
    for (const char* name : {"vo4kRI_001", "vo4kRA_004", "vo4kRI_002", "vo4kRH_001", "vo4kRH_002", "vo4kRH_003",
                             "vo4kAH_004", "vo4kRW_001"}) {
        voice(name);
    }
    voices("vo4kRC_0%2.2d", 1, 10);
    voices("vo4kRL_0%2.2d", 1, 3);
}

// Thirty levels: faster, fuller and with more special canisters as they go.
// Level 1 starts with a line of four ready (14 points for 10 needed), so the
// first landing wins it. The rows hold no line and no two trash canisters
// side by side in any level's set.
std::string levels()
{
    std::string text;
    for (int n = 1; n <= 30; ++n) {
        const int rows = 1 + (n - 1) * 5 / 29;
        int trashRows = 0;
        if (n == 1) {
            trashRows = 1;
        } else if (n >= 22 && rows >= 3) {
            trashRows = 2;
        } else if (n >= 13 && rows >= 2) {
            trashRows = 1;
        }
        const int visible = n <= 10 ? 5 : n <= 20 ? 4 : 3;
        char topic[512];
        std::snprintf(topic, sizeof topic,
                      "[Level%d]\nSpeed=%d\nRowsOnScreen=%d\nTrashInRows=%d\nVisibleCanisters=%d\nGoldCanisters=%d\n"
                      "PointsForBonusGold=%d\nRandomTrash=%d\nRequiredPoints=%d\nColorCycling=%d\n\n",
                      n, 3 + (n - 1) * 9 / 29, rows, trashRows, visible, n < 6 ? 0 : n < 16 ? 1 : 2, 50,
                      n < 8 ? 0 : 1 + (n - 8) / 6, 10 + (n - 1) * 6, n < 11 ? 0 : n < 21 ? 1 : 2);
        text += topic;
    }
    text += "[SpecifiedRows]\n"
            "1=by gp pr gy py op by\n"
            "2=gr oy gp py gr pp or\n"
            "3=py bp or pr gy br or\n"
            "4=pr gy op gr oy or gy\n"
            "5=op op pr by bp oy pr\n"
            "6=py op or gp gp pr br\n"
            "1t=br br br br gy pp oy\n"
            "3t=py or ox pr or by by\n"
            "4t=br py gy bx op gr bx\n"
            "5t=oy by bx oy gp pp oy\n"
            "6t=pp ox bp gy gp pr gx\n"
            "\n";
    return text;
}

} // namespace

void canisterStorageDemo()
{
    rackBackground();
    canisters();
    scoreAndPlayer();
    shelfAndSkarle();
    canisterSounds();
    textFile("CanisterStorageData.dat", levels());
}

} // namespace Demo
