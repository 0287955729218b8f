// The simulation room's demo data: a room of 15 × 10 cells of 40 pixels and a
// wide one of 30 × 10, each with its walls and exit door drawn into the
// background and written into every level's floor map alike, the spotlight
// frames, the closing curtain and the toys (sounding, talking, pushing); and
// thirty levels that add talking toys, pushers, a smaller spotlight and the
// wide room, each with a safe way from the start to the exit.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace Demo {
namespace {

const std::string room = "SimulationRoom";

constexpr int cell = 40;
// Both are stage coordinates with the origin in the middle of a 640 × 480 screen. Cell (0, 0)
// therefore starts at pixel 320 - 280 - 20 = 20 across and 240 - 170 - 20 = 50 down in
// roomPicture.
constexpr int gridX = -280, gridY = -170;   // the centre of cell (0, 0)
constexpr int rows = 10;

using Map = std::vector<std::string>;

// The two rooms: outer walls, an exit door on the right and inner walls.
Map roomMap(int columns)
{
    // The map is indexed row first, map[r][c], with one character a cell: '-' floor, '*' wall, '#'
    // exit, and later the toys' letters.
    Map map(rows, std::string(static_cast<std::size_t>(columns), '-'));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (r == 0 || r == rows - 1 || c == 0 || c == columns - 1) {
                map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '*';
            }
        }
    }
    // Fills column c from row r0 to row r1, both included.
    auto wall = [&](int c, int r0, int r1) {
        for (int r = r0; r <= r1; ++r) {
            map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '*';
        }
    };
    // The walls hang from the top and rise from the bottom in turn. Column 5 is open only in rows
    // 6 to 8 and column 10 only in rows 1 to 3, so the way to the exit has to weave. A new wall
    // must leave a gap, or safeWay finds nothing.
    wall(5, 1, 5);
    wall(10, 4, 8);
    if (columns > 15) {
        wall(15, 1, 5);
        wall(20, 4, 8);
        wall(25, 1, 6);
    }
    // The door replaces a piece of the right outer wall, so it has to be set after the loop that
    // draws the border.
    map[4][static_cast<std::size_t>(columns - 1)] = '#';
    return map;
}

// The cells of a shortest way from start to the exit over floor and sound toys; empty when none.
std::vector<std::pair<int, int>> safeWay(const Map& map, int c0, int r0)
{
    const int columns = static_cast<int>(map[0].size());
    // Breadth-first search over cells numbered r * columns + c; in the 15-column room (1, 8) is
    // 121, and 121 % 15 and 121 / 15 give 1 and 8 back. The array holds the cell each one was
    // reached from and also marks visits: -1 means not reached yet.
    std::vector<int> from(static_cast<std::size_t>(columns * rows), -1);
    std::deque<int> queue{r0 * columns + c0};
    // The start is its own predecessor, which marks it visited and ends the walk back from the
    // exit.
    from[static_cast<std::size_t>(r0 * columns + c0)] = r0 * columns + c0;
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        const int c = at % columns, r = at / columns;
        if (map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#') {
            std::vector<std::pair<int, int>> way;
            // Walks back from the exit and stops before adding the start, so the way holds the
            // exit but not the start. The cells come out last first, hence the reverse below.
            for (int k = at; k != from[static_cast<std::size_t>(k)]; k = from[static_cast<std::size_t>(k)]) {
                way.emplace_back(k % columns, k / columns);
            }
            std::reverse(way.begin(), way.end());
            return way;
        }
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
            const int nc = c + s[0], nr = r + s[1];
            // The bounds are tested before the map is read, as cells in the outer ring have
            // neighbours outside it.
            if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) {
                continue;
            }
            const char k = map[static_cast<std::size_t>(nr)][static_cast<std::size_t>(nc)];
            const int next = nr * columns + nc;
            // Walls, talking toys and pushers all block the way. Marking a cell when it is queued,
            // not when it is taken out, keeps it from being queued twice.
            if ((k == '-' || k == '#' || (k >= 'a' && k <= 'd')) && from[static_cast<std::size_t>(next)] < 0) {
                from[static_cast<std::size_t>(next)] = at;
                queue.push_back(next);
            }
        }
    }
    return {};
}

