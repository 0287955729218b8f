/*
 * Builds a fresh folder of generated game data, runs the game's WinMain in it on a headless
 * backend, and steers the run from a callback made after each frame. The callback notes scene
 * changes and then calls the test's step, which looks at the scene and queues input events. The
 * waits and the ending are kept as time stamps in the fixture and polled frame by frame, with -1
 * for "not yet". What the game did is read back from the backend's debug output. Cards and step
 * must be set before play, which returns only when the run is over.
 */
#include "tests/demo/demo_play.h"

#include "engine/core/scene.h"
#include "engine/files/file.h"
#include "engine/kestrum/node.h"
#include "game/activity_intro.h"
#include "game/locker.h"
#include "tests/support/events.h"
#include "tests/support/records.h"
#include "tests/support/temp_folder.h"
#include "tools/assetwriters/asset_writers.h"
#include "tools/demodata/demo_data.h"
#include "tools/demodata/demo_kit.h"

#include <platform/drives.h>
#include <platform/window.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace DemoTest {

namespace {

// Whether this process has run the game: the engine is not set up twice.
bool gamePlayed = false;

// The debug lines of things asked for and not found.
const char* const missingMarks[] = {"could not load", "Cannot open", "does not exist", "is memory only", "Movie ",
                                    "refused"};

} // namespace

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Breadth-first search, so the first goal cell taken from the queue is a nearest one. The start
// never counts as the goal and is left whatever pass says of it; the goal needs no pass either,
// because it is tested first.
int firstStep(const std::vector<std::string>& map, int c0, int r0, bool (*goal)(char), bool (*pass)(char))
{
    const int rows = static_cast<int>(map.size());
    const int columns = rows > 0 ? static_cast<int>(map[0].size()) : 0;
    if (c0 < 0 || r0 < 0 || c0 >= columns || r0 >= rows) {
        return 0;
    }
    const auto at = [&map](int c, int r) { return map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; };
    const int start = r0 * columns + c0;
    // For each cell, the index it was reached from, or -1 if not reached. The start points to
    // itself so that it is not queued again.
    std::vector<int> from(static_cast<std::size_t>(rows * columns), -1);
    std::deque<int> queue{start};
    from[static_cast<std::size_t>(start)] = start;
    // Column change, row change, key code. Between equally short ways the earlier entry wins.
    const int steps[4][3] = {{1, 0, 0x27}, {-1, 0, 0x25}, {0, 1, 0x28}, {0, -1, 0x26}};
    while (!queue.empty()) {
        const int here = queue.front();
        queue.pop_front();
        const int c = here % columns, r = here / columns;
        if (here != start && goal(at(c, r))) {
            // Walks back to the cell next to the start. With 5 columns and start (1, 1), index 6,
            // ending at index 7 means column 2, row 1: one to the right, so 0x27.
            int k = here;
            while (from[static_cast<std::size_t>(k)] != start) {
                k = from[static_cast<std::size_t>(k)];
            }
            for (const auto& s : steps) {
                if (s[0] == k % columns - c0 && s[1] == k / columns - r0) {
                    return s[2];
                }
            }
        }
        if (here != start && !pass(at(c, r))) {
            continue;
        }
        for (const auto& s : steps) {
            const int nc = c + s[0], nr = r + s[1];
            // The width comes from the first row, so a shorter row needs its own length check
            // before at reads it.
            if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || static_cast<std::size_t>(nc) >= map[static_cast<std::size_t>(nr)].size() ||
                at(nc, nr) == '*') {
                continue;
            }
            if (from[static_cast<std::size_t>(nr * columns + nc)] < 0) {
                from[static_cast<std::size_t>(nr * columns + nc)] = here;
                queue.push_back(nr * columns + nc);
            }
        }
    }
    return 0;
}

