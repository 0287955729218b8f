// The lunch room's demo data: three food drums, the drink machine, the tray
// and the order board, the same pictures for the room and its guided intro,
// and thirty levels of orders that grow in number and size.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Demo {
namespace {

struct Food {
    const char* name;
    std::uint32_t colour;
    Shape shape;
};

// Foods by id 1..16, drinks by id 81..88: each its own colour and shape.
const Food foods[16] = {
    {"APPLE", 0xFFD03030u, Shape::round},   {"BREAD", 0xFFD8B070u, Shape::square},
    {"CHEESE", 0xFFF0D020u, Shape::triangle}, {"CARROT", 0xFFF08020u, Shape::diamond},
    {"PEAS", 0xFF40B040u, Shape::ring},     {"FISH", 0xFF3070D0u, Shape::hexagon},
    {"PIE", 0xFF905020u, Shape::star},      {"EGG", 0xFFF4F4F0u, Shape::round},
    {"HAM", 0xFFF090A0u, Shape::square},    {"BEANS", 0xFF8040B0u, Shape::hexagon},
    {"PEAR", 0xFFA0D040u, Shape::triangle}, {"CAKE", 0xFFE040C0u, Shape::star},
    {"RICE", 0xFFC8C8C8u, Shape::ring},     {"SOUP", 0xFF20A0A0u, Shape::round},
    {"PLUM", 0xFF602080u, Shape::diamond},  {"NUTS", 0xFF604020u, Shape::cross},
};
const Food drinks[8] = {
    {"MILK", 0xFFF8F8F8u, Shape::square},  {"JUICE", 0xFFF09020u, Shape::square},
    {"COLA", 0xFF603010u, Shape::square},  {"WATER", 0xFF80C0F0u, Shape::square},
    {"TEA", 0xFFC09060u, Shape::square},   {"COCOA", 0xFF402010u, Shape::square},
    {"LEMON", 0xFFF0F040u, Shape::square}, {"GRAPE", 0xFF8030A0u, Shape::square},
};

const Food& item(int id) { return id >= 81 ? drinks[id - 81] : foods[id - 1]; }

// Stage layout: the drums on the left, the drink machine and order board on the right, the tray below.
constexpr int drumX[3] = {-250, -150, -50};
constexpr int drumY = -90, drumW = 90, drumH = 170;
constexpr int foodSize = 36;
constexpr int windowY = drumY + drumH / 2 - foodSize / 2;   // the drum's bottom: centre + radius
constexpr int spinY = windowY + 50;
constexpr int drinkButtonX = 75;
int drinkButtonY(int i) { return -175 + i * 25; }
constexpr int machineX = 165, machineY = -95;
constexpr int orderX = 262, orderY = -120;
constexpr int trayY = 150, trayW = 260, trayH = 70;
constexpr int placeX[4] = {-90, -30, 30, 95};
constexpr int sendX = 195;
constexpr int meterY = 25, clockY = 80;

constexpr std::uint32_t wall = 0xFF7A9A80u;

Canvas foodPicture(int id, int size)
{
    const Food& f = item(id);
    if (id < 81) {
        return shaped(f.shape, size, size, f.colour, f.name, 1);
    }
    // A cup: the drink's colour in a white rim.
    Canvas cup(size * 3 / 4, size, clear);
    cup.box(0, 0, cup.width, cup.height, 0xFFFFFFFFu);
    cup.box(3, 6, cup.width - 6, cup.height - 9, f.colour);
    cup.box(0, 0, cup.width, 2, 0xFF404040u);
    cup.label(f.name, cup.width / 2, cup.height / 2 + 2, textColour(f.colour), 1);
    return cup;
}

// An order card: its name on top and each item's picture in a row below.
Canvas orderCard(const std::string& title, const std::vector<int>& items, std::uint32_t colour)
{
    Canvas c = panel(110, 130, colour, "", 1);
    c.label(title, 55, 12, textColour(colour), 2);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Canvas icon = foodPicture(items[i], 40);
        paste(c, icon, 10 + static_cast<int>(i % 2) * 50 + (40 - icon.width) / 2, 28 + static_cast<int>(i / 2) * 50);
    }
    return c;
}

