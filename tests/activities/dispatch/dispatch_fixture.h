#pragma once
// The dispatch and its intro through the real main loop on the headless
// backend, on the generated demo data (the 640 × 480 board of
// tools/demodata/dispatch.cpp), with level data of the test's own where it
// writes them. Clicks are queued from the frame hook, in order, each once its
// time has come; positions are read from the scene's pictures then.
#include "activities/dispatch/dispatch.h"
#include "activities/dispatch/dispatch_intro.h"
#include "engine/core/scene.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tools/demodata/demo_data.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A folder's state that the captured frames do not show at once, read only.
struct FolderProbe {
    static bool delivered(const Folder& folder) { return folder.isDelivered != 0; }
    static int slot(const Folder& folder) { return folder.slot; }
    static int tabCount(const Folder& folder) { return folder.tabCount; }
    static const Ombrel::Image& waiting(const Folder& folder) { return folder.waiting; }
    static bool tabLit(const Folder& folder, int j) { return folder.highlightedTabs[j].visible; }
};

namespace DispatchTest {

inline constexpr int stageW = 640, stageH = 480;
inline constexpr int startX = 285, startY = 135;       // where the dispatch puts its start button
inline constexpr int doorX = 0, doorY = 40;            // the intro's door hot spot in the demo data
inline constexpr int lockerX = -270, lockerY = 205;    // the activity frame's locker button

class DispatchRun : public GameTest::SceneRun {
public:
    // Writes "data\<name>.wad".
    void writeArchive(const std::string& name, const Assets::Bytes& bytes) { write("data/" + name + ".wad", bytes); }

protected:
    using Point = std::pair<int, int>;

    void SetUp() override
    {
        SceneRun::SetUp();
        Demo::writeDemoData(root.string(), root.string());
        writeRecords(1, 1);
    }

    // Gaddle, signed in, holding the dispatch's card and the others named (at level 1).
    void writeRecords(int maxLevel, int currentLevel, int keyCardsGiven = 1,
                      const std::vector<std::string>& others = {})
    {
        std::string text = "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n[Gaddle]\r\nCards\r\n";
        auto card = [&text](const std::string& name, int highest, int level, int given) {
            text += "\t" + name + "\r\n\t\tMaxLevel=" + std::to_string(highest) + "\r\n\t\tCurrentLevel=" +
                    std::to_string(level) + "\r\n\t\tKeyCardsGiven=" + std::to_string(given) + "\r\n";
        };
        for (const std::string& other : others) {
            card(other, 1, 1, 0);
        }
        card("Dispatch", maxLevel, currentLevel, keyCardsGiven);
        text += "TimePlaying=0\r\n\r\n";
        write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
    }

    // Replaces the demo's level data; lines end in CR LF.
    void writeLevels(const std::string& text) { writeText("DispatchData.dat", ZibTest::crlf(text)); }

    // A click at a stage position found when it is due, not before at ms.
    void clickAt(int at, std::function<Point()> where) { clicks.push_back({at, std::move(where)}); }
    void clickAt(int at, int x, int y)
    {
        clickAt(at, [x, y] { return Point{x, y}; });
    }
    void clickStart(int at) { clickAt(at, startX, startY); }
    // The dispatch's button of that colour in the level's active row.
    void clickButton(int at, char colour)
    {
        clickAt(at, [colour] {
            const DispatchBoard& board = dispatchScene.boardView();
            const Ombrel::Image& button = board.idleButton(colourIndex(colour), board.row());
            return Point{button.x, button.y};
        });
    }
    // The buttons of a code, one every gapMs from at; the time after the last.
    int clickCode(int at, const std::string& code, int gapMs = 200)
    {
        for (const char c : code) {
            clickButton(at, c);
            at += gapMs;
        }
        return at;
    }

    // Runs from the start scene until runLimit ms, recording the scene of every frame.
    int play(const char* start, int runLimit)
    {
        recordFrom(start);
        return run(stage, "", runLimit);
    }

    // The same for a run that a fatal error ends, whose box must say message.
    void playToFatal(const char* start, int runLimit, const std::string& message)
    {
        recordFrom(start);
        expectFatal(stage, "", runLimit, message);
    }

    // The intro's own lines, in order.
    std::vector<std::string> introLines() const { return linesWith("DispatchIntro line "); }
    // The first frame time at which the scene was current; -1 when never.
    int firstIn(const std::string& scene, int from = 0) const
    {
        for (const auto& [at, name] : scenes) {
            if (at >= from && name == scene) {
                return at;
            }
        }
        return -1;
    }

    static int current() { return PlayerProfile::instance()->currentLevel("Dispatch"); }
    static int highest() { return PlayerProfile::instance()->maxLevel("Dispatch"); }

    GameTest::RecordingStage stage{"Dispatch", stageW, stageH};
    std::function<void()> onFrame;
    std::vector<std::pair<int, std::string>> scenes;
    // As the dispatch showed them at its last frame: whether each folder is
    // delivered, in list order, and whether the start button had been clicked.
    std::vector<int> delivered;
    bool started = false;

private:
    struct Click {
        int at;
        std::function<Point()> where;
    };

    void recordFrom(const char* start)
    {
        stage.startScene = start;
        stage.afterFrame = [this] {
            scenes.emplace_back(static_cast<int>(backend.elapsed),
                                Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "");
            if (Ombrel::currentScene == &dispatchScene) {
                delivered.clear();
                for (const auto& folder : dispatchScene.boardView().folders()) {
                    delivered.push_back(FolderProbe::delivered(*folder) ? 1 : 0);
                }
                started = dispatchScene.startedLevel();
            }
            if (onFrame) {
                onFrame();
            }
            if (next < clicks.size() && backend.elapsed >= static_cast<plat::Millis>(clicks[next].at)) {
                const Point p = clicks[next++].where();
                ZibTest::queueClick(backend, p.first + stageW / 2, p.second + stageH / 2);
            }
        };
    }

    std::vector<std::string> linesWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const std::string& piece : backend.debugOutput) {
            if (piece.rfind(prefix, 0) == 0) {
                names.push_back(piece.substr(prefix.size()));
            }
        }
        return names;
    }

    std::vector<Click> clicks;
    std::size_t next = 0;
};

} // namespace DispatchTest
