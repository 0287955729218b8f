#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Demo {

namespace {

// The parking lot: three lots, one in each sound bank ("ParkingLot1" for levels
// 1 to 10, "ParkingLot2" for 11 to 20, "ParkingLot3" above), each a background,
// the collision map drawn from the same walls, and the entry. Cars queue at the
// entry on the right and drive west along the road; the bays open north off it.

// A box in stage coordinates, x0 and y0 inside, x1 and y1 outside.
struct Box {
    int x0, y0, x1, y1;
};

struct Space {
    std::string name;
    int x, y, size;
    const char* orientation;
    char colour;    // 0 for none
};

struct Lot {
    char kind;
    const char* bank;
    int roadY;
    std::vector<Box> walls;
    std::vector<int> bayXs;
    int bayY;
    std::vector<Box> lanes;     // drawn where the special vehicles park
};

constexpr std::uint32_t asphalt = 0xFF505458u;
constexpr std::uint32_t wallColour = 0xFF8A4A30u;
constexpr std::uint32_t lineColour = 0xFFE8E8E8u;
constexpr std::uint32_t laneColour = 0xFFC03030u;
constexpr int unit = 46;
constexpr int bayUnits = 3;

const Lot& lot(int kind)
{
    // Walls all round, a gap on the right for the road, and a back wall behind the bays.
    static const Lot lots[3] = {
        {'1', "ParkingLot1", 155,
         {{-320, -240, 320, -230}, {-320, 230, 320, 240}, {-320, -230, -310, 130}, {-320, 180, -310, 230},
          {310, -230, 320, 130}, {310, 180, 320, 230}, {-265, -45, 200, -35}},
         {-240, -190, -140, -90, -40, 10, 60, 110, 160}, 100,
         {{-60, -170, 60, -130}, {-60, -110, 60, -70}}},
        {'2', "ParkingLot2", 190,
         {{-320, -240, -310, -230}, {-250, -240, 320, -230}, {-320, 230, 320, 240}, {-320, -230, -310, 230},
          {310, -230, 320, 165}, {310, 215, 320, 230}, {-265, -10, 200, 0}},
         {-240, -190, -140, -90, -40, 10, 60, 110, 160}, 140,
         {{220, -180, 260, -60}, {265, -180, 305, -60}}},
        {'3', "ParkingLot3", 155,
         {{-320, -240, 320, -230}, {-320, 230, 320, 240}, {-320, -230, -310, 230}, {310, -230, 320, -15},
          {310, 43, 320, 130}, {310, 180, 320, 230}, {-265, -45, 130, -35}},
         {-240, -190, -140, -90, -40, 10, 60, 110}, 100,
         {{-60, -170, 60, -130}, {-60, -110, 60, -70}}},
    };
    return lots[kind - 1];
}

// On lot kind 3 an 'h' car fills an 'h' space of 2 units.
int hBayUnits(int kind, bool h) { return h && kind == 3 ? 2 : bayUnits; }

// A lot topic: the bays (the last one 'h' when asked), the two lanes and the
// special vehicles' paths.
std::string lotTopic(int kind, const std::string& name, bool withRoadSpace, bool withHBay)
{
    const Lot& l = lot(kind);
    std::string text = "[" + name + "]\n";
    int n = 0;
    if (withRoadSpace) {
        text += "road=-200 " + std::to_string(l.roadY) + " 1 WEST\n";
    }
    for (std::size_t i = 0; i < l.bayXs.size(); ++i) {
        // The last bay is kept for 'h' cars: a space of its own only on the lots that have them.
        const bool h = i + 1 == l.bayXs.size();
        if (h && !withHBay) {
            break;
        }
        const int size = hBayUnits(kind, h);
        text += "bay" + std::to_string(++n) + "=" + std::to_string(l.bayXs[i]) + " " + std::to_string(l.bayY) + " "
            + std::to_string(size) + " NORTH" + (h ? " h" : "") + "\n";
    }
    if (kind == 2) {
        text += "firelane=240 -120 4 VERTICAL\nqvrlane=285 -120 4 VERTICAL\n";
        text += "fire=S240:-250\nqvr=S285:-250\n";
    } else if (kind == 1) {
        text += "firelane=0 -150 4 HORIZONTAL\nqvrlane=0 -90 4 HORIZONTAL\n";
        text += "fire=E-280:-150\nqvr=E-280:-90\n";
    } else {
        text += "firelane=0 -150 4 HORIZONTAL\nqvrlane=0 -90 4 HORIZONTAL\n";
        text += "fire=W290:-150\nqvr=W290:-90\n";
    }
    text += "entry=W240:" + std::to_string(l.roadY) + "\n\n";
    return text;
}

void boxOn(Canvas& c, const Box& b, std::uint32_t colour)
{
    c.box(b.x0 + 320, b.y0 + 240, b.x1 - b.x0, b.y1 - b.y0, colour);
}

void outline(Canvas& c, const Box& b, std::uint32_t colour)
{
    boxOn(c, {b.x0, b.y0, b.x1, b.y0 + 2}, colour);
    boxOn(c, {b.x0, b.y1 - 2, b.x1, b.y1}, colour);
    boxOn(c, {b.x0, b.y0, b.x0 + 2, b.y1}, colour);
    boxOn(c, {b.x1 - 2, b.y0, b.x1, b.y1}, colour);
}

void drawLot(int kind)
{
    const Lot& l = lot(kind);
    Canvas ground(640, 480, asphalt);
    Canvas map(640, 480, clear);
    for (const Box& wall : l.walls) {
        boxOn(ground, wall, wallColour);
        boxOn(map, wall, 0xFF000000u);
    }
    // The road's centre line and the bays: three units north of the road each.
    for (int x = -300; x < 300; x += 40) {
        boxOn(ground, {x, l.roadY - 1, x + 20, l.roadY + 1}, 0xFFD0C040u);
    }
    for (std::size_t i = 0; i < l.bayXs.size(); ++i) {
        const int x = l.bayXs[i];
        const int bottom = l.bayY + unit / 2;
        const bool h = i + 1 == l.bayXs.size();
        const int depth = unit * hBayUnits(kind, h);
        outline(ground, {x - 22, bottom - depth, x + 22, bottom}, lineColour);
        ground.label(h ? "H" : std::to_string(i + 1), x + 320, bottom - depth + 252, h ? 0xFF4080FFu : lineColour, 2);
    }
    if (kind == 1) {
        outline(ground, {-223, l.roadY - 20, -177, l.roadY + 20}, lineColour);
        ground.label("P", -200 + 320, l.roadY + 240, lineColour, 2);
    }
    for (const Box& lane : l.lanes) {
        outline(ground, lane, laneColour);
        for (int k = 0; k < 4; ++k) {
            const bool across = lane.x1 - lane.x0 > lane.y1 - lane.y0;
            const int x = across ? lane.x0 + 10 + k * 28 : lane.x0 + 8;
            const int y = across ? lane.y0 + 8 : lane.y0 + 10 + k * 28;
            boxOn(ground, {x, y, x + (across ? 14 : 24), y + (across ? 24 : 14)}, 0xFF803030u);
        }
    }
    if (kind == 3) {
        ground.label("EXIT", 250 + 320, 14 + 240, 0xFFFFFFFFu, 2);
    }
    ground.label(std::string("PARKING LOT ") + l.kind, 320, 30, 0xFFFFFFFFu, 2);
    add(l.bank, "bg4d_100", ground, 0, 0, 1000);
    add(l.bank, "ly4dcl_100", map, 0, 0, 900);
    // The queue spot is just right of it, so the waiting car shows at the stage's edge.
    picture(l.bank, "ly4dTO_000", 240, l.roadY, 60, 50, 0xFF306030u, 20, "ENTRY");
}

// ---- Cars ----

struct CarLook {
    int type;
    char colour;
    std::uint32_t argb;
};

// One frame of a car seen from above, turned to degrees (0 east, 90 north).
Canvas carFrame(int length, int width, double degrees, std::uint32_t colour)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double fx = std::cos(a), fy = -std::sin(a);
    const int w = static_cast<int>(std::lround(std::abs(length * fx) + std::abs(width * fy)));
    const int h = static_cast<int>(std::lround(std::abs(length * fy) + std::abs(width * fx)));
    Canvas c(std::max(w, 1), std::max(h, 1), clear);
    for (int py = 0; py < c.height; ++py) {
        for (int px = 0; px < c.width; ++px) {
            const double dx = px + 0.5 - c.width / 2.0, dy = py + 0.5 - c.height / 2.0;
            const double along = dx * fx + dy * fy;
            const double side = -dx * fy + dy * fx;
            if (std::abs(along) > length / 2.0 || std::abs(side) > width / 2.0) {
                continue;
            }
            std::uint32_t pixel = colour;
            if (std::abs(along) > length / 2.0 - 2 || std::abs(side) > width / 2.0 - 2) {
                pixel = darker(colour);
            } else if (along > length / 2.0 - length / 4.0 && along < length / 2.0 - length / 8.0) {
                pixel = 0xFF203040u;    // the windscreen, at the front
            } else if (std::abs(side) < 2) {
                pixel = lighter(colour);
            }
            c.set(px, py, pixel);
        }
    }
    return c;
}