// ---------------------------------------------------------------------------
// The levels: orders from a growing set of foods, every food an order needs in
// the drums (with some others), drums turning faster and patience shorter as
// the levels rise.

struct Order {
    int number;
    std::vector<int> items;
};

struct Level {
    int timePerOrder;
    int timeForLevel;
    std::vector<int> orders;    // order numbers; 0 for the special
    std::vector<int> special;
    std::vector<int> drums[3];
    double moveAngle[3];
    int offsetAngle[3];
};

std::vector<Order> orderTable;
std::vector<Level> levels;

unsigned seed = 12345;
int next(int n)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
}

// The orders are numbered 1 to 79 (80 is the intro's): the same order is the
// same entry, and once the table is full a level takes an earlier order of as many items.
constexpr int introOrderNumber = 80;

const Order& orderFor(const std::vector<int>& items)
{
    for (const Order& order : orderTable) {
        if (order.items == items) {
            return order;
        }
    }
    if (static_cast<int>(orderTable.size()) < introOrderNumber - 1) {
        orderTable.push_back({static_cast<int>(orderTable.size()) + 1, items});
        return orderTable.back();
    }
    std::vector<const Order*> alike;
    for (const Order& order : orderTable) {
        if (order.items.size() == items.size()) {
            alike.push_back(&order);
        }
    }
    return alike.empty() ? orderTable.back() : *alike[static_cast<std::size_t>(next(static_cast<int>(alike.size())))];
}

// The drum a food belongs in.
int drumOf(int food) { return (food - 1) % 3; }

std::vector<int> makeItems(int level, int kinds)
{
    const int foodCount = level <= 2 ? 1 : level <= 6 ? 2 : 3;
    std::vector<int> items;
    while (static_cast<int>(items.size()) < foodCount) {
        const int food = 1 + next(kinds);
        // One food of each drum at most: the three places take three foods.
        bool drumUsed = false;
        for (const int other : items) {
            drumUsed = drumUsed || drumOf(other) == drumOf(food);
        }
        if (!drumUsed || foodCount > 3) {
            items.push_back(food);
        }
    }
    if (level % 2 == 0 || level > 6) {
        items.push_back(81 + next(level < 10 ? 4 : 8));
    }
    return items;
}

void makeLevels()
{
    orderTable.clear();
    levels.clear();
    seed = 12345;
    for (int l = 1; l <= 30; ++l) {
        Level level;
        const int kinds = std::min(16, 4 + l / 2);
        const int orderCount = std::min(6, 1 + (l - 1) / 5);
        // Five patience steps come before the clock runs out, unless orders come in between.
        level.timePerOrder = std::max(6, 11 - l / 5);
        level.timeForLevel = 25 + orderCount * std::max(30, 50 - l);
        std::vector<std::vector<int>> needed;
        for (int k = 0; k < orderCount; ++k) {
            const Order& order = orderFor(makeItems(l, kinds));
            level.orders.push_back(order.number);
            needed.push_back(order.items);
        }
        if (l % 5 == 0) {
            level.special = makeItems(7, kinds);
            level.orders.insert(level.orders.begin() + orderCount / 2, 0);
            needed.push_back(level.special);
        }
        for (const auto& items : needed) {
            for (const int id : items) {
                if (id < 81) {
                    level.drums[drumOf(id)].push_back(id);
                }
            }
        }
        // Some other foods between them, more as the levels rise.
        const int others = 1 + l / 6;
        for (auto& drum : level.drums) {
            for (int k = 0; k < others; ++k) {
                drum.insert(drum.begin() + next(static_cast<int>(drum.size()) + 1), 1 + next(kinds));
            }
        }
        for (int m = 0; m < 3; ++m) {
            level.moveAngle[m] = -(2.0 + (l - 1) * 0.12 + m * 0.4);
            level.offsetAngle[m] = next(360);
        }
        levels.push_back(level);
    }
}

std::string machineText(int m, double moveAngle, int offsetAngle, const std::vector<int>& drum)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", moveAngle);
    std::string text = "Machine" + std::to_string(m + 1) + "\n\tmoveAngle=" + number +
                       "\n\toffsetAngle=" + std::to_string(offsetAngle) + "\n\tfoods\n";
    for (const int id : drum) {
        text += "\t\t" + std::to_string(id) + "\n";
    }
    return text;
}

