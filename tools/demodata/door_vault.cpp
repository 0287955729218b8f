/*
 * Draws the vault's doors, hero, backdrops and rails, registers its sounds and generates thirty
 * levels as text. The picture functions put their records in one archive, under names joined from
 * a tag and a frame number. level works in a fixed order: door counts, Pim's place, each door's
 * kind and target, the doors that are then overwritten, and last the text. Its choices come from a
 * generator seeded by the level number, so a level does not depend on the ones made before it.
 */
#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

#include <string>
#include <vector>

namespace Demo {

namespace {

// The vault's layout: doors 50 px wide (so that the 740 px a track wraps over
// spaces them evenly), hanging 84 px below their rails; a hero 58 × 64 stands
// 10 px lower than his door. Every layout has a rail at y = -50, on whose
// track a riding hero passes the wall button at (280, 0).
constexpr int doorW = 50, doorH = 84;
constexpr int heroW = 58, heroH = 64;
constexpr int railH = 8;
constexpr int buttonX = 280, buttonY = 0;

const int rails3[] = {-180, -50, 80};
const int rails4[] = {-150, -50, 50, 150};
// The closest set: 88 px apart, 4 px more than a door's height.
const int rails5[] = {-226, -138, -50, 38, 126};

const char* const scene = "DoorVault";

// Each door colour gets four views on canvases of the same size, so exchanging them keeps the door
// centred while it seems to turn.
void doorPictures()
{
    const struct {
        const char* tag;
        std::uint32_t colour;
        const char* text;
    } kinds[] = {
        {"DY", 0xFFE0C030u, "Y"}, {"DR", 0xFFD04030u, "R"}, {"DG", 0xFF40B050u, "G"}, {"DN", 0xFF8080A0u, "N"}};
    for (const auto& k : kinds) {
        const std::string base = std::string("ga4e") + k.tag + "_";
        Canvas closed = panel(doorW, doorH, k.colour, k.text, 3);
        closed.box(doorW - 12, doorH / 2, 6, 6, darker(k.colour));
        add(scene, base + "f01", closed, 0, 0, 500);
        Canvas half(doorW, doorH, clear);
        // Half turned, the door covers only the middle 25 of 50 px; the clear ground on both sides
        // lets what lies behind show.
        half.box(doorW / 4, 0, doorW / 2, doorH, darker(k.colour));
        half.box(doorW / 4 + 3, 3, doorW / 2 - 6, doorH - 6, k.colour);
        add(scene, base + "l01", half, 0, 0, 500);
        Canvas edge(doorW, doorH, clear);
        edge.box(doorW / 2 - 4, 0, 8, doorH, darker(k.colour));
        add(scene, base + "s01", edge, 0, 0, 500);
        Canvas open = panel(doorW, doorH, k.colour, "", 3);
        open.box(5, 5, doorW - 10, doorH - 10, 0xFF101018u);
        add(scene, base + "p01", open, 0, 0, 500);
    }
    for (int f = 1; f <= 2; ++f) {
        add(scene, format("ga4eD_0%2.2d", f), figure(30 + f * 2, 30 + f * 2, 0xFF80D0F0u, "O"), 0, 0, 490);
        add(scene, format("ca4eB_0%2.2d", f), figure(30, 40 - f * 2, 0xFFF080C0u, "PIM"), 0, 0, 490);
    }
    Canvas mark(40, 40, clear);
    for (int i = 0; i < 40; ++i) {
        // Two diagonals form an X. The last steps reach past the 40 px canvas, so this relies on
        // box to clip.
        mark.box(i, i, 3, 3, 0xFF202020u);
        mark.box(39 - i, i, 3, 3, 0xFF202020u);
    }
    add(scene, "ly4eSH_000", mark, 0, 0, 480);
}

void heroPictures()
{
    const struct {
        const char* tag;
        const char* text;
        // Sets how many records the tag gets: two for f, three for each other action.
        int frames;
    } actions[] = {{"a", "R", 3}, {"b", "L", 3}, {"c", "<", 3}, {"d", ">", 3}, {"e", "B", 3}, {"f", "!", 2},
                   {"g", "B<", 3}, {"m", "IN", 3}, {"n", "OUT", 3}, {"o", "PIM", 3}, {"q", "POP", 3}, {"r", "B>", 3}};
    for (const auto& a : actions) {
        for (int f = 1; f <= a.frames; ++f) {
            Canvas c = figure(heroW, heroH, f % 2 ? 0xFF3070E0u : 0xFF5090F0u, a.text);
            // A foot that moves 8 px with each frame, to x 17, 25 and 33, so that the frames can
            // be told apart in motion.
            c.box(heroW / 2 - 4 + (f - 2) * 8, heroH - 8, 8, 6, 0xFF102040u);
            add(scene, std::string("ca4eS") + a.tag + format("_0%2.2d", f), c, 0, 0, 400);
        }
    }
    // The falling sock, whose first frame is also the sock carried.
    for (int f = 1; f <= 2; ++f) {
        Canvas sock(20, 24, clear);
        sock.box(4, 0, 10, 16, 0xFFF0F0F0u);
        sock.box(f == 1 ? 4 : 8, 14, 14, 8, 0xFFE0E0E0u);
        sock.box(4, 4, 10, 2, 0xFFD04040u);
        add(scene, format("ga4eSK_0%2.2d", f), sock, 0, 0, 300);
    }
    for (int f = 1; f <= 3; ++f) {
        add(scene, format("ca4eRh_0%2.2d", f), figure(50, 70 - f * 2, 0xFF702080u, "SK"), 0, 0, 390);
    }
}

void sceneryPictures()
{
    background(scene, "bg4e_100", 0xFF303848u, "DOOR VAULT");
    const struct {
        const char* backdrop;
        const int* rails;
        // Must equal the length of the array, since the rails pointer carries no size.
        int count;
        std::uint32_t colour;
    } layouts[] = {{"bg4eDT_100", rails3, 3, 0xFF283040u}, {"bg4eDT_300", rails4, 4, 0xFF302838u},
                   {"bg4eDT_200", rails5, 5, 0xFF283830u}};
    for (const auto& l : layouts) {
        Canvas back(640, 480, l.colour);
        for (int y = 0; y < 480; y += 48) {
            back.box(0, y, 640, 1, lighter(l.colour));
        }
        back.label(std::to_string(l.count) + " TRACKS", 320, 470, lighter(l.colour), 1);
        add(scene, l.backdrop, back, 0, 0, 950);
        // Drops the last two digits of the backdrop's name, which the rail's number then replaces:
        // bg4eDT_300 leads to bg4eDT_301 up to bg4eDT_304.
        const std::string prefix = std::string(l.backdrop).substr(0, 8);
        for (int i = 0; i < l.count; ++i) {
            Canvas rail(640, railH, 0xFFA0A0A8u);
            rail.box(0, railH - 2, 640, 2, 0xFF606068u);
            add(scene, prefix + format("%2.2d", i + 1), rail, 0, l.rails[i], 600);
        }
    }
    for (int f = 1; f <= 2; ++f) {
        add(scene, format("ga4eBT_0%2.2d", f), panel(28, 28, f == 1 ? 0xFFD03030u : 0xFF801818u, "B", 2), buttonX,
            buttonY, 450);
        add(scene, format("ca4eCD_0%2.2d", f), panel(60, 36, 0xFF909090u, f == 1 ? "OPEN" : "GRAB", 1), 0, 0, 0);
    }
    add(scene, "ca4eCC_001", panel(10, 420, 0xFF707070u, "", 1), 0, 0, 0);
}

void vaultSounds()
{
    for (const char* name : {"fx4eSC_001", "fx4eSC_002", "fx4eSK_002", "fx4eSK_001", "fx4eBG_001", "fx4eBG_002",
                             "fx4eBG_003", "fx4eSO_001", "fx4eSO_002", "fx4eSD_002", "fx4eSJ_001", "fx4eSB_001",
                             "fx4eBK_001"}) {
        effect(name);
    }
    for (const char* name : {"vo4eAI_001", "vo4eAI_002", "vo4eAH_001", "vo4eAH_002", "vo4eAH_004", "vo4eAH_005",
                             "vo4eAH_006", "vo4eAH_007", "vo4eAH_010", "vo4eMF_001", "vo4eMF_002", "vo4eAG_001",
                             "vo4eAC_001", "vo4eMC_001"}) {
        voice(name);
    }
    voices("vo4eMH_0%2.2d", 1, 7);
    voices("vo4eAF_0%2.2d", 1, 8);
}

// A small fixed generator, so that the levels are the same on every run.
struct Dice {
    unsigned state;
    int roll(int n)
    {
        // The generator needs the wrap-around that unsigned arithmetic guarantees. The result is
        // taken from above the lowest 16 bits, because the low bits of such a generator repeat
        // quickly. It lies in 0 to n - 1, and n must be greater than 0.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    }
};

// track and door say where the door leads, both counted from 0. Where it stands follows from its
// position in the layout.
struct Door {
    std::string kind;
    int track = 0, door = 0;
};

// Level n: more tracks, faster doors, Skarle and socks as the levels rise.
// Every track has a door down (red) and, below the top, a door up (green);
// the hero's first door {0, 0} is a plain yellow one, and so is Pim's.
std::string level(int n)
{
    // Each roll moves the state on, so adding, dropping or reordering one changes the later
    // choices of the same level, but no other level.
    Dice dice{static_cast<unsigned>(n) * 7919u};
    const int tracks = n <= 10 ? 3 : n <= 20 ? 4 : 5;
    std::vector<int> counts;
    for (int t = 0; t < tracks; ++t) {
        counts.push_back(n == 1 ? 4 : 4 + dice.roll(3));
    }
    // Pim: the second door of the top track at first, then further away.
    const int pimTrack = n <= 2 ? 0 : n <= 5 ? 1 : tracks - 1 - dice.roll(2);
    // 1 + roll(count - 1) lies in 1 to count - 1, so door 0, where the hero begins, is never
    // Pim's.
    int pimDoor = n <= 2 ? 1 : 1 + dice.roll(counts[static_cast<std::size_t>(pimTrack)] - 1);
    if (pimTrack == tracks - 2 && pimDoor == 3) {
        // Not where Skarle starts.
        pimDoor = 2;
    }
    std::vector<std::vector<Door>> layout(static_cast<std::size_t>(tracks));
    const int bubbles = n < 8 ? 0 : n < 15 ? 1 : 2;
    for (int t = 0; t < tracks; ++t) {
        const int count = counts[static_cast<std::size_t>(t)];
        for (int d = 0; d < count; ++d) {
            Door door;
            // Beyond the bottom track comes the top one again, so a red door down there leads to
            // track 0.
            const int below = t + 1 < tracks ? t + 1 : 0;
            const int above = t > 0 ? t - 1 : tracks - 1;
            door.kind = "yellow";
            // The offset is 1 to tracks - 1, so the target is never the door's own track: from
            // track 1 of 3 it is 2 or 0.
            door.track = (t + 1 + dice.roll(tracks - 1)) % tracks;
            // Each track has at least four doors, so doors 1 and 3 exist on all of them.
            if (d == 1 || d == 3) {
                door.kind = "red";
                door.track = below;
            } else if ((d == 2 || d == 4) && t > 0) {
                door.kind = "green";
                door.track = above;
            } else if (d == count - 1 && n >= 4 && d >= 4) {
                // Below the top track door 4 is already green, so this is reached by the last of
                // six doors, or on track 0 also by the last of five. Such a door stays on its own
                // track.
                door.kind = "nolight";
                door.track = t;
            }
            // Rolled after the track is settled, because the range is the target track's door
            // count. This is also why all counts are fixed before the loop.
            door.door = dice.roll(counts[static_cast<std::size_t>(door.track)]);
            layout[static_cast<std::size_t>(t)].push_back(door);
        }
    }
    layout[0][0].kind = "yellow";
    Door& pim = layout[static_cast<std::size_t>(pimTrack)][static_cast<std::size_t>(pimDoor)];
    // Only the kind changes and the target stays. In levels 1 and 2 this is door 1 of the top
    // track, set up as red, and it still leads to track 1.
    pim.kind = "yellow";
    // Bubble doors: on one track, then on two (the hint for bubbles on two tracks).
    for (int b = 0; b < bubbles; ++b) {
        const int t = b == 0 ? 1 : tracks - 1;
        std::vector<Door>& track = layout[static_cast<std::size_t>(t)];
        const int d = static_cast<int>(track.size()) - 1;
        // Pim's door and Skarle's starting place are left alone, so a level can get fewer bubble
        // doors than planned.
        if ((t == pimTrack && d == pimDoor) || (t == tracks - 2 && d == 3)) {
            continue;
        }
        // A bubble door has itself as its target.
        track[static_cast<std::size_t>(d)] = Door{"bubble", t, d};
    }

    std::string text = "[Level" + std::to_string(n) + "]\n";
    // 1 for levels 1 to 6, rising by one every six levels to 5 from level 25.
    text += "Speed=" + std::to_string(1 + (n - 1) / 6) + "\n";
    text += std::string("Skarle=") + (n < 5 ? "no" : n < 15 ? "yes" : n < 23 ? "medium" : "high") + "\n";
    if (n % 4 == 0) {
        text += "PlayPimGiggleOnlyWhenOnHerRow=false\n";
    }
    // Falls by one every second level, from 40 at level 1 to 25 at level 30.
    text += "hobbinaxSockTime=" + std::to_string(40 - n / 2) + "\n";
    if (n <= 10) {
        text += "SeePim=1\n";
    }
    if (bubbles > 0 && n <= 20) {
        text += "SeeBubbles=1\n";
    }
    if (n >= 18) {
        text += "SkarleReturns=" + std::to_string(70 - n) + "\n";
    }
    text += "SockSpeed=5\nQVRSpeed=5\n";
    // None before level 9, then one, two from level 17 and three from level 25.
    text += "Socks=" + std::to_string(n < 9 ? 0 : 1 + (n - 9) / 8) + "\n";
    text += "Pim=" + std::to_string(pimTrack) + "," + std::to_string(pimDoor) + "\n";
    text += "Tracks\n";
    for (int t = 0; t < tracks; ++t) {
        // The headings count tracks from 1, while Pim's place and the doors' targets count from 0:
        // a target of 0,2 is the third door under Track1.
        text += "\tTrack" + std::to_string(t + 1) + "\n";
        for (const Door& door : layout[static_cast<std::size_t>(t)]) {
            text += "\t\t" + door.kind + "=" + std::to_string(door.track) + "," + std::to_string(door.door) + "\n";
        }
    }
    return text + "\n";
}

} // namespace

void doorVaultDemo()
{
    doorPictures();
    heroPictures();
    sceneryPictures();
    vaultSounds();
    std::string levels;
    for (int n = 1; n <= 30; ++n) {
        levels += level(n);
    }
    textFile("DoorVaultData.dat", levels);
}

} // namespace Demo
