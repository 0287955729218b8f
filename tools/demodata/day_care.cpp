// The day care's demo data: nine cribs, a shelf of twelve toys and the diaper,
// babies whose five moods each have their own face, colour and word, the goal
// posters and the clock; the intro's door, its door movie and intro movie; and
// thirty levels from one baby and two toys to six babies, Pim and dirty diapers.
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Demo {
namespace {

const std::string room = "DayCare";

const char* const babyNames[9] = {"PIM", "GADDLE", "ZUMBLE", "VOSSA", "DRUBB", "TUPP", "MIRK", "TUPP 2", "DRUBB 2"};
const std::uint32_t babyColours[9] = {0xFFE08040u, 0xFF5CB85Cu, 0xFF4C8CD8u, 0xFFD84C8Cu, 0xFF40B0B0u,
                                      0xFFE0A030u, 0xFF9060D0u, 0xFFC0A040u, 0xFF60A0A0u};
// Toys in the table's order, with the prefix of their pictures.
struct Toy {
    const char* name;
    const char* prefix;
    const char* label;
    std::uint32_t colour;
    Shape shape;
};
const Toy toys[12] = {
    {"bear", "ga4bta", "BEAR", 0xFF9A6030u, Shape::round},     {"block", "ga4btb", "BLOCK", 0xFFD03030u, Shape::square},
    {"ball", "ga4btc", "BALL", 0xFF3080E0u, Shape::round},     {"rattle", "ga4btd", "RATTLE", 0xFFE0C020u, Shape::diamond},
    {"pacifier", "ga4bte", "PACI", 0xFFF080B0u, Shape::ring},  {"rings", "ga4btf", "RINGS", 0xFF40B040u, Shape::ring},
    {"food", "ga4btg", "FOOD", 0xFFF09030u, Shape::hexagon},   {"phone", "ga4bth", "PHONE", 0xFF404040u, Shape::square},
    {"bottle", "ga4btj", "BOTTLE", 0xFFF0F0F0u, Shape::triangle}, {"blanket", "ga4btk", "BLANKET", 0xFF8060D0u, Shape::square},
    {"helicopter", "ga4btl", "HELI", 0xFF20A0A0u, Shape::cross}, {"car", "ga4btm", "CAR", 0xFFC02060u, Shape::star},
};

int placeX(int n) { return -245 + (n % 3) * 112; }
int placeY(int n) { return -150 + (n / 3) * 104; }
int slotX(int k) { return -222 + k * 40; }
constexpr int slotY = 152;
constexpr int babySize = 86;
constexpr int diaperX = 250, diaperY = 95;
constexpr int posterX = 215, posterY = -145;
constexpr int clockX = 215, clockY = -30;

// The moods by picture code: 1 content, 2 happy, 3 unhappy, 5 dirty diaper, 6 sleeping.
struct Mood {
    int code;
    const char* word;
    std::uint32_t tint;
};
const Mood moods[5] = {{1, "CONTENT", 0xFFF0F0A0u}, {2, "HAPPY", 0xFFFFE040u}, {3, "UNHAPPY", 0xFF8090A0u},
                       {5, "DIRTY", 0xFF907040u}, {6, "SLEEPING", 0xFF6070C0u}};

// A baby's face: its colour for the baby, the mood's ground, eyes and mouth.
Canvas babyFace(int n, const Mood& mood, int frameNumber)
{
    Canvas c = panel(babySize, babySize, mood.tint, "", 1);
    paste(c, shaped(Shape::round, 62, 56, babyColours[n], "", 1), 12, 14);
    const bool closed = mood.code == 6 || frameNumber == 2;
    for (const int ex : {30, 52}) {
        c.box(ex, 34, 6, closed ? 2 : 6, 0xFF202020u);
    }
    switch (mood.code) {
    case 2: // a wide smile
        c.box(30, 50, 28, 3, 0xFF202020u);
        c.box(27, 46, 3, 4, 0xFF202020u);
        c.box(58, 46, 3, 4, 0xFF202020u);
        break;
    case 1: c.box(34, 50, 20, 2, 0xFF202020u); break;
    case 3: // a frown and a tear
        c.box(30, 52, 28, 3, 0xFF202020u);
        c.box(27, 55, 3, 4, 0xFF202020u);
        c.box(58, 55, 3, 4, 0xFF202020u);
        c.box(40 + 14, 40, 3, 8, 0xFF40A0FFu);
        break;
    case 5: // dirty: a brown diaper mark
        c.box(34, 50, 20, 2, 0xFF202020u);
        c.box(26, 60, 36, 8, 0xFF604010u);
        break;
    default: c.box(38, 50, 12, 2, 0xFF202020u); c.label("Z", 72, 14, 0xFF202020u, 2); break;
    }
    c.label(babyNames[n], babySize / 2, 8, 0xFF202020u, 1);
    c.label(mood.word, babySize / 2, babySize - 8, 0xFF202020u, 1);
    return c;
}

void roomPictures()
{
    Canvas c(640, 480, 0xFFB0D8C0u);
    c.box(0, 360, 640, 120, 0xFF90B0A0u);
    c.label("DAY CARE", 320, 14, 0xFF204030u, 2);
    for (int n = 0; n < 9; ++n) {
        paste(c, panel(babySize + 14, babySize + 10, 0xFFE8E0D0u, "", 1), 320 + placeX(n) - babySize / 2 - 7,
              240 + placeY(n) - babySize / 2 - 5);
    }
    c.box(320 - 250, 240 + slotY + 24, 500, 10, 0xFF806040u);
    c.label("SHELF", 320, 240 + slotY + 29, 0xFFFFFFFFu, 1);
    add(room, "bg4b_100", c, 0, 0, 1000);

    for (int n = 0; n < 9; ++n) {
        picture(room, format("bg4bTg_0%2.2d", n + 1), placeX(n), placeY(n), babySize, babySize, 0xFF404040u);
        for (const Mood& mood : moods) {
            const std::string name = format("ga4b%d", n + 1) + format("%d_0", mood.code);
            for (int f = 1; f <= 2; ++f) {
                frame(room, name, f, babyFace(n, mood, f), placeX(n), placeY(n));
            }
        }
    }
    const char* slots[12] = {"ly4bTA_000", "ly4bTB_000", "ly4bTC_000", "ly4bTD_000", "ly4bTE_000", "ly4bTF_000",
                             "ly4bTG_000", "ly4bTH_000", "ly4bTJ_000", "ly4bTK_000", "ly4bTL_000", "ly4bTM_000"};
    for (int k = 0; k < 12; ++k) {
        picture(room, slots[k], slotX(k), slotY, 38, 44, 0xFF806040u);
    }
    picture(room, "ly4bST_001", 0, slotY, 500, 60, 0xFF806040u);
    // Every toy in both sides' pictures: at rest, lit, and held (smaller, for a baby's hands).
    for (const Toy& toy : toys) {
        for (const char side : {'L', 'R'}) {
            const std::string base = std::string(toy.prefix) + "_" + side;
            add(room, base + "01", shaped(toy.shape, 38, 38, toy.colour, toy.label, 1), 0, slotY);
            Canvas lit(38, 38, 0xFFFFFFA0u);
            paste(lit, shaped(toy.shape, 38, 38, lighter(toy.colour), toy.label, 1), 0, 0);
            add(room, base + "02", lit, 0, slotY);
            add(room, base + "03", shaped(toy.shape, 34, 34, toy.colour, toy.label, 1), 0, 0);
        }
    }
    add(room, "ga4btn_001", panel(60, 44, 0xFFF8F8F8u, "DIAPER", 1), diaperX, diaperY, 500);
    add(room, "ga4btn_010", panel(60, 44, 0xFFFFFFA0u, "DIAPER", 1), diaperX, diaperY, 500);
    add(room, "ga4btn_100", panel(44, 32, 0xFFF8F8F8u, "DIAPER", 1), diaperX, diaperY, 100);
    // The goal posters: the moods every baby must show.
    const struct {
        const char* name;
        const char* words;
    } posters[] = {{"ly4bss_000", "SLEEPING"},         {"ly4bsc_000", "CONTENT"},
                   {"ly4bcs_001", "CONTENT SLEEPING"}, {"ly4bsh_000", "HAPPY"},
                   {"ly4bhs_001", "HAPPY SLEEPING"},   {"ly4bhc_001", "HAPPY CONTENT"},
                   {"ly4bhcs_001", "ANY BUT UNHAPPY"}};
    for (const auto& poster : posters) {
        Canvas p = panel(160, 90, 0xFFFFF8E0u, "", 1);
        p.label("MAKE THEM", 80, 16, 0xFF202020u, 2);
        p.label(poster.words, 80, 50, 0xFFC03030u, 2);
        add(room, poster.name, p, posterX, posterY, 50);
    }
    for (int f = 1; f <= 12; ++f) {
        Canvas clock = figure(80, 80, f == 12 ? 0xFFE03020u : 0xFFF8F8F8u, "");
        clock.label(f == 12 ? "TIME" : std::to_string(12 - f), 40, 40, 0xFF202020u, 3);
        frame(room, "ga4bcl_0", f, clock, clockX, clockY, 50);
    }
}

void introPictures()
{
    const std::string a = "DayCareIntro";
    // The door of a visit without the Pim game, where the door movie leads.
    Canvas door = panel(170, 270, lighter(cardColours[1]), "NURSERY", 3);
    door.box(146, 160, 14, 14, 0xFF303030u);
    add(a, "bg4bD_100", door, 0, 40);
    add(a, "bg4bDT_100", panel(170, 270, 0xFF000000u, "", 1), 0, 40);
}

void careSounds()
{
    for (const char* name : {"fx4bl_001", "fx4bTR_001", "fx4bTH_001", "fx4bBH_001", "fx4bBR_001", "fx4bBF_001",
                             "fx4bBM_001"}) {
        effect(name);
    }
    for (int b = 1; b <= 4; ++b) {
        for (int k = 1; k <= (b == 4 ? 4 : 3); ++k) {
            tone(format("fx4bB%d", b) + format("_0%2.2d", k), 300 + b * 80 + k * 20, 300);
        }
    }
    for (const int n : {1, 2, 3, 4, 5, 6, 7, 10, 13, 14, 15, 16}) {
        line(format("vo4bSL_0%2.2d", n));
    }
    lines("vo4bSH_0%2.2d", 1, 5);
    lines("vo4bSC_0%2.2d", 1, 15);
    lines("vo4bSU_0%2.2d", 1, 2);
    line("vo4bSW_001");
}

// ---------------------------------------------------------------------------
// The levels.

struct BabyData {
    int number;         // 0 Pim .. 8
    std::string start;
    int modeTime;
    std::string lists[4];   // happy, content, sleeping, unhappy
};

std::string words(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& w : list) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text.empty() ? "0" : text;
}

const char* const tableNames[9] = {"Pim", "Gaddle", "Zumble", "Vossa", "Drubb", "Tupp", "Mirk", "Tupp2", "Drubb2"};
const char* const moodWords[4] = {"happy", "content", "sleeping", "unhappy"};

std::string levelFile()
{
    std::string text;
    for (int l = 1; l <= 30; ++l) {
        const int babyCount = std::min(6, 1 + (l - 1) / 5);
        // The goal: one mood, two from level 16 on.
        const int goalMood = (l - 1) % 3;   // happy, content, sleeping
        std::vector<int> goal = {goalMood};
        if (l >= 16) {
            goal.push_back((goalMood + 1) % 3);
        }
        const bool pim = l >= 12;
        const int diapers = l >= 8 ? 1 + (l - 8) / 8 : 0;
        const int modeTime = std::max(12, 40 - l);
        const int seconds = std::max(60, 100 - l * 2);
        std::vector<std::string> shelf;
        std::vector<BabyData> babies;
        int nextToy = (l * 5) % 12;
        // The next toy for the shelf; none once all twelve are on it.
        auto takeToy = [&]() {
            if (shelf.size() >= 12) {
                return std::string();
            }
            std::string toy = toys[nextToy].name;
            nextToy = (nextToy + 1) % 12;
            shelf.push_back(toy);
            return toy;
        };
        for (int b = 0; b < babyCount; ++b) {
            BabyData baby;
            baby.number = pim ? b : b + 1;
            // Pim joins from level 12, in place of the last baby.
            if (!pim && baby.number > 8) {
                baby.number = 8;
            }
            baby.modeTime = modeTime + b * 3;
            const int wanted = goal[static_cast<std::size_t>(b) % goal.size()];
            // A start outside the goal: the level is not won before play.
            int start = (wanted + 1) % 3;
            while (std::find(goal.begin(), goal.end(), start) != goal.end()) {
                start = (start + 1) % 4;
            }
            baby.start = moodWords[start];
            baby.lists[wanted] = takeToy();
            babies.push_back(baby);
        }
        // Toys that give other moods: one more per baby from level 3 on, an unhappy one from level 6.
        for (std::size_t b = 0; b < babies.size(); ++b) {
            if (l >= 3) {
                const int other = (goal.front() + 1 + static_cast<int>(b)) % 3;
                if (babies[b].lists[other].empty()) {
                    babies[b].lists[other] = takeToy();
                }
            }
            if (l >= 6) {
                babies[b].lists[3] = takeToy();
            }
            // One baby's goal toy gives the next baby another mood: toys are not everyone's.
            if (b + 1 < babies.size()) {
                for (int m = 0; m < 3; ++m) {
                    const std::string& toy = babies[b].lists[m];
                    if (!toy.empty() && std::find(goal.begin(), goal.end(), m) != goal.end() &&
                        babies[b + 1].lists[3].empty()) {
                        babies[b + 1].lists[3] = toy;
                    }
                }
            }
        }
        if (l == 1) {
            // The first level: the toy that pleases, and one that only calms.
            babies[0].lists[1] = "bear";
            shelf = {"bear", babies[0].lists[0]};
        }
        std::string goalText;
        for (const int m : goal) {
            goalText += (goalText.empty() ? "" : " ") + std::string(moodWords[m]);
        }
        text += "[Level" + std::to_string(l) + "]\nGoal=" + goalText + "\ntimeForLevel=" + std::to_string(seconds) +
                "\nDiaperProblems=" + std::to_string(diapers) + "\n";
        if (l >= 24) {
            text += "StateChangesAfterGettingToy=yes\n";
        }
        text += "Toyshelf=" + words(shelf) + "\nBabies\n";
        for (const BabyData& baby : babies) {
            text += std::string("\t") + tableNames[baby.number] + "\n\t\tmodeTime=" + std::to_string(baby.modeTime) +
                    "\n\t\tstart=" + baby.start + "\n";
            for (int m = 0; m < 4; ++m) {
                text += std::string("\t\t") + moodWords[m] + "=" +
                        (baby.lists[m].empty() ? std::string("0") : baby.lists[m]) + "\n";
            }
        }
        text += "\n";
    }
    return text;
}

} // namespace

void dayCareDemo()
{
    roomPictures();
    introPictures();
    careSounds();
    movie("mv4bI_001", "DAY CARE", cardColours[1]);
    movie("mv4bD_100", "THE NURSERY DOOR", darker(cardColours[1]));
    textFile("DayCareData.dat", levelFile());
}

} // namespace Demo