// The intro's order: the food the demonstration stops each drum at, and the first drink.
const std::vector<int> introOrder = {14, 8, 1, 81};

std::string levelFile()
{
    std::string text;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& level = levels[i];
        text += "[Level" + std::to_string(i + 1) + "]\ntimePerOrder=" + std::to_string(level.timePerOrder) +
                "\ntimeForLevel=" + std::to_string(level.timeForLevel) + "\norders\n";
        int k = 0;
        for (const int order : level.orders) {
            text += order == 0 ? std::string("\tspecial\n")
                               : "\t" + std::to_string(++k) + "=" + std::to_string(order) + "\n";
        }
        for (int m = 0; m < 3; ++m) {
            text += machineText(m, level.moveAngle[m], level.offsetAngle[m], level.drums[m]);
        }
        text += "\n";
    }
    // The intro: each drum turns slowly with its key food coming down the front.
    text += "[Intro]\ntimePerOrder=30\ntimeForLevel=120\norders\n\t1=" + std::to_string(introOrderNumber) + "\n";
    const std::vector<int> introDrums[3] = {{14, 2, 5}, {8, 4, 7}, {1, 3, 6}};
    for (int m = 0; m < 3; ++m) {
        text += machineText(m, -1.5, 270 + m * 20, introDrums[m]);
    }
    text += "\n[Orders]\n";
    for (const Order& order : orderTable) {
        text += std::to_string(order.number) + "\n";
        for (const int id : order.items) {
            text += "\t" + std::to_string(id) + "\n";
        }
    }
    text += std::to_string(introOrderNumber) + "\n";
    for (const int id : introOrder) {
        text += "\t" + std::to_string(id) + "\n";
    }
    text += "\n[Specials]\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].special.empty()) {
            continue;
        }
        text += std::to_string(i + 1) + "\n";
        for (const int id : levels[i].special) {
            text += "\t" + std::to_string(id) + "\n";
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// The pictures, the same in the room and in its intro.

void roomBackground(const std::string& a)
{
    Canvas c(640, 480, wall);
    c.box(0, 360, 640, 120, darker(wall));
    c.label("LUNCH ROOM", 320, 14, 0xFFFFFFFFu, 2);
    // The buttons show only while hovered or pressed: the room shows them at rest.
    for (int m = 0; m < 3; ++m) {
        paste(c, panel(drumW + 10, drumH + 10, 0xFF506070u, "", 1), 320 + drumX[m] - drumW / 2 - 5,
              240 + drumY - drumH / 2 - 5);
        paste(c, panel(72, 28, 0xFF2060A0u, "SPIN", 2), 320 + drumX[m] - 36, 240 + spinY - 14);
    }
    for (int i = 0; i < 8; ++i) {
        paste(c, panel(64, 22, darker(drinks[i].colour), drinks[i].name, 1), 320 + drinkButtonX - 32,
              240 + drinkButtonY(i) - 11);
    }
    paste(c, panel(90, 44, 0xFF208040u, "SEND", 2), 320 + sendX - 45, 240 + trayY - 22);
    c.box(320 - trayW / 2 - 10, 240 + trayY + trayH / 2 - 4, trayW + 20, 8, 0xFF505050u);
    c.label("ORDER", 320 + orderX, 240 + orderY - 78, 0xFFFFFFFFu, 1);
    add(a, "bg4c_100", c, 0, 0, 1000);
}

void roomPictures(const std::string& a)
{
    roomBackground(a);
    for (int m = 0; m < 3; ++m) {
        const std::string n = std::to_string(m + 1);
        // The body gives the drum's box; it is never shown.
        picture(a, "ly4cC" + n + "_000", drumX[m], drumY, drumW, drumH, 0xFF303030u);
        Canvas front = outline(drumW, drumH, 0xFFB0B8C0u, 5);
        front.box(0, drumH - 30, drumW, 5, 0xFFB0B8C0u);
        front.label("DRUM " + n, drumW / 2, 10, 0xFF202020u, 1);
        add(a, "ly4cM" + n + "_000", front, drumX[m], drumY);
        // The door over the window: it slides up frame by frame.
        for (int f = 1; f <= 4; ++f) {
            const int h = 44 * (4 - f) / 3;
            Canvas door = outline(50, 44, 0xFF404850u, 2);
            door.box(0, 0, 50, h, 0xFF8890A0u);
            frame(a, "ly4cD" + n + "_0", f, door, drumX[m], windowY);
        }
        highlight(a, "bu4cM" + n + "_002", drumX[m], spinY, 72, 28, 0xFF2060A0u, 0, "SPIN");
    }
    picture(a, "ly4cpt_001", 0, 0, 30, 6, 0xFF404040u, 0, " ");
    for (int id = 1; id <= 16; ++id) {
        add(a, format("ga4cA_%2.2d", id), foodPicture(id, foodSize), 0, 0);
        add(a, format("ga4cB_%2.2d", id), foodPicture(id, foodSize + 4), 0, 0);
    }
    // The drink machine: a button per drink, then the pour into the cup.
    Canvas machine = panel(80, 140, 0xFF606878u, "DRINKS", 2);
    machine.box(20, 90, 40, 40, 0xFF303030u);
    add(a, "ga4cE_800", machine, machineX, machineY);
    for (int i = 0; i < 8; ++i) {
        highlight(a, format("bu4cD_8%d2", i + 1), drinkButtonX, drinkButtonY(i), 64, 22, drinks[i].colour, 0,
                  drinks[i].name);
        for (int f = 1; f <= 4; ++f) {
            Canvas pour = machine;
            pour.box(26, 30, 28, 60, f < 4 ? drinks[i].colour : 0xFF303030u);
            Canvas cup = foodPicture(81 + i, 40);
            const int fill = cup.height * f / 4;
            for (int y = 0; y < cup.height - fill; ++y) {
                for (int x = 3; x < cup.width - 3; ++x) {
                    if (y > 5) {
                        cup.set(x, y, 0xFFFFFFFFu);
                    }
                }
            }
            paste(pour, cup, 40 - cup.width / 2, 92);
            frame(a, format("ga4cE_%d", 81 + i), f, pour, machineX, machineY);
        }
        add(a, format("ga4cH_%2.2d", 81 + i), foodPicture(81 + i, 40), 0, 0);
    }
    // The tray, its places (hidden; foods at 1-3, the drink at 4) and its moves.
    const std::uint32_t trayColours[2] = {0xFFB08850u, 0xFFE0C040u};
    for (int special = 0; special < 2; ++special) {
        Canvas tray = panel(trayW, trayH, trayColours[special], "", 1);
        tray.label(special ? "SPECIAL TRAY" : "TRAY", trayW / 2, trayH - 8, 0xFF202020u, 1);
        add(a, special ? "ga4cT_002" : "ga4cT_001", tray, 0, trayY);
        for (int f = 1; f <= 5; ++f) {
            frame(a, special ? "ga4ctb_0" : "ga4cta_0", f, tray, 320 - (f - 1) * 80, trayY);
            frame(a, special ? "ga4ctd_0" : "ga4ctc_0", f, tray, -(f - 1) * 100, trayY);
        }
    }
    for (int p = 0; p < 4; ++p) {
        picture(a, format("ly4ctg_00%d", p + 1), placeX[p], trayY - 5, 44, 44, 0xFF906830u, 0, " ");
    }
    for (int f = 1; f <= 4; ++f) {
        Canvas splat = shaped(Shape::star, 120 + f * 30, 50 + f * 6, 0xFFC04020u, f == 1 ? "SPLAT" : "", 2);
        frame(a, "ga4cTI_0", f, splat, 0, trayY);
    }
    highlight(a, "bu4cC_002", sendX, trayY, 90, 44, 0xFF208040u, 0, "SEND");
    // The order board: the frame, the spinner before each order, what is left to serve.
    Canvas board = outline(120, 140, 0xFF404040u, 5);
    add(a, "ly4cM_000", board, orderX, orderY);
    for (int f = 1; f <= 6; ++f) {
        Canvas spin = panel(110, 130, f % 2 ? 0xFFF0F0F0u : 0xFFD0D0D0u, "", 1);
        spin.label("NEW", 55, 50, 0xFF202020u, 3);
        spin.label("ORDER", 55, 80, 0xFF202020u, 2);
        spin.box(10 + (f - 1) * 15, 110, 15, 8, 0xFF2060A0u);
        frame(a, "ga4cSP_0", f, spin, orderX, orderY);
    }
    // "ga4cRM_001" before the first order; then N + 1 with N orders left, the one shown counted.
    for (int n = 1; n <= 9; ++n) {
        add(a, format("ga4cRM_0%2.2d", n),
            panel(110, 26, 0xFF303030u, n == 1 ? "ORDERS" : std::to_string(n - 1) + " LEFT", 2), orderX,
            orderY + 82);
    }
    // The impatience meter fills towards red; the last frame loses the level.
    for (int f = 1; f <= 6; ++f) {
        Canvas meter = panel(110, 26, 0xFF303030u, "", 1);
        meter.box(4, 4, (f - 1) * 102 / 5, 18, f >= 5 ? 0xFFE03020u : 0xFFE0B020u);
        meter.label("PATIENCE", 55, 13, 0xFFFFFFFFu, 1);
        frame(a, "ga4cT_10", f, meter, orderX, meterY);
    }
    for (int f = 1; f <= 12; ++f) {
        Canvas clock = figure(56, 56, f == 12 ? 0xFFE03020u : 0xFFF0F0F0u, std::to_string(13 - f));
        clock.box(27, 6, 2, 22, 0xFF202020u);
        frame(a, "ga4cck_0", f, clock, orderX, clockY);
    }
}

// Order pictures "ga4cR_NN1" for every order, specials "ga4cRS_NN1" for every level.
void orderPictures(const std::string& a)
{
    for (const Order& order : orderTable) {
        add(a, format("ga4cR_%2.2d1", order.number), orderCard("ORDER " + std::to_string(order.number), order.items,
                                                                0xFFF8F4E0u), orderX, orderY);
    }
    add(a, format("ga4cR_%2.2d1", introOrderNumber),
        orderCard("ORDER", introOrder, 0xFFF8F4E0u), orderX, orderY);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::vector<int> items = levels[i].special.empty() ? introOrder : levels[i].special;
        add(a, format("ga4cRS_%2.2d1", static_cast<int>(i) + 1), orderCard("SPECIAL", items, 0xFFFFD860u), orderX,
            orderY);
    }
}