void carSprites(const CarLook& car)
{
    const int length = car.type == 1 ? 40 : car.type == 2 ? 64 : 100;
    // At least 26 across: a space is found 12 px either side of its reference point.
    const int width = car.colour == 'l' ? 44 : car.colour == 'u' ? 30 : car.type == 1 ? 26 : car.type == 2 ? 28 : 32;
    // Quarter turns clockwise: a W to N, b N to E, c E to S, d S to W; the diagonal is the third frame.
    const double starts[4] = {180.0, 90.0, 0.0, -90.0};
    for (int k = 0; k < 4; ++k) {
        for (int f = 0; f < 5; ++f) {
            const std::string name = std::string("ga4d") + std::to_string(car.type) + car.colour + "_"
                + static_cast<char>('a' + k) + format("%2.2d", f + 1);
            add("ParkingLot", name, carFrame(length, width, starts[k] - 22.5 * f, car.argb), 0, 0, 50);
        }
    }
}

// ---- Levels ----

struct Level {
    int speed;          // 0: keep the speed before
    const char* cars;
    const char* lot;
    const char* parked;
    const char* colours;
    int time;
    int crash;
};

// Rising in difficulty: more cars, bigger ones, parked cars, colour-kept bays,
// special vehicles, 'h' cars and bays, less time and fewer crashes.
const Level levels[30] = {
    {9, "1g", "Lot1a", "", "", 120, 10},
    {9, "1g", "Lot1b", "", "", 120, 10},
    {0, "1g 1r", "Lot1b", "", "", 120, 10},
    {0, "1y 1g 1o", "Lot1b", "", "", 115, 9},
    {0, "1r 2g 1y", "Lot1b", "3:1o 6:2y", "", 115, 8},
    {0, "2r 1g 2y 1o", "Lot1b", "", "2:g 5:r", 110, 8},
    {0, "1y 3f 2o 1r", "Lot1b", "", "", 110, 7},
    {0, "1g 2h 1o 2t", "Lot1c", "4:1y", "", 105, 7},
    {0, "1r 3c 2u 1g 2y", "Lot1b", "", "1:y 7:g", 105, 6},
    {0, "1g 3l 3f 2r 1o 1y", "Lot1c", "2:2g", "", 100, 6},
    {10, "1g 1r", "Lot2b", "", "", 110, 8},
    {0, "1y 2g 1o", "Lot2b", "", "", 110, 8},
    {0, "2r 1g 2y", "Lot2b", "1:1o 8:2g", "", 105, 7},
    {0, "1o 3f 1r 2y", "Lot2b", "", "", 105, 7},
    {0, "2h 1g 2o 1y", "Lot2c", "", "3:g", 100, 6},
    {0, "2t 1r 3c 1g 2r", "Lot2b", "5:1y", "", 100, 6},
    {0, "3l 1y 2u 1o 2g", "Lot2b", "", "2:o 6:y", 100, 5},
    {0, "1g 3f 2h 1r 2y", "Lot2c", "1:2o", "", 95, 5},
    {0, "2o 1g 3c 2t 1y 2r", "Lot2b", "", "4:r", 95, 5},
    {0, "1r 3l 3f 2u 1g 2y", "Lot2c", "3:1o 7:2r", "", 95, 4},
    {11, "1g 1y", "Lot3b", "", "", 100, 6},
    {0, "2r 1o 1g", "Lot3b", "", "", 100, 6},
    {0, "1y 2g 1r 2o", "Lot3b", "2:1g", "", 95, 5},
    {0, "1g 3f 2y 1o", "Lot3b", "", "3:y", 95, 5},
    {0, "2h 1r 2t 1g", "Lot3c", "5:2o", "", 95, 5},
    {0, "1o 3c 2u 1y 2g", "Lot3b", "", "1:o 6:g", 90, 4},
    {12, "3l 1g 2r 1y 2o", "Lot3b", "4:1r", "", 90, 4},
    {0, "2h 3f 1g 2y 1r", "Lot3c", "", "2:r", 90, 4},
    {0, "1y 3c 2t 1o 2g 3l", "Lot3b", "7:2y", "", 90, 3},
    {0, "2r 3f 2h 1g 3c 1o 2u", "Lot3c", "1:1y", "3:g", 90, 3},
};