void DemoPlay::SetUp()
{
    if (gamePlayed) {
        GTEST_SKIP() << "the game runs once a process; ctest runs each test by itself";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zib-demo-XXXXXX").string();
    // mkdtemp writes the final name into pattern. Until it succeeds root stays empty, which tells
    // TearDown that there is nothing to undo.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);
    Ombrel::forgetPathCache();
    Demo::writeDemoData(root.string(), (root / "disc" / "setup" / "game").string());
    // The label is the first part of the stage's data folder and the data lies in setup/game on
    // this disc, so the three must change together.
    backend.driveScans.push_back({plat::Drive{'D', "Dureduvu Ro", (root / "disc").string() + "/"}});
    // Frames of 40 ms: the activities' steps are 30 to 100 ms, and the runs last minutes.
    backend.frameStep = 40;
    stage.afterFrame = [this] {
        // Only changes are kept: Locker, Locker, X, Locker becomes Locker, X, Locker.
        const std::string shown = scene();
        if (!shown.empty() && (scenesSeen.empty() || scenesSeen.back() != shown)) {
            scenesSeen.push_back(shown);
        }
        if (step) {
            step();
        }
    };
}

void DemoPlay::TearDown()
{
    if (root.empty()) {
        return;
    }
    // ZIB_DEMO_LOG=1 shows what a run wrote and went through.
    if (std::getenv("ZIB_DEMO_LOG") != nullptr) {
        std::fprintf(stderr, "%s%sended at %d ms\n", backend.debugText().c_str(), joined(scenesSeen).c_str(), now());
    }
    // Leaves root before it is deleted.
    std::filesystem::current_path(previousFolder);
    std::filesystem::remove_all(root);
}

void DemoPlay::holdCard(const char* activity, int level)
{
    ZibTest::writeFile(root / "grumkins.dat",
                       ZibTest::recordsText("Gaddle", {{activity, level, level, 1}}, "TimePlaying=0\r\n"));
}

int DemoPlay::play(int limitMs)
{
    // Set before the run, so that even a failed run keeps later tests in this process from
    // starting another.
    gamePlayed = true;
    backend.runLimit = limitMs;
    backend.display.modeList = {{640, 480, 32}};
    // One run a process, as the game: the engine stays shut down after it, as at
    // the program's end, so that what the run left is freed the program's way.
    const int status = WinMain(nullptr, nullptr, "", 1);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
    return status;
}

void DemoPlay::quit()
{
    plat::Event event;
    event.kind = plat::EventKind::Quit;
    backend.queue(event);
}

// Adds half of 640 by 480: stage (-320, -240) becomes (0, 0), and (0, 0) becomes (320, 240).
void DemoPlay::move(int x, int y)
{
    pointerX_ = x;
    pointerY_ = y;
    backend.queue(ZibTest::pointer(plat::EventKind::MouseMove, x + 320, y + 240));
}

// Moves first, so the pointer is there when the button goes down. The button stays down until a
// LeftUp follows, as in click.
void DemoPlay::press(int x, int y)
{
    move(x, y);
    backend.queue(ZibTest::pointer(plat::EventKind::LeftDown, x + 320, y + 240));
}

void DemoPlay::click(int x, int y)
{
    press(x, y);
    backend.queue(ZibTest::pointer(plat::EventKind::LeftUp, x + 320, y + 240));
}

void DemoPlay::key(int code)
{
    backend.queue(ZibTest::key(plat::EventKind::KeyDown, code));
    backend.queue(ZibTest::key(plat::EventKind::KeyUp, code));
}

std::string DemoPlay::scene() const { return Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : ""; }

// A true answer restarts the wait, so ask only when an action will follow. After true at 5000,
// ready(1000) is false until 6000.
bool DemoPlay::ready(int ms)
{
    if (now() - lastAction < ms) {
        return false;
    }
    lastAction = now();
    return true;
}

bool DemoPlay::finished(bool lost)
{
    // The first loss is remembered, so later calls may pass false and the run still ends.
    if (lost && finishedAt < 0) {
        finishedAt = now();
    }
    if (finishedAt >= 0 && now() - finishedAt > 2000) {
        quit();
        // Restarts the two seconds, so Quit is repeated at intervals and not on each frame.
        finishedAt = now();
    }
    return finishedAt >= 0;
}

// Meant to be called frame after frame. The clicked flags are not reset, so the card and the
// intro's door are each clicked once per fixture.
bool DemoPlay::enter(int activityIndex, const char* activity)
{
    const std::string shown = scene();
    if (shown == activity) {
        return true;
    }
    if (shown == "Locker") {
        if (!lockerInputEnabled) {
            if (ready(1000)) {
                click(locker.lockPicture.x, locker.lockPicture.y);
            }
            // Cleared while input is off, so the 1500 ms before the card click count from when it
            // comes on.
            lockerOpenedAt = -1;
        } else if (lockerOpenedAt < 0) {
            lockerOpenedAt = now();
        } else if (!cardClicked && now() - lockerOpenedAt > 1500 &&
                   static_cast<std::size_t>(activityIndex) < locker.cardButtons.size()) {
            const Button* card = locker.cardButtons[static_cast<std::size_t>(activityIndex)];
            click(card->downImage.x, card->downImage.y);
            cardClicked = true;
        }
        return false;
    }
    if (shown == std::string(activity) + "Intro") {
        auto* intro = dynamic_cast<ActivitySceneIntro*>(Ombrel::currentScene);
        if (introShownAt < 0) {
            introShownAt = now();
        }
        // The day care's door movie takes no clicks; its door is clicked once the mouse is back.
        if (intro != nullptr && !introClicked && now() - introShownAt > 1500 && intro->mouse.isActive()) {
            click(intro->doorSpot.x, intro->doorSpot.y);
            introClicked = true;
        }
    }
    return false;
}

std::vector<std::string> DemoPlay::voices() const
{
    std::vector<std::string> names;
    for (const std::string& piece : backend.debugOutput) {
        for (const char* prefix : {"playVO ", "playVoice "}) {
            // Searching from position 0 makes this a prefix test: "playVO abc\r\n" gives "abc".
            if (piece.rfind(prefix, 0) == 0) {
                std::string name = piece.substr(std::strlen(prefix));
                while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
                    name.pop_back();
                }
                names.push_back(name);
            }
        }
    }
    return names;
}

// Counts plays, not different names: a1, a2, a1 with numbers 1 to 2 gives 3.
int DemoPlay::countVoices(const char* pattern, int first, int last) const
{
    const std::vector<std::string> played = voices();
    int n = 0;
    for (int k = first; k <= last; ++k) {
        const std::string name = Demo::format(pattern, k);
        for (const std::string& voice : played) {
            n += voice == name ? 1 : 0;
        }
    }
    return n;
}

std::vector<std::string> DemoPlay::missing() const
{
    std::vector<std::string> lines;
    for (const std::string& piece : backend.debugOutput) {
        for (const char* mark : missingMarks) {
            if (piece.find(mark) != std::string::npos) {
                lines.push_back(piece);
                // A piece with two of the marks is listed once.
                break;
            }
        }
    }
    return lines;
}

} // namespace DemoTest
