/*
 * Fills in-memory stores with drawn placeholder pictures, synthesised sounds and short movies,
 * then writes them out in one pass. The functions in the unnamed namespace name, size and place
 * the items of one screen and hand them to the helpers of demo_kit, which collect them in global
 * containers. writeDemoData drives this: it empties the containers, runs the builders, then turns
 * archives into .wad files and text files into level data under install, and sounds and movies
 * into files under disc. Since the containers are shared, building has to finish before writing
 * starts.
 */
#include "tools/demodata/demo_data.h"

#include "platform/movie_writer.h"
#include "tools/assetwriters/wv6_writer.h"
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Demo {
namespace {

// ---------------------------------------------------------------------------
// The pictures of every archive. Positions are stage coordinates (origin at
// the centre, y down) of each picture's centre.

void cursorArchive()
{
    // The arrow: its top-left corner is the pointer.
    Canvas arrow(15, 21, clear);
    // Row y is filled from x = 0 to y * 2 / 3, so the left edge is vertical and the right one
    // slopes: row 6 ends at x = 4, row 15 at x = 10. The first and last pixel of a row and the
    // whole of row 15 are black, which closes the outline round the white inside.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x <= y * 2 / 3 && x < 15; ++x) {
            arrow.set(x, y, x == 0 || x == y * 2 / 3 || y == 15 ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    // The shaft starts on the black bottom row and runs to row 20, the last one of the 21-pixel
    // canvas.
    arrow.box(4, 15, 3, 6, 0xFF000000u);
    add("cursor", "cursor", arrow, 0, 0);
    // The key-card cursors of the activity intros: all ten cards, or fewer.
    add("cursor", "CSR00_001", figure(25, 25, 0xFFE0C030u, "10"), 0, 0);
    add("cursor", "CSR00_002", figure(25, 25, 0xFFD04040u, "K"), 0, 0);
}

// The slots stand in two rows of three on the left; the reader on the right.
constexpr int slotX[3] = {-250, -150, -50};
constexpr int slotY[2] = {-40, 120};
constexpr int readerX = 200, readerY = 170;

void signInArchive()
{
    const std::string a = "SignIn";
    background(a, "bg1b_000", 0xFF506070u, "SIGN IN");
    // The column is i % 3 and the row i / 3, so character 4 stands at slotX[1], slotY[1] = (-150,
    // 120). Names count from 1, which is why i + 1 goes into them.
    for (int i = 0; i < 6; ++i) {
        const int x = slotX[i % 3], y = slotY[i / 3];
        const std::uint32_t colour = characterColours[i];
        add(a, format("ly1bcd_%d00", i + 1), panel(90, 140, colour, characters[i], 2), x, y);
        Canvas card = panel(80, 50, lighter(colour), "", 1);
        card.box(6, 8, 24, 34, colour);
        card.label(characters[i], 54, 25, 0xFF202020u, 1);
        // Laid 40 above the centre of its 140-high slot, the 50-high card stays within the slot's
        // picture.
        add(a, format("ly1bcd_%d01", i + 1), card, x, y - 40);
        add(a, format("bg1bcd_%d00", i + 1), figure(170, 200, colour, characters[i]), readerX, -80);
    }
    picture(a, "ly1bclck", readerX, readerY, 110, 24, 0xFF303030u, 0, "SLOT");
    picture(a, "ly1b_clk", readerX, readerY - 80, 200, 200, 0xFF707070u, 0, "READER");
    picture(a, "ly1btg_100", -150, 40, 320, 330, 0xFF607080u, 0, "RETURN");
    add(a, "bu1bc_000", panel(100, 40, 0xFF40B040u, "OK", 2), 140, 215, -1);
    add(a, "bu1bx_000", panel(100, 40, 0xFFC04040u, "CANCEL", 2), 260, 215, -1);
    // The card marks: ten cards in two rows over the reader, the eleventh all ten.
    for (int j = 0; j < 11; ++j) {
        const std::uint32_t colour = j < 10 ? cardColours[j] : 0xFFFFD700u;
        const std::string text = j < 10 ? std::string(1, static_cast<char>(std::toupper(cardLetter(j)))) : "ALL";
        // Ten marks fill two rows of five: j = 7 gives x = 110 + 2 * 40 = 190 and y = -215 + 28 =
        // -187. The wider eleventh goes below them at (280, -150). The pattern pads to two digits,
        // so the names run from ly1bcn_001 to ly1bcn_011.
        add(a, format("ly1bcn_0%2.2d", j + 1), panel(j < 10 ? 32 : 60, 22, colour, text, 2),
            j < 10 ? 110 + (j % 5) * 40 : 320 - 40, j < 10 ? -215 + (j / 5) * 28 : -150);
    }
}

// The locker: the door covers the inside until it has opened.
constexpr int cardX0 = -40, cardY0 = -160;

void lockerArchive()
{
    const std::string a = "Locker";
    background(a, "bg20_000", 0xFF705848u, "LOCKER");
    {
        // The things on the locker's back wall, which the highlights light up.
        Assets::Bytes& bytes = archives[a].records.back();
        Canvas wall(640, 480, 0xFF705848u);
        wall.box(0, 360, 640, 120, darker(0xFF705848u));
        // Canvas pixels count from the top-left corner, so a stage position becomes 320 + x - w /
        // 2 and 240 + y - h / 2. The clipboard at (-150, 120), 130 by 170, starts at pixel (105,
        // 275). These numbers must match the highlight and picture calls below, or the lit things
        // will not lie over the drawn ones.
        wall.box(320 - 150 - 65, 240 + 120 - 85, 130, 170, 0xFFD8C8A0u);
        wall.label("CLIPBOARD", 320 - 150, 240 + 120, 0xFF202020u, 1);
        wall.box(320 + 150 - 55, 240 + 160 - 60, 110, 120, 0xFF3A7A5Au);
        wall.label("ORGANISER", 320 + 150, 240 + 160, 0xFFFFFFFFu, 1);
        wall.box(320 - 150 - 65, 240 - 110 - 80, 130, 160, 0xFFB0D0E0u);
        wall.label("MIRROR", 320 - 150, 240 - 110, 0xFF202020u, 1);
        wall.label("LOCKER", 320, 18, 0xFFFFFFFFu, 2);
        bytes = pictureRecord("bg20_000", wall, 0, 0, 1000);
    }
    // Door frames: closed, then narrowing toward the hinge on the left.
    for (int i = 1; i <= 6; ++i) {
        // The widths run 460, 380, 300, 220, 140, 60. The centre -230 + w / 2 moves along with
        // them, from 0 to -200, so the left edge stays at -230 and the door appears to turn on it.
        const int w = 460 - (i - 1) * 80;
        Canvas door = panel(w, 440, 0xFF9098A8u, i == 1 ? "LOCKER DOOR" : "", 3);
        add(a, format("bg20_0%2.2d", i), door, -230 + w / 2, 0);
    }
    highlight(a, "bu20lk_000", 170, 0, 50, 70, 0xFFE0B020u, 0, "LOCK");
    highlight(a, "bg20cb_000", -150, 120, 130, 170, 0xFFD8C8A0u, 0, "CLIPBOARD");
    highlight(a, "bu202a_000", 150, 160, 110, 120, 0xFF3A7A5Au, 0, "ORGANISER");
    picture(a, "bu20mr_001", -150, -110, 130, 160, 0xFFB0D0E0u, 0, "MIRROR");
    for (int i = 1; i <= 4; ++i) {
        add(a, format("bg20cr_0%2.2d", i), panel(420, 300, 0xFF304050u, "SLIDE " + std::to_string(i), 3), 0, -20);
    }
    add(a, "bu20cr_000", panel(70, 60, 0xFF50A0C0u, "SLIDES", 1), 200, 40);
    add(a, "bu20ky_000", panel(80, 50, 0xFFC04040u, "QUIT", 2), 270, 210);
    for (int k = 0; k < 6; ++k) {
        // Both versions of a character's picture share one place and size and differ in
        // brightness; the a names get the full colour, the b names the lighter one.
        add(a, format("bu20id_a%2.2d", k + 1), panel(90, 110, characterColours[k], characters[k], 1), 40, 40);
        add(a, format("bu20id_b%2.2d", k + 1), panel(90, 110, lighter(characterColours[k]), characters[k], 1), 40, 40);
    }
    for (int i = 0; i < 10; ++i) {
        // Five cards to a row, 56 apart, with rows 50 apart: card 7 lies at x = -40 + 2 * 56 = 72,
        // y = -160 + 50 = -110. The names ending in 1 carry the full colour, those ending in 0 the
        // lighter one.
        const int x = cardX0 + (i % 5) * 56, y = cardY0 + (i / 5) * 50;
        add(a, format("bu20kc_4%c1", cardLetter(i)), panel(52, 44, cardColours[i], activityShort[i], 1), x, y);
        add(a, format("bu20kc_4%c0", cardLetter(i)), panel(52, 44, lighter(cardColours[i]), activityShort[i], 1), x, y);
    }
    add(a, "bu20kc_4l1", panel(80, 50, 0xFFFFD700u, "GOLD", 2), 20, 150);
    // The faces in the mirror, one archive per character.
    const char faces[6] = {'E', 'M', 'S', 'B', 'N', 'F'};
    for (int k = 0; k < 6; ++k) {
        // The format call leaves the name open at the end and animation() appends the two-digit
        // frame number, so the first archive, WobbletonMirror, holds ca20E_001 to ca20E_006. The
        // letters in faces follow the order of characters, so the two must be changed together.
        animation(std::string(characters[k]) + "Mirror", format("ca20%c_0", faces[k]), 6, -150, -110, 110, 140,
                  characterColours[k], characters[k]);
    }
}

void clipboardArchive()
{
    const std::string a = "clipboard";
    add(a, "bg20CL_000", panel(380, 440, 0xFFF0E8D0u, "", 1), 0, 0);
    for (int k = 0; k < 10; ++k) {
        // Ten rows 32 apart, from y = -150 to 138. The title and the empty box beside it share y,
        // so they read as one line.
        const int y = -150 + k * 32;
        add(a, format("ly20Ca_0%2.2d", k + 1), panel(220, 26, 0xFFF8F4E8u, activityShort[k], 2), -50, y);
        add(a, format("ly20tg_0%2.2d", k + 1), panel(40, 26, 0xFFF8F4E8u, "", 1), 120, y);
    }
    for (int n = 1; n <= 30; ++n) {
        // The numbers have the size and x of the empty boxes above but are stored with y = 0, not
        // with the y of a particular row.
        add(a, format("ly20n_0%2.2d", n), panel(40, 26, 0xFF306030u, std::to_string(n), 2), 120, 0);
    }
    for (int k = 0; k < 6; ++k) {
        add(a, format("ga20id_0%2.2d", k + 1), panel(100, 60, characterColours[k], characters[k], 2), 110, -195);
    }
}

void organiserArchive()
{
    const std::string a = "dadidiri";
    Canvas body = panel(440, 340, 0xFF3A7A5Au, "DADIDIRI", 3);
    // The three darker fields lie exactly under the buttons placed below. The body is 440 by 340
    // and centred on the stage, so a pixel becomes a stage position by taking off 220 and 170: the
    // first field has its centre at pixel (90, 275), which is (-130, 105), the place of SAVE. Move
    // a button and its field has to move too.
    body.box(40, 250, 100, 50, 0xFF2A5A4Au);
    body.box(170, 250, 100, 50, 0xFF2A5A4Au);
    body.box(360, 20, 60, 40, 0xFF2A5A4Au);
    add(a, "ly2a_001", body, 0, 0);
    for (int i = 0; i < 10; ++i) {
        const int x = -160 + (i % 5) * 80, y = -60 + (i / 5) * 70;
        add(a, format("bu2an_4%c0", cardLetter(i)), panel(64, 50, cardColours[i], activityShort[i], 1), x, y);
        highlight(a, format("bu2an_4%c1", cardLetter(i)), x, y, 64, 50, cardColours[i], 0, activityShort[i]);
    }
    const struct {
        const char* name;
        const char* text;
        int x, y;
    } buttons[] = {{"bu2as", "SAVE", -130, 105}, {"bu2ar", "RECEIVE", 0, 105}, {"bu2ac", "CLOSE", 170, -130}};
    for (const auto& b : buttons) {
        // The fifth letter of the name tells the buttons apart: c marks CLOSE, which gets the
        // smaller 60 by 40 size of its field in the body.
        const int w = b.name[4] == 'c' ? 60 : 100, h = b.name[4] == 'c' ? 40 : 50;
        add(a, std::string(b.name) + "_001", panel(w, h, 0xFF60B080u, b.text, 2), b.x, b.y);
        add(a, std::string(b.name) + "_002", panel(w, h, 0xFFE0E040u, b.text, 2), b.x, b.y);
    }
}

void levelScreenArchive()
{
    const std::string a = "LevelScreen";
    background(a, "bg30_000", 0xFF405070u, "LEVELS");
    for (int k = 1; k <= 30; ++k) {
        // Levels count from 1, so k - 1 gives the grid place, six to a row: level 8 is column 1,
        // row 1, at x = -260 + 62 = -198 and y = -150 + 62 = -88.
        const int x = -260 + ((k - 1) % 6) * 62, y = -150 + ((k - 1) / 6) * 62;
        // The last digit of the pattern is plain text that tells the three colourings apart: level
        // 8 yields bu30_081, bu30_082 and bu30_083, at one place and in one size.
        add(a, format("bu30_%2.2d1", k), panel(54, 50, 0xFF6080B0u, std::to_string(k), 3), x, y);
        add(a, format("bu30_%2.2d2", k), panel(54, 50, 0xFF90B0E0u, std::to_string(k), 3), x, y);
        add(a, format("bu30_%2.2d3", k), panel(54, 50, 0xFFE0C040u, std::to_string(k), 3), x, y);
    }
    for (int i = 0; i < 10; ++i) {
        add(a, format("bg30g%c_100", cardLetter(i)), panel(180, 140, cardColours[i], activityShort[i], 2), 200, -40);
    }
    // The locker button and the emblem, also in "activity" for the activities.
    picture(a, "if00l_000", -270, 205, 80, 50, 0xFF806040u, 0, "LOCKER");
    picture(a, "if00b_000", 270, 205, 80, 50, 0xFF406080u, 0, "LEVELS");
}

void activityArchive()
{
    const std::string a = "activity";
    picture(a, "if00l_000", -270, 205, 80, 50, 0xFF806040u, 0, "LOCKER");
    picture(a, "if00b_000", 270, 205, 80, 50, 0xFF406080u, 0, "LEVELS");
    for (int n = 1; n <= 30; ++n) {
        add(a, format("iflv_0%2.2d", n), panel(110, 30, 0xFF202020u, "LEVEL " + std::to_string(n), 2), 0, -220);
    }
    picture(a, "gldcrd_001", 0, 0, 220, 140, 0xFFFFD700u, 0, "GOLD CARD");
}

void introArchives()
{
    const struct {
        const char* scene;
        const char* code;
        const char* variant;
        int activity;
    } intros[] = {
        {"ScreamCollectionIntro", "4h", "000", 7}, {"CanisterStorageIntro", "4k", "000", 9},
        {"DoorTransportIntro", "4j", "000", 8},    {"MailRoomIntro", "4a", "100", 0},
        {"DoorVaultIntro", "4e", "000", 4},        {"ParkingLotIntro", "4d", "100", 3},
        {"SimulationRoomIntro", "4f", "000", 5},   {"DayCareIntro", "4b", "000", 1},
    };
    // Two door pictures go into the archive named after the scene, at one place and in one size: D
    // is the door itself, DT a plain black panel that covers the same area. For
    // ScreamCollectionIntro the names are bg4hD_000 and bg4hDT_000. The variant has to be listed
    // per scene because two of them use 100.
    for (const auto& intro : intros) {
        const std::string code = intro.code;
        const std::uint32_t colour = cardColours[intro.activity];
        background(intro.scene, "bg" + code + "_100", darker(colour), std::string(activityShort[intro.activity]) + " INTRO");
        Canvas door = panel(170, 270, lighter(colour), "DOOR", 3);
        door.box(130, 130, 14, 14, 0xFF303030u);
        add(intro.scene, "bg" + code + "D_" + intro.variant, door, 0, 40);
        add(intro.scene, "bg" + code + "DT_" + intro.variant, panel(170, 270, 0xFF000000u, "", 1), 0, 40);
    }
}

void pimArchive()
{
    const std::string a = "PimGame";
    // Tiles from right (index 0, "pimgmT_009") to left; the click tiles lie on them.
    for (int i = 0; i < 9; ++i) {
        // Index 0 is at x = 250 and index 8 at x = -230. The number in the name falls while the
        // label rises: i = 0 makes pimgmT_009 and pimgmT_900, both labelled 1.
        const int x = 250 - i * 60, y = 150;
        add(a, format("pimgmT_00%d", 9 - i), panel(54, 36, 0xFFB0A080u, std::to_string(i + 1), 2), x, y);
        add(a, format("pimgmT_%d00", 9 - i), panel(54, 36, 0xFFC8B898u, std::to_string(i + 1), 2), x, y);
    }
    add(a, "pimgmF_100", figure(30, 20, 0xFF604020u, ""), 0, 0);
    add(a, "pimgmC_100", figure(21, 21, 0xFF604020u, "F"), 0, 0);
    const struct {
        char state;
        const char* text;
    } states[] = {{'A', "WAIT"}, {'B', "IN"}, {'E', "WALK"}, {'G', "STEP"}, {'H', "NO"},
                  {'J', "BACK"}, {'K', "HUM"}, {'L', "YES"}, {'M', "CHEER"}};
    for (const auto& s : states) {
        // Odd frames are 86 high and even ones 90, so the figure bobs when its frames are played
        // in turn. The name is put together from two format() calls because one call takes a
        // single value: pimgmA_0 and 01 give pimgmA_001.
        for (int f = 1; f <= 4; ++f) {
            add(a, format("pimgm%c_0", s.state) + format("%2.2d", f),
                figure(60, 90 - (f % 2) * 4, 0xFFE08040u, s.text), 0, 150 - 60);
        }
    }
}

// Only the names are chosen here; the samples are made by the helpers and kept in memory until
// writeDemoData saves them. A name given twice still yields one file, because the sounds are keyed
// by name.
void allSounds()
{
    // Sign-in.
    effect("fx1bck_000");
    effect("fx1bsc_001");
    music("mu1b_001");
    voices("vo1bRP_0%2.2d", 1, 6);
    voices("vo1bRP_0%2.2d", 11, 16);
    voice("vo1bRW_001");
    voice("vo1bRI_001");
    voices("vo1bRA_0%2.2d", 2, 5);
    voice("vo1bRX_001");
    // Locker and clipboard.
    effect("fx20lk_000");
    effect("fx20co_000");
    effect("fx2a_000");
    music("mu20_001");
    for (const char* name : {"vo20RR_001", "vo20RE_001", "vo20RI_001", "vo20ME_001", "vo20ME_002", "vo1aSC_002"}) {
        voice(name);
    }
    voices("vo20RC_0%2.2d", 1, 10);
    // Organiser.
    effect("fx2ac1_000");
    effect("fx2ac1_001");
    voices("vo2aMP_0%2.2d", 1, 6);
    // Level screen, activity frame and the activities' completion voices.
    effect("fx30CK_001");
    effect("fx30MN_001");
    voices("vo30RC_0%2.2d", 1, 9);
    voice("vo00MK_001");
    voice("vo00MK_003");
    // The activities' closing line after a confirmed exit.
    voice("vo4aMC_013");
    for (const char* name : {"vo4aRL_001", "vo4bRC_001", "vo4cRL_001", "vo4dRL_001", "vo4eRL_001", "vo4fRC_001",
                             "vo4gRB_001", "vo4hRL_001", "vo4jRL_001", "vo4kRB_001"}) {
        voice(name);
    }
    for (int i = 0; i < 10; ++i) {
        for (int variant = 1; variant <= 3; ++variant) {
            // Three tunes for each of the ten card letters, from mu4a_100 to mu4k_300.
            music(format("mu4%c_", cardLetter(i)) + format("%d00", variant));
        }
    }
    // Pim.
    music("mu00_B00");
    voices("vo00BG_0%2.2d", 1, 4);
}

void shellMovies()
{
    movie("mvQXLogo", "LOGO", 0xFF203060u);
    movie("mv10_001", "OPENING", 0xFF305020u);
    movie("mv1cI_001", "ORIENTATION", 0xFF503020u);
    const char awards[3] = {'D', 'M', 'Y'};
    const char* const awardTitles[3] = {"DAY", "MONTH", "YEAR"};
    for (int kind = 0; kind < 3; ++kind) {
        for (int k = 0; k < 6; ++k) {
            char name[32];
            // The letter comes from awards and the number counts the characters from 1, so awards
            // and awardTitles must keep the same order: kind 1, k 2 is mv2bSM_003 with the title
            // MONTH Gaddle.
            std::snprintf(name, sizeof name, "mv2bS%c_0%2.2d", awards[kind], k + 1);
            movie(name, std::string(awardTitles[kind]) + " " + characters[k], characterColours[k]);
        }
    }
    const struct {
        const char* code;
        int activity;
    } intros[] = {{"4h", 7}, {"4k", 9}, {"4j", 8}, {"4a", 0}, {"4e", 4}, {"4d", 3}, {"4f", 5}};
    for (const auto& intro : intros) {
        movie(std::string("mv") + intro.code + "I_001", std::string(activityShort[intro.activity]),
              cardColours[intro.activity]);
    }
}

// Draws one movie from its spec: twelve frames, followed by three rising notes appended one after
// the other to a single sample track. Frames are made here, at writing time, so the list of movies
// itself stays small.
plat::movie::TestMovie movieOf(const MovieSpec& spec)
{
    plat::movie::TestMovie movie;
    movie.width = 160;
    movie.height = 120;
    movie.frameMs = 250;
    for (int f = 0; f < 12; ++f) {
        // The ground changes after two frames: 0 and 1 are in the full colour, 2 and 3 darker,
        // then again from the start.
        const std::uint32_t ground = f % 4 < 2 ? spec.colour : darker(spec.colour);
        Canvas c(movie.width, movie.height, ground);
        c.frame(4, lighter(spec.colour));
        c.label(spec.title, 80, 50, 0xFFFFFFFFu, 2);
        c.label(spec.name, 80, 80, lighter(spec.colour), 1);
        // A progress bar: 11 pixels wide in the first frame and 140 in the last, which leaves a
        // margin of 10 on both sides of the 160-pixel picture.
        c.box(10, 104, (f + 1) * 140 / 12, 6, 0xFFFFFFFFu);
        movie.frames.push_back(c.pixels);
    }
    for (const int hertz : {392, 494, 587}) {
        const auto part = plat::movie::tone(movie.sampleRate, 1, hertz, 1000, 5000);
        movie.samples.insert(movie.samples.end(), part.begin(), part.end());
    }
    return movie;
}

void makeFolder(const std::filesystem::path& folder)
{
    // With an error_code the call reports failure by value, so the message can name the folder. A
    // folder that already exists is no error, which lets the tool run again over its own output.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
    }
}

} // namespace

Counts writeDemoData(const std::string& install, const std::string& disc)
{
    // The containers are global and outlive a call. Without this, a second run would append the
    // same pictures to the archives again and list the movies twice.
    clearAll();
    cursorArchive();
    signInArchive();
    lockerArchive();
    clipboardArchive();
    organiserArchive();
    levelScreenArchive();
    activityArchive();
    introArchives();
    pimArchive();
    allSounds();
    shellMovies();
    activityDemos();

    Counts counts;
    // The archives come with the installation.
    const std::filesystem::path data = std::filesystem::path(install) / "data";
    // Making install/data also makes install itself, which the level files at the end rely on, as
    // no separate call is made for it.
    makeFolder(data);
    for (const auto& [name, archive] : archives) {
        Assets::WadWriter wad;
        for (const Assets::Bytes& r : archive.records) {
            // Records go in as they were added, so the order of the add() calls is the order in
            // the .wad file.
            wad.add(r);
        }
        wad.write((data / (name + ".wad")).string());
        ++counts.archives;
        counts.pictures += archive.pictures;
    }
    // Sounds and movies are read from the disc.
    const std::filesystem::path audio = std::filesystem::path(disc) / "audio";
    makeFolder(audio);
    for (const auto& [name, samples] : sounds) {
        Assets::Wv6Options options;
        // Must equal the rate notes() computes with; another value here would change pitch and
        // length of the sounds.
        options.sampleRate = 22050;
        options.name = name;
        Assets::writeFile((audio / (name + ".wv6")).string(), Assets::writeWv6(samples, options));
        ++counts.sounds;
    }
    const std::filesystem::path movieFolder = std::filesystem::path(disc) / "Movies";
    makeFolder(movieFolder);
    for (const MovieSpec& spec : movies) {
        std::string error;
        const std::string path = (movieFolder / (spec.name + ".mov")).string();
        // A failure comes back as false plus a text and is turned into an exception here. The
        // files written before it stay on the disc, as nothing is rolled back.
        if (!plat::movie::writeTestMovie(path, movieOf(spec), error)) {
            throw std::runtime_error("cannot write " + path + ": " + error);
        }
        ++counts.movies;
    }
    // Level data lie in the installation, the game's working folder.
    for (const auto& [fileName, text] : textFiles) {
        // The text is copied byte for byte; textFile() has already put in the line ends.
        const Assets::Bytes bytes(text.begin(), text.end());
        Assets::writeFile((std::filesystem::path(install) / fileName).string(), bytes);
        ++counts.levelFiles;
    }
    return counts;
}

} // namespace Demo