std::string levelFile()
{
    std::string text;
    for (int n = 1; n <= 30; ++n) {
        const Level& l = levels[n - 1];
        text += "[Level " + std::to_string(n) + "]\n";
        if (l.speed != 0) {
            text += "speed=" + std::to_string(l.speed) + "\n";
        }
        text += std::string("cars=") + l.cars + "\nlot=" + l.lot + "\n";
        if (*l.parked != 0) {
            text += std::string("parked=") + l.parked + "\n";
        }
        if (*l.colours != 0) {
            text += std::string("colors=") + l.colours + "\n";
        }
        text += "time=" + std::to_string(l.time) + "\ncrash=" + std::to_string(l.crash) + "\n\n";
    }
    text += lotTopic(1, "Lot1a", true, false);
    text += lotTopic(1, "Lot1b", false, false);
    text += lotTopic(1, "Lot1c", false, true);
    text += lotTopic(2, "Lot2b", false, false);
    text += lotTopic(2, "Lot2c", false, true);
    text += lotTopic(3, "Lot3b", false, false);
    text += lotTopic(3, "Lot3c", false, true);
    return text;
}

void parkingSounds()
{
    for (const char* name : {"fx4dcr_001", "fx4dcr_002", "fx4dsk_001", "fx4dsn_001", "fx4dex_001"}) {
        effect(name);
    }
    for (int t = 1; t <= 3; ++t) {
        effect(format("fx4dpk_00%d", t));
        effect(format("fx4dvm_00%d", t));
        effect(format("fx4dhk_00%d", t));
    }
    music("ax4dca_001");
    voice("vo4dMI_013");
    voice("vo4dMS_001");
    voices("vo4dML_0%2.2d", 1, 5);
    voices("vo4dMH_0%2.2d", 1, 3);
    voices("vo4dMR_0%2.2d", 1, 3);
    voices("vo4dMW_0%2.2d", 0, 1);
    voices("vo4dMC_0%2.2d", 1, 16);
    voice("vo4dMA_001");
}

} // namespace

