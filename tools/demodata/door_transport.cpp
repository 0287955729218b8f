// The door transport's demo data: a wall of 24 monitors whose cells take the
// flag cards, the doors of one and of two rows with their highlights and
// answer lights, the 37 countries' flags in their own colours and patterns
// with a short name, a voice per country and greeting; and thirty levels from
// two doors named by their country to twelve doors thanking in their language.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Demo {
namespace {

// The archive that every picture of this activity goes into.
const std::string room = "DoorTransport";

// The wall: monitors in six columns and four rows, each of 2 × 2 cells.
constexpr int cellW = 42, cellH = 30;
// A monitor takes 86 × 61 px with its border, so the wall spans x -258 to 258, centred on the
// stage, and y -208 to 36. The clock, the lamps and the DONE button stand in the margins beside
// it.
constexpr int wallX0 = -258, wallY0 = -208;
// The centre of the monitor's top-left cell, not of the monitor itself. m counts from 0, row by
// row: monitor 0 lies at x -258 + 21 = -237, and monitor 7, second in the second row, at -151.
int monitorX(int m) { return wallX0 + (m % 6) * (2 * cellW + 2) + cellW / 2; }
int monitorY(int m) { return wallY0 + (m / 6) * (2 * cellH + 1) + cellH / 2; }

// The answer lights reach 20 px above a door's top, here to y 38, which just clears the wall's
// lower edge at 36.
constexpr int oneRowY = 58;                 // the top of the single row's doors
// Small doors in the first row end at 58 + 56 = 114 and this row's lights begin at 122, so the
// rows do not touch.
constexpr int secondRowY = 142;           // the top of the second row's doors
constexpr int doorW = 60, doorH = 100;
constexpr int smallDoorW = 46, smallDoorH = 56;
constexpr int doneX = 290, doneY = -30;
constexpr int lightX = 290, lightY = -150;
constexpr int clockX = -290, clockY = -120;

// The countries in the table's order, their cell on the wall and their flag.
enum Pattern { h2, h3, v2, v3, nordic, disc, canton, stripes, saltire };
// monitor and cell serve here only to find the countries that share a place on the wall. The
// pattern decides which area each of a, b and c fills.
struct Country {
    const char* name;
    const char* code;
    int monitor, cell;
    Pattern pattern;
    std::uint32_t a, b, c;
};
constexpr std::uint32_t red = 0xFFD02020u, white = 0xFFF8F8F8u, blue = 0xFF2040A0u, green = 0xFF209040u,
                        yellow = 0xFFF0D020u, black = 0xFF202020u, orange = 0xFFF08020u, sky = 0xFF40A0E0u;
// A country's index sets the numbers of its records: entry 0 has flags and voices 101, so moving
// an entry renumbers them. The loops over the table use a literal 37 and must change with it. The
// names are listed in the level file with spaces between them, so a name cannot contain one.
const Country countries[37] = {
    {"Australia", "AUS", 16, 3, canton, blue, red, white},
    {"Austria", "AUT", 9, 2, h3, red, white, red},
    {"Armenia", "ARM", 8, 1, h3, red, blue, orange},
    {"Canada", "CAN", 7, 0, v3, red, white, red},
    {"China", "CHN", 10, 3, canton, red, yellow, red},
    {"Croatia", "CRO", 9, 2, h3, red, white, blue},
    {"Finland", "FIN", 9, 0, nordic, white, blue, blue},
    {"France", "FRA", 8, 3, v3, blue, white, red},
    {"Germany", "GER", 9, 2, h3, black, red, yellow},
    {"CzechRepublic", "CZE", 9, 2, h2, white, red, blue},
    {"Hungary", "HUN", 9, 2, h3, red, white, green},
    {"Iceland", "ISL", 8, 0, nordic, blue, white, red},
    {"Netherlands", "NED", 8, 1, h3, 0xFFB02030u, white, 0xFF203070u},
    {"Ireland", "IRL", 8, 1, v3, green, white, orange},
    {"Israel", "ISR", 15, 0, h3, blue, white, blue},
    {"Italy", "ITA", 9, 2, v3, green, white, red},
    {"Jamaica", "JAM", 13, 1, saltire, green, yellow, black},
    {"Japan", "JPN", 11, 2, disc, white, red, red},
    {"Mexico", "MEX", 13, 0, v3, 0xFF006040u, white, 0xFFC01020u},
    {"NewZealand", "NZL", 23, 1, canton, blue, red, red},
    {"Norway", "NOR", 9, 0, nordic, red, white, blue},
    {"Poland", "POL", 9, 1, h2, white, red, red},
    {"Romania", "ROU", 9, 3, v3, blue, yellow, red},
    {"Russia", "RUS", 10, 0, h3, white, blue, red},
    {"Spain", "ESP", 8, 3, h3, red, yellow, red},
    {"Sweden", "SWE", 9, 0, nordic, blue, yellow, yellow},
    {"Ukraine", "UKR", 9, 1, h2, sky, yellow, yellow},
    {"UnitedStates", "USA", 7, 2, stripes, red, white, blue},
    {"UnitedKingdom", "GBR", 8, 1, saltire, blue, white, red},
    {"Turkey", "TUR", 9, 3, disc, red, white, white},
    {"Indonesia", "INA", 16, 3, h2, red, white, white},
    {"Iran", "IRI", 9, 3, h3, green, white, red},
    {"Kenya", "KEN", 15, 2, h3, black, red, green},
    {"Korea", "KOR", 10, 3, disc, white, blue, red},
    {"Philippines", "PHI", 16, 1, h2, blue, red, white},
    {"Portugal", "POR", 8, 3, v2, green, red, yellow},
    {"Thailand", "THA", 16, 0, h3, red, white, blue},
};

// A flag in w × h over a strip with the country's short name.
Canvas flag(const Country& k, int w, int h)
{
    // The lowest 9 px are kept for the name. A wall flag of 38 × 28 leaves 19 px for the pattern,
    // a door flag of 50 × 44 leaves 35.
    const int fh = h - 9;
    Canvas c(w, h, 0xFF303030u);
    auto band = [&](int x, int y, int bw, int bh, std::uint32_t colour) { c.box(x, y, bw, bh, colour); };
    switch (k.pattern) {
    // The second band takes what the halving leaves, so 19 rows split into 9 and 10.
    case h2: band(0, 0, w, fh / 2, k.a); band(0, fh / 2, w, fh - fh / 2, k.b); break;
    case h3: band(0, 0, w, fh / 3, k.a); band(0, fh / 3, w, fh / 3, k.b); band(0, 2 * fh / 3, w, fh - 2 * fh / 3, k.c); break;
    case v2: band(0, 0, w * 2 / 5, fh, k.a); band(w * 2 / 5, 0, w - w * 2 / 5, fh, k.b); break;
    case v3: band(0, 0, w / 3, fh, k.a); band(w / 3, 0, w / 3, fh, k.b); band(2 * w / 3, 0, w - 2 * w / 3, fh, k.c); break;
    case nordic:
        band(0, 0, w, fh, k.a);
        // Both arms in b go down before the narrower arms in c, otherwise the second wide arm
        // would cut through the narrow cross. Where b equals c, as for Finland and Sweden, one
        // plain cross remains.
        band(w / 3 - 3, 0, 7, fh, k.b);
        band(0, fh / 2 - 3, w, 7, k.b);
        band(w / 3 - 1, 0, 3, fh, k.c);
        band(0, fh / 2 - 1, w, 3, k.c);
        break;
    case disc:
        band(0, 0, w, fh, k.a);
        // Pasted, so that the clear corners around the disc leave the field visible. On a 38 × 19
        // pattern the disc is 11 px across, with its corner at (14, 3).
        paste(c, shaped(Shape::round, fh / 2 + 2, fh / 2 + 2, k.b, "", 1), w / 2 - fh / 4 - 1, fh / 4 - 1);
        // Of the disc flags only Korea's has a third colour that differs from the second; it shows
        // as a bar in the lower half of the disc.
        if (k.c != k.b) {
            c.box(w / 2 - fh / 4 + 1, fh / 2, fh / 2 - 2, fh / 4 - 1, k.c);
        }
        break;
    case canton:
        band(0, 0, w, fh, k.a);
        // The 2 px inset keeps the field visible around the canton even after the outline has
        // taken the outermost pixel.
        band(2, 2, w / 3, fh / 2, k.b);
        c.box(w * 2 / 3, fh / 2, 4, 4, k.c);
        c.box(w * 3 / 4, fh / 4, 3, 3, k.c);
        break;
    case stripes:
        for (int y = 0; y < fh; y += 2) {
            band(0, y, w, 1, (y / 2) % 2 ? k.b : k.a);
        }
        // Drawn after the stripes because it has to cover them in the upper left.
        band(0, 0, w / 2, fh / 2, k.c);
        break;
    case saltire:
        band(0, 0, w, fh, k.a);
        for (int x = 0; x < w; ++x) {
            // The diagonals are built column by column, y1 running down from the upper left and y2
            // up from the lower left. On 38 × 19, column 10 gives y1 = 5 and y2 = 13. Each piece
            // starts 2 px above its line, so at the top corners it begins outside the canvas and
            // relies on box to clip.
            const int y1 = x * fh / w, y2 = fh - 1 - x * fh / w;
            c.box(x, y1 - 2, 1, 4, k.b);
            c.box(x, y2 - 2, 1, 4, k.b);
        }
        // The upright cross follows the diagonals so that it stays whole where they meet.
        band(w / 2 - 2, 0, 4, fh, k.c);
        band(0, fh / 2 - 2, w, 4, k.c);
        break;
    }
    // The border comes after the pattern so that no band hides it. The label's centre, fh + 4, is
    // the middle row of the name strip.
    c.frame(1, 0xFF101010u);
    c.label(k.code, w / 2, fh + 4, 0xFFFFFFFFu, 1);
    return c;
}

// Paints what never changes into one 640 × 480 background, then adds the switchable parts as
// records of their own. Canvas coordinates start at the top left and stage coordinates at the
// centre, hence the 320 and 240 added to each position.
void wall()
{
    Canvas c(640, 480, 0xFF504860u);
    c.box(0, 240 + 40, 640, 200, 0xFF6A6070u);
    for (int m = 0; m < 24; ++m) {
        // Taking off half a cell leads from the cell's centre back to the monitor's corner;
        // monitor 0 starts at (61, 31). The dark boxes are as large as the grid step, so they join
        // without gaps.
        const int left = 320 + monitorX(m) - cellW / 2 - 1, top = 240 + monitorY(m) - cellH / 2 - 1;
        c.box(left, top, 2 * cellW + 2, 2 * cellH + 1, 0xFF202830u);
        c.box(left + 2, top + 2, 2 * cellW - 2, 2 * cellH - 3, 0xFF304050u);
    }
    // Half of the 56 × 60 panel is taken off to get its corner, so the highlight added below at
    // the same stage position covers it exactly.
    paste(c, panel(56, 60, 0xFF40A040u, "DONE", 2), 320 + doneX - 28, 240 + doneY - 30);
    add(room, "bg4j_100", c, 0, 0, 1000);
    for (int m = 0; m < 24; ++m) {
        // The size of one cell, not of the whole monitor. The names count from 1, ly4jmo_001 to
        // ly4jmo_024.
        picture(room, format("ly4jmo_0%2.2d", m + 1), monitorX(m), monitorY(m), cellW, cellH, 0xFF000000u);
    }
    add(room, "ly4j_200", panel(640, 8, 0xFF403840u, "", 1), 0, oneRowY, 900);
    add(room, "ly4j_300", panel(640, 8, 0xFF403840u, "", 1), 0, secondRowY, 900);
    highlight(room, "bu4jdn_000", doneX, doneY, 56, 60, 0xFF40A040u, 0, "DONE");
    Canvas go = panel(50, 70, 0xFF202020u, "", 1);
    // GO sits low in the housing and WAIT high. Both housings have the same size and place, so
    // only the lamp seems to move when one replaces the other.
    paste(go, shaped(Shape::round, 34, 34, 0xFF30E030u, "GO", 1), 8, 30);
    add(room, "ly4jLG_002", go, lightX, lightY);
    // A bright and a dark red, so that alternating the two frames blinks.
    for (int f = 1; f <= 2; ++f) {
        Canvas stop = panel(50, 70, 0xFF202020u, "", 1);
        paste(stop, shaped(Shape::round, 34, 34, f == 1 ? 0xFFE02020u : 0xFF701010u, "WAIT", 1), 8, 6);
        frame(room, "ly4jLR_0", f, stop, lightX, lightY);
    }
    for (int f = 1; f <= 15; ++f) {
        Canvas clock = figure(60, 60, f >= 8 ? 0xFFF0C040u : 0xFFF0F0F0u, "");
        // Each frame shows 5 less than the one before: 75 on frame 1, 40 on frame 8, the first
        // amber one, and 10 on frame 14. Frame 15 reads END instead of a number.
        clock.label(f == 15 ? "END" : std::to_string(75 - (f - 1) * 5), 30, 30, 0xFF202020u, 2);
        frame(room, "ga4jCK_0", f, clock, clockX, clockY);
    }
}

void doors()
{
    // The doors' records stand at y 0; each is moved to its row with its lights.
    const struct {
        const char* door;
        const char* highlightName;
        // Follows the order of colours and words below: OK, ?, NO. The numbers do not, since the
        // small doors' NO light is 400.
        const char* lights[3];
        int w, h;
    } kinds[2] = {{"bu4jD_001", "bu4jDs_000", {"ga4jDL_100", "ga4jDL_200", "ga4jDL_300"}, doorW, doorH},
                  {"bu4jD_b01", "bu4jDs_b00", {"ga4jDL_500", "ga4jDL_600", "ga4jDL_400"}, smallDoorW, smallDoorH}};
    for (const auto& k : kinds) {
        Canvas door = panel(k.w, k.h, 0xFFA07848u, "", 1);
        door.box(k.w - 12, k.h / 2, 6, 6, 0xFFE0C040u);
        add(room, k.door, door, 0, 0, 100);
        // 8 px larger than the door around the same centre, so 4 px stand out on every side.
        highlight(room, k.highlightName, 0, 0, k.w + 8, k.h + 8, 0xFFF0D080u, 100, "");
        const std::uint32_t colours[3] = {0xFF30D030u, 0xFFF0D020u, 0xFFE02020u};
        const char* words[3] = {"OK", "?", "NO"};
        for (int i = 0; i < 3; ++i) {
            // The centre lies 11 px above the door's top edge, which leaves 2 px under the 18 px
            // light: y -61 for the large door, -39 for the small one.
            add(room, k.lights[i], shaped(Shape::round, 18, 18, colours[i], words[i], 1), 0, -k.h / 2 - 11, 50);
        }
    }
    for (int n = 1; n <= 37; ++n) {
        const Country& k = countries[n - 1];
        // The same n numbers both sizes, so the first country is ga4jFM_101 for a wall cell and
        // ga4jFD_101 for a door.
        add(room, format("ga4jFM_1%2.2d", n), flag(k, cellW - 4, cellH - 2), 0, 0, -10);
        add(room, format("ga4jFD_1%2.2d", n), flag(k, doorW - 10, 44), 0, 0, -10);
    }
}

void doorSounds()
{
    for (const char* name : {"fx4jI_001", "fx4jC_001", "fx4jDS_001", "fx4jHS_001"}) {
        effect(name);
    }
    tone("fx4jWS_001", 440, 700);
    for (const char* kind : {"CT", "CH", "CN"}) {
        // The joined string lives until the call returns, so its c_str stays valid throughout. The
        // %2.2d is left for lines to fill in, giving vo4jCT_101 to vo4jCT_137 in the order of the
        // countries table.
        lines((std::string("vo4j") + kind + "_1%2.2d").c_str(), 1, 37);
    }
    for (const char* name : {"vo4jSC_006", "vo4jSC_007", "vo4jSC_008", "vo4jSH_002", "vo4jSH_003", "vo4jSH_005",
                             "vo4jSH_006", "vo4jSD_001", "vo4jSD_002", "vo4jSI_007", "vo4jSI_008", "vo4jSW_001"}) {
        line(name);
    }
}

// The countries a level may use together: one for each cell of the wall.
std::vector<std::vector<int>> cellGroups()
{
    // Groups stand in the order in which their cell is first met. The 37 countries give 20 groups,
    // the largest being the six in cell 2 of monitor 9.
    std::vector<std::vector<int>> groups;
    for (int n = 0; n < 37; ++n) {
        bool placed = false;
        for (auto& group : groups) {
            // The first member can stand for its group, since all members share its cell.
            const Country& first = countries[group.front()];
            if (first.monitor == countries[n].monitor && first.cell == countries[n].cell) {
                group.push_back(n);
                placed = true;
            }
        }
        if (!placed) {
            // Added only after the loop, because growing groups while iterating over it would
            // invalidate the iteration.
            groups.push_back({n});
        }
    }
    return groups;
}

std::string levelFile()
{
    const std::vector<std::vector<int>> groups = cellGroups();
    const int cells = static_cast<int>(groups.size());
    std::string text;
    for (int l = 1; l <= 30; ++l) {
        // Rises from 2 to 12: level 4 gives 2 + 30 / 29 = 3, level 30 gives 2 + 290 / 29 = 12.
        const int doorCount = std::min(12, 2 + (l - 1) * 10 / 29);
        // Doors and extra flags together cannot outnumber the cells. At level 30 this cuts nine
        // extras to eight, as 12 + 8 = 20.
        const int extra = std::min(cells - doorCount, (l - 1) / 3);
        // Each level its own countries: the cells taken in turn, a different one of each cell's countries.
        std::vector<std::string> names;
        for (int k = 0; k < doorCount + extra; ++k) {
            // 7 and 20 share no factor, so the step reaches up to 20 different cells; a table with
            // a multiple of 7 cells would break that. Level 1 takes groups 3 and 10, Canada and
            // Japan.
            const std::vector<int>& group = groups[static_cast<std::size_t>((k * 7 + l * 3) % cells)];
            // l + k turns through the countries of a cell. Level 7 begins with group 1, where 7 %
            // 6 = 1 picks its second country, Croatia.
            const int n = group[static_cast<std::size_t>(l + k) % group.size()];
            if (std::find(names.begin(), names.end(), countries[n].name) != names.end()) {
                continue;
            }
            names.emplace_back(countries[n].name);
        }
        std::string doorNames, extraNames;
        for (std::size_t k = 0; k < names.size(); ++k) {
            // The first doorCount names become doors and the rest extra flags, so the order of
            // names matters.
            std::string& list = static_cast<int>(k) < doorCount ? doorNames : extraNames;
            list += (list.empty() ? "" : " ") + names[k];
        }
        const char* info = l <= 10 ? "Country" : l <= 20 ? "Hello" : "ThankYou";
        // Every fourth level has the yellow and green lights. Levels 1 to 3 have no extra flags
        // and write 0 rather than leave the entry blank.
        text += "[Level" + std::to_string(l) + "]\nInfoGiven=" + info +
                "\nLightIndicator=" + (l % 4 == 0 ? "YellowGreen" : "RedGreen") + "\nDoors=" + doorNames +
                "\nExtraFlags=" + (extraNames.empty() ? "0" : extraNames) + "\n\n";
    }
    return text;
}

} // namespace

void doorTransportDemo()
{
    wall();
    doors();
    doorSounds();
    textFile("DoorTransportData.dat", levelFile());
}

} // namespace Demo
