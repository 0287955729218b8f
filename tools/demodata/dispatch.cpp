/*
 * Fills two picture archives with the same board of slots, colour buttons, folders, tabs and
 * flights, then adds the sounds and a level file of folder codes. board does the shared drawing
 * once for each archive, so both scenes use the same record names and positions, and dispatchDemo
 * adds what belongs to one scene alone. levelText works out thirty levels by arithmetic on the
 * level number, so each run gives the same text.
 */
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <cstdio>
#include <string>

namespace Demo {
namespace {

// The board on the 640 × 480 stage: seven slots above, six below them, four
// rows of five buttons under the board (row 1 at the top), the clock on the
// right and the start button at the place the dispatch puts it.
constexpr int slotW = 60, slotH = 80;
constexpr int folderW = 56;
constexpr int buttonW = 56, buttonH = 32;
constexpr int clockX = 275, clockY = -20;
constexpr int startX = 285, startY = 135;
constexpr int tabDepth = 50, flightDepth = 20;

// The three tables run in parallel: index c gives a colour's letter, word and fill. The letters go
// in lower case into the level file's codes and in upper case into the record names, so a new
// order must be made in all three at once.
const char colourLetters[5] = {'b', 'o', 'p', 'y', 'w'};
const char* const colourNames[5] = {"BLUE", "ORANGE", "PURPLE", "YELLOW", "WHITE"};
const std::uint32_t colours[5] = {0xFF3060E0u, 0xFFF09020u, 0xFFB040C0u, 0xFFF0E030u, 0xFFF0F0F0u};

// Slots count from 1. Slots 1 to 7 run from x -270 to 210 and slots 8 to 13 from -230 to 170, so
// the lower row sits half a step, 40 px, to the right.
int slotX(int s) { return s <= 7 ? -270 + (s - 1) * 80 : -230 + (s - 8) * 80; }
int slotY(int s) { return s <= 7 ? -120 : -20; }
int buttonX(int c) { return -140 + c * 70; }
// Rows count from 1, though the columns of buttonX count from 0; rows 1 to 4 lie at y 60 to 180.
int buttonY(int row) { return 60 + (row - 1) * 40; }

// Holds only for 'a' to 'z', which is all that colourLetters contains.
char upper(char c) { return static_cast<char>(c - 'a' + 'A'); }

// A frame of the given colour around a clear middle.
Canvas ring(int w, int h, int thickness, std::uint32_t colour)
{
    Canvas c(w, h, clear);
    c.frame(thickness, colour);
    return c;
}

// What both scenes show: background, start button, pointer, buttons, slots,
// tab positions, folders, tabs and flights. Each scene has its own archive.
void board(const std::string& a, const std::string& title)
{
    background(a, "bg4g_001", 0xFF405868u, title);
    add(a, "Cs4g_001", panel(60, 40, 0xFF30A040u, "START", 2), startX, startY, -10);
    Canvas hand = figure(20, 24, 0xFFF0D0B0u, "");
    hand.box(8, 0, 4, 10, 0xFF806040u);
    add(a, "Cs4g_002", hand, 0, 0, -100);
    for (int c = 0; c < 5; ++c) {
        for (int row = 1; row <= 4; ++row) {
            // The row ends the number of the plain picture and leads that of the pressed one: blue
            // in row 2 is Bu4gSB_002, pressed Bu4gSB_200.
            add(a, format("Bu4gS%c_00", upper(colourLetters[c])) + std::to_string(row),
                panel(buttonW, buttonH, colours[c], colourNames[c], 1), buttonX(c), buttonY(row), -10);
            // The label is left out of panel and drawn afterwards so that it can sit 2 px lower,
            // as if pushed in.
            Canvas down = panel(buttonW, buttonH, darker(colours[c]), "", 1);
            down.frame(4, 0xFF202020u);
            down.label(colourNames[c], buttonW / 2, buttonH / 2 + 2, textColour(darker(colours[c])), 1);
            add(a, format("Bu4gS%c_", upper(colourLetters[c])) + std::to_string(row) + "00", down, buttonX(c),
                buttonY(row), -10);
        }
    }
    for (int s = 1; s <= 13; ++s) {
        const int x = slotX(s), y = slotY(s);
        add(a, (s < 10 ? "Ly4gBT_00" : "Ly4gBT_0") + std::to_string(s), ring(slotW, slotH, 2, 0xFF202020u), x, y,
            900);
        // Four tab places 14 px apart, centred on the slot from x - 21 to x + 21.
        for (int j = 1; j <= 4; ++j) {
            add(a, "Ly4gT" + std::to_string(s) + "_00" + std::to_string(j), Canvas(4, 4, 0xFF000000u),
                x - 21 + (j - 1) * 14, y - 28, 900);
        }
        // Three places, centred the same way from x - 14 to x + 14. Their number stands in the
        // hundreds, _100 to _300, so they cannot clash with _001 to _004 above.
        for (int j = 1; j <= 3; ++j) {
            add(a, "Ly4gT" + std::to_string(s) + "_" + std::to_string(j) + "00", Canvas(4, 4, 0xFF000000u),
                x - 14 + (j - 1) * 14, y - 28, 900);
        }
        // Delivered folders lie where the slot is, as both scenes show them.
        Canvas done = panel(folderW, slotH, 0xFF80C080u, "", 1);
        done.label("DONE", folderW / 2, 46, 0xFF204020u, 1);
        done.label(std::to_string(s), folderW / 2, 62, 0xFF204020u, 2);
        add(a, format("Ly4gF_0%2.2d", s), done, x, y, 100);
    }
    Canvas folder = panel(folderW, slotH, 0xFFE8D8A0u, "", 1);
    // The word sits low, at 56 of 80 px, which keeps the row of tab places, 12 px from the top,
    // free.
    folder.label("FOLDER", folderW / 2, 56, 0xFF605030u, 1);
    add(a, "Ly4gFd_001", folder, 0, 0, 100);
    for (int c = 0; c < 5; ++c) {
        const char letter = upper(colourLetters[c]);
        add(a, format("Ga4gD%c_001", letter), panel(12, 12, colours[c], "", 1), 0, 0, tabDepth);
        Canvas lit = panel(16, 16, lighter(colours[c]), "", 1);
        lit.frame(2, 0xFFFFFFFFu);
        add(a, format("Ga4gD%c_002", letter), lit, 0, 0, tabDepth - 1);
    }
    // The flights (up to the right, straight up, up to the left): an envelope
    // on its way, then five frames of its landing.
    const char* const ways[3] = {"R", "U", "L"};
    for (int k = 1; k <= 3; ++k) {
        for (int f = 1; f <= 6; ++f) {
            // Frame 1 is the 28 px envelope; frames 2 to 6 grow from 32 to 64 px. The name joins
            // way and frame: ga4gPA_202 is the second frame straight up.
            Canvas frame = f == 1 ? figure(28, 28, 0xFFFFFFFFu, ways[k - 1])
                                  : figure(16 + f * 8, 16 + f * 8, lighter(0xFFF0E030u), "*");
            add(a, "ga4gPA_" + std::to_string(k) + format("%2.2d", f), frame, 0, 0, flightDepth);
        }
    }
}

std::string levelText()
{
    std::string text;
    for (int level = 1; level <= 30; ++level) {
        // More folders, longer codes, less time and quicker tabs as the levels rise.
        const int folders = level <= 2 ? 2 : level <= 6 ? 3 : level <= 26 ? 3 + (level - 7) / 4 : 8;
        std::string list;
        for (int k = 0; k < folders; ++k) {
            // 7 and 13 share no factor, so the folders of a level get different slots. Level 1
            // gives 5 % 13 + 1 = 6 and 12 % 13 + 1 = 13.
            const int slot = (level * 5 + k * 7) % 13 + 1;
            int tabs = 2;
            if (level >= 4 && level < 13) {
                tabs = 2 + (level + k) % 2;
            } else if (level >= 13 && level < 21) {
                tabs = 3;
            } else if (level >= 21) {
                tabs = level >= 26 ? 4 : 3 + (level + k) % 2;
            }
            list += (k > 0 ? " " : "") + std::to_string(slot) + ":";
            for (int j = 0; j < tabs; ++j) {
                // Steps of 1 or 2 through five colours keep the tabs of one code different.
                // Folders five apart start on the same colour but step differently, so among at
                // most eight folders no two codes begin with the same pair. Level 1 reads 6:yw
                // 13:bp.
                list += colourLetters[(level * 3 + k * 2 + j * (k % 2 + 1)) % 5];
            }
        }
        // Multiplying before dividing spreads the loss over the levels: 150 at level 1, 149 at
        // level 2, 95 at level 30.
        const int time = 150 - (level - 1) * 55 / 29;
        const int speed = level <= 10 ? 8 : level <= 20 ? 7 : 6;
        text += "[Level " + std::to_string(level) + "]\nfolders=" + list + "\ntime=" + std::to_string(time) +
                "\nspeed=" + std::to_string(speed) + "\n\n";
    }
    // The intro's slots and codes are fixed rather than computed, and its section has no time
    // entry.
    text += "[Intro]\nfolders=4:bop 10:wy\nspeed=8\n";
    return text;
}

} // namespace

void dispatchDemo()
{
    board("Dispatch", "DISPATCH");
    animation("Dispatch", "ga4gck_", 16, clockX, clockY, 60, 60, 0xFFD0D0D0u, "TIME");

    const std::string intro = "DispatchIntro";
    board(intro, "DISPATCH INTRO");
    Canvas door = panel(170, 270, lighter(cardColours[6]), "DOOR", 3);
    door.box(130, 130, 14, 14, 0xFF303030u);
    add(intro, "bg4gD_000", door, 0, 40);
    add(intro, "bg4gDT_000", panel(170, 270, 0xFF000000u, "", 1), 0, 40);
    picture(intro, "ga4gcl_100", 200, -200, 180, 30, 0xFFF8F4E8u, 0, "WATCH THE CODE");
    picture(intro, "ga4gcl_200", 200, -200, 180, 30, 0xFFF8F4E8u, 0, "NOW YOUR TURN");
    // Each ring is 4 px larger than a folder on every side, so the 3 px one leaves a 1 px gap
    // around it and the 4 px one touches it.
    add(intro, "Bg4gFS_001", ring(folderW + 8, slotH + 8, 3, 0xFFFFFFFFu), 0, 0, 100);
    add(intro, "Bg4gFS_002", ring(folderW + 8, slotH + 8, 4, 0xFFFFE040u), 0, 0, 100);

    voice("vo4gMA_009");
    voices("vo4gMH_0%2.2d", 1, 4);
    voices("vo4gME_0%2.2d", 1, 11);
    for (const char* name : {"vo4gMC_001", "vo4gRC_001", "vo4gMC_002", "vo4gMA_001", "vo4gMA_003", "vo4gMA_004",
                             "vo4gMA_006", "vo4gMA_007", "vo4gMA_008"}) {
        voice(name);
    }
    music("mu4g_001");
    textFile("DispatchData.dat", levelText());
}

} // namespace Demo