void introDoor(const std::string& a)
{
    Canvas door = panel(170, 270, lighter(cardColours[2]), "DOOR", 3);
    door.box(146, 160, 14, 14, 0xFF303030u);
    add(a, "bg4cD_000", door, 0, 40);
    add(a, "bg4cDT_000", panel(170, 270, 0xFF000000u, "", 1), 0, 40);
}

void lunchSounds()
{
    for (const char* name : {"fx4cTS_001", "fx4cTS_002", "fx4cTS_003", "fx4cTT_001", "fx4cTT_002", "fx4cDB_001",
                             "fx4cTI_001", "fx4cBC_001", "fx4cSM_001", "fx4cSM_002"}) {
        effect(name);
    }
    for (const char* name : {"fx4cSM_101", "fx4cSM_201", "fx4cSM_301"}) {
        tone(name, 110, 1000);
    }
    tone("fx4cLP_002", 660, 400);
    music("mu4c_001");
    for (const char* name : {"vo4cSS_001", "vo4cSS_002", "vo4cSH_001", "vo4cSH_002", "vo4cSO_001", "vo4cSP_001",
                             "vo4cSW_001", "vo4cSI_001", "vo4cSI_002", "vo4cSI_003", "vo4cSI_004", "vo4cSI_005",
                             "vo4cSI_007"}) {
        line(name);
    }
    lines("vo4cSC_0%2.2d", 1, 12);
    lines("vo4cSS_%2.2d1", 1, 30);
}

} // namespace

void lunchRoomDemo()
{
    makeLevels();
    for (const char* a : {"LunchRoom", "LunchRoomIntro"}) {
        roomPictures(a);
        orderPictures(a);
    }
    introDoor("LunchRoomIntro");
    lunchSounds();
    movie("mv4cI_001", "LUNCH ROOM", cardColours[2]);
    textFile("LunchRoomData.dat", levelFile());
}

} // namespace Demo