void parkingLotDemo()
{
    for (int kind = 1; kind <= 3; ++kind) {
        drawLot(kind);
    }
    const std::string a = "ParkingLot";
    const CarLook cars[] = {
        {1, 'g', 0xFF30B040u}, {1, 'o', 0xFFF08020u}, {1, 'r', 0xFFD02020u}, {1, 'y', 0xFFF0D020u},
        {2, 'h', 0xFF3060E0u}, {2, 't', 0xFF20A0A0u}, {2, 'u', 0xFF8040C0u}, {2, 'g', 0xFF30B040u},
        {2, 'o', 0xFFF08020u}, {2, 'r', 0xFFD02020u}, {2, 'y', 0xFFF0D020u}, {3, 'l', 0xFF806040u},
        {3, 'c', 0xFFF0F0F0u}, {3, 'f', 0xFFFF3010u},
    };
    for (const CarLook& car : cars) {
        carSprites(car);
    }
    picture(a, "ly4dTO_200", 250, 14, 90, 30, 0xFF206020u, 10, "EXIT");
    animation(a, "ga4dcl_0", 16, -240, -200, 50, 40, 0xFF2040A0u, "TIME");
    animation(a, "fx4dcr_0", 3, 0, 0, 30, 30, 0xFFFFE040u, "X");
    animation(a, "fx4dex_0", 4, 0, 0, 70, 70, 0xFFFF6000u, "BOOM");
    picture(a, "ly4dcb_100", 240, -205, 80, 30, 0xFF406080u, 0, "COUNTS");
    // The counts board: the kinds in counter order, two columns; the kind
    // pictures mark where each count is shown.
    const char* const kinds[14] = {"2H", "2T", "3C", "1G", "1O", "1R", "1Y", "2U", "3L", "3F", "2G", "2O", "2R", "2Y"};
    Canvas board = panel(300, 210, 0xFF303040u, "", 1);
    board.label("CARS", 150, 14, 0xFFFFFFFFu, 2);
    for (int i = 0; i < 14; ++i) {
        const int col = i / 7, row = i % 7;
        board.label(kinds[i], 60 + col * 150, 40 + row * 25, 0xFFFFFFFFu, 2);
        const int x = -60 + col * 150, y = -65 + row * 25;
        picture(a, format(i + 1 <= 9 ? "ly4dCT_00%d" : "ly4dCT_0%d", i + 1), x, y, 36, 20, 0xFF303040u, 0);
    }
    add(a, "ly4dcb_200", board, 0, 0, 0);
    for (int n = 0; n <= 20; ++n) {
        add(a, format("ly4dCN_00%d", n), panel(36, 20, 0xFFF0F0F0u, std::to_string(n), 2), 0, 0);
    }
    const int bands[3] = {7, 4, 8};
    for (int set = 1; set <= 3; ++set) {
        for (int n = 1; n <= bands[set - 1]; ++n) {
            const std::string name = "Ly4dt" + std::to_string(set) + format("_00%d", n);
            picture(a, name, 0, 0, 20, 10, 0xFF404040u, 0);
        }
    }
    for (const char* bank : {"ParkingLot1", "ParkingLot2", "ParkingLot3"}) {
        archives[bank];
    }
    parkingSounds();
    textFile("ParkingLotData.dat", levelFile());
}

} // namespace Demo