// The letter ties a toy together: it is the cell's character in the floor map and part of the
// names of the toy's frames and sound. A letter that levelFile places needs a row in the table
// below to get them.
struct Toy {
    char letter;
    const char* label;
    std::uint32_t colour;
    Shape shape;
};
// Sounding (a-d), talking (e-t: the level is lost) and pushing toys (w up, x right, y down, z left).
const Toy toyTable[] = {
    {'a', "BELL", 0xFFF0D040u, Shape::round},   {'b', "DRUM", 0xFFD08040u, Shape::hexagon},
    {'c', "HORN", 0xFFF0A060u, Shape::diamond}, {'d', "CHIME", 0xFFD0F060u, Shape::ring},
    {'e', "ROBOT", 0xFFE03030u, Shape::square}, {'f', "DOLL", 0xFFE04080u, Shape::square},
    {'g', "PARROT", 0xFFE06020u, Shape::triangle}, {'h', "CLOWN", 0xFFD02060u, Shape::star},
    {'j', "RADIO", 0xFFC03030u, Shape::square}, {'k', "TEDDY", 0xFFB04040u, Shape::round},
    {'m', "PUPPET", 0xFFE05050u, Shape::triangle}, {'n', "GHOST", 0xFFD0D0E0u, Shape::round},
    {'q', "TALKER", 0xFFF04040u, Shape::star},  {'t', "PHONE", 0xFFB02020u, Shape::hexagon},
    {'w', "UP", 0xFF3080E0u, Shape::triangle},  {'x', "RIGHT", 0xFF3080E0u, Shape::triangle},
    {'y', "DOWN", 0xFF3080E0u, Shape::triangle}, {'z', "LEFT", 0xFF3080E0u, Shape::triangle},
};

Canvas roomPicture(const Map& map, const char* title)
{
    const int columns = static_cast<int>(map[0].size());
    // The 15-column room needs 15 * 40 + 40 = 640 pixels, the wide one 1240, which leaves a margin
    // of 20 on both sides of the grid.
    const int w = std::max(640, columns * cell + 40);
    Canvas c(w, 480, 0xFF304050u);
    const int left = 320 + gridX - cell / 2, top = 240 + gridY - cell / 2;
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < columns; ++col) {
            const char k = map[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
            const int x = left + col * cell, y = top + r * cell;
            if (k == '*') {
                // The second box lies 2 pixels inside the first, which leaves a darker rim round
                // the wall cell.
                c.box(x, y, cell, cell, 0xFF806050u);
                c.box(x + 2, y + 2, cell - 4, cell - 4, 0xFF9A7060u);
            } else if (k == '#') {
                c.box(x, y, cell, cell, 0xFF30C040u);
                c.label("EXIT", x + cell / 2, y + cell / 2, 0xFFFFFFFFu, 2);
            } else {
                // Neighbouring floor cells differ in the parity of r + col, which gives a
                // chequered floor that shows the grid.
                c.box(x, y, cell, cell, (r + col) % 2 ? 0xFFC8C0B0u : 0xFFB8B0A0u);
            }
        }
    }
    c.label(title, 320, 6, 0xFFFFFFFFu, 1);
    return c;
}

void pictures()
{
    const Map normal = roomMap(15), wide = roomMap(30);
    add(room, "bg4f_100", roomPicture(normal, "SIMULATION ROOM"), 0, 0, 1000);
    Canvas wideRoom = roomPicture(wide, "SIMULATION ROOM");
    // The offset is 1240 / 2 - 320 = 300, half the extra width. Taken as the picture's centre it
    // puts the left edge at 300 - 620 = -320, where the normal room's edge lies, so gridX holds
    // for both rooms.
    add(room, "bg4f_200", wideRoom, wideRoom.width / 2 - 320, 0, 1000);
    picture(room, "ly4tg_000", gridX, gridY, cell, cell, 0xFF000000u);
    add(room, "ly4f_200", outline(640, 480, 0xFF202830u, 8), 0, 0, 500);
    add(room, "ly4f_201", outline(wideRoom.width, 480, 0xFF202830u, 8), wideRoom.width / 2 - 320, 0, 500);
    // The spotlight: the dim frame round the lit window, the dark one round the dimmed ring.
    add(room, "ly4f_400", outline(3 * cell, 3 * cell, 0xFFFFF0A0u, 3), 0, 0, -500);
    // The names ending in 1 are the smaller spotlight: a lit frame of 50 pixels instead of 120,
    // and a dim one of 120 instead of 200.
    add(room, "ly4f_401", outline(cell + 10, cell + 10, 0xFFFFF0A0u, 3), 0, 0, -500);
    add(room, "ly4f_500", outline(5 * cell, 5 * cell, 0xFF605830u, 2), 0, 0, -510);
    add(room, "ly4f_501", outline(3 * cell, 3 * cell, 0xFF605830u, 2), 0, 0, -510);
    // The closing curtains: open at first, drawn together from both sides.
    for (const auto& [name, width] : {std::pair<const char*, int>{"ga4fk1_0", 640}, {"ga4fk2_0", wideRoom.width}}) {
        for (int f = 1; f <= 4; ++f) {
            Canvas curtain(width, 480, clear);
            // The width of one side's curtain: 0, 106, 213 and 320 pixels for frames 1 to 4 at
            // width 640, so the two halves meet in the last frame. Multiplying before dividing by
            // 3 makes the last one exactly half the width.
            const int part = width / 2 * (f - 1) / 3;
            curtain.box(0, 0, part, 480, 0xFF802030u);
            curtain.box(width - part, 0, part, 480, 0xFF802030u);
            frame(room, name, f, curtain, width / 2 - 320, 0, -2000);
        }
    }
    for (const Toy& toy : toyTable) {
        for (int f = 1; f <= 2; ++f) {
            // The shape is 34 pixels in frame 1 and 32 in frame 2, so the toy pulses when the two
            // alternate.
            Canvas c = shaped(toy.shape, cell - 4 - f * 2, cell - 4 - f * 2, toy.colour, toy.label, 1);
            // The pushers w to z are the table's last letters and no other toy's letter reaches
            // 'w', so one comparison picks them out.
            if (toy.letter >= 'w') {
                // A pusher's arrow on a blue ground.
                c = panel(cell - 4, cell - 4, f == 1 ? toy.colour : lighter(toy.colour), toy.label, 1);
            }
            frame(room, std::string("ga4fb") + toy.letter + "_0", f, c, 0, 0);
        }
    }
}

void roomSounds()
{
    for (const char* name : {"fx4fPB_001", "fx4fWN_001", "fx4fPF_001", "fx4fBp_001"}) {
        effect(name);
    }
    tone("fx4fFF_001", 523, 1200);
    // Going through the table gives a toy added there its sound as well as its frames; 'a' makes
    // fx4fBa_001.
    for (const Toy& toy : toyTable) {
        effect(std::string("fx4fB") + toy.letter + "_001");
    }
    for (const char* name : {"vo4fST_001", "vo4fST_002", "vo4fSF_001"}) {
        line(name);
    }
    // As a printf format %3.3d pads to three digits, so 1 gives vo4fSH_001, the form of the names
    // written out above.
    lines("vo4fSH_%3.3d", 1, 3);
    lines("vo4fSS_%3.3d", 1, 2);
    lines("vo4fSW_%3.3d", 1, 8);
    lines("vo4fSC_%3.3d", 1, 8);
}

std::string levelFile()
{
    const char talkers[] = "efghjkmnqt";
    const char pushers[] = "wxyz";
    // A fixed seed makes the file the same on each run. The generator runs on through the levels,
    // so one more or one fewer draw in a level moves the toys of those after it.
    unsigned seed = 777;
    // A linear congruential generator returning 0 to n - 1; n must be above zero. The unsigned
    // product wraps by design, and the shift drops the low bits, which repeat after short periods.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    std::string text;
    for (int l = 1; l <= 30; ++l) {
        const bool wideRoom = l >= 21;
        Map map = roomMap(wideRoom ? 30 : 15);
        const int columns = static_cast<int>(map[0].size());
        // Odd levels start at the bottom left, in row 8, and even ones at the top left, in row 1.
        const int startColumn = 1, startRow = l % 2 ? rows - 2 : 1;
        // The way is found while the room is still empty. Toys are then kept off it, so none of
        // them can close it.
        const std::vector<std::pair<int, int>> way = safeWay(map, startColumn, startRow);
        // The start is tested on its own because safeWay leaves it out.
        auto onWay = [&](int c, int r) {
            return (c == startColumn && r == startRow) ||
                   std::find(way.begin(), way.end(), std::make_pair(c, r)) != way.end();
        };
        // Toys on the floor off the safe way: sounding ones first, talking and pushing ones as the levels rise.
        const int talking = std::min(10, 1 + l / 2 + (wideRoom ? 3 : 0));
        const int sounding = 1 + l % 3;
        // None up to level 10, one from level 11, then one more every five levels: 2 at 16, 3 at
        // 21, 4 at 26.
        const int pushing = l >= 11 ? 1 + (l - 11) / 5 : 0;
        std::vector<char> letters;
        for (int k = 0; k < sounding; ++k) {
            // The level number shifts the first letter, so the choice changes from level to level:
            // level 1 has two sounding toys, b and c.
            letters.push_back(static_cast<char>('a' + (l + k) % 4));
        }
        for (int k = 0; k < talking; ++k) {
            letters.push_back(talkers[(l + k) % 10]);
        }
        for (int k = 0; k < pushing; ++k) {
            letters.push_back(pushers[(l + k) % 4]);
        }
        for (const char letter : letters) {
            // Draws cells inside the outer walls until one is plain floor off the way. After 200
            // misses the toy is left out silently, so a level can hold fewer toys than letters.
            for (int tries = 0; tries < 200; ++tries) {
                const int c = 1 + next(columns - 2), r = 1 + next(rows - 2);
                char& k = map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                if (k == '-' && !onWay(c, r)) {
                    k = letter;
                    break;
                }
            }
        }
        text += "[Level" + std::to_string(l) + "]\nStartPos=" + std::to_string(startColumn) + " " +
                std::to_string(startRow) + "\n";
        // The last five levels of the normal room and the last five of the wide one.
        if ((l >= 16 && l <= 20) || l >= 26) {
            text += "smallerViewPort=1\n";
        }
        text += "FloorMap\n";
        for (const std::string& r : map) {
            std::string cells;
            for (const char k : r) {
                // A space goes between cells but not before the first, so a row reads "* - - *".
                cells += (cells.empty() ? "" : " ") + std::string(1, k);
            }
            text += "\trow=" + cells + "\n";
        }
        text += "\n";
    }
    return text;
}

} // namespace

void simulationRoomDemo()
{
    pictures();
    roomSounds();
    textFile("SimulationRoomData.dat", levelFile());
}

} // namespace Demo
