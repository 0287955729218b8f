// Scenes built on Base_Scene switched by key presses through the real main
// loop: what each entry and exit leaves behind (the scene left, the archives
// and their search order, the cursor and its offsets, the services and task).
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "game/base_scene.h"
#include "game/game_state.h"
#include "tests/game/game_scene_fixture.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> namesOf(Kestrum::Node& list)
{
    std::vector<std::string> names;
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        names.emplace_back(static_cast<Kestrum::Object*>(node->payload)->name());
    }
    return names;
}

int countOf(Kestrum::Node& list)
{
    int count = 0;
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

// What a scene saw right after Base_Scene::enter (in its begin hook).
struct Entry {
    std::string scene;
    std::string previous;       // previousSceneName
    int inits = 0;
    int layerZero = 0;          // graphics on layer 0
    int cursorWidth = 0;
    int cursorHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    bool cursorShown = false;   // the engine's cursor graphic, loaded and visible
    bool servicesActive = false;
    bool taskActive = false;
    std::vector<std::string> searched;  // the search list, oldest first
    int archives = 0;
};

// What it left behind right after Base_Scene::leave.
struct Exit {
    std::string scene;
    std::string previous;
    bool archivesCleared = false;
    bool cursorUnloaded = false;
    bool anythingActive = false;
};

std::vector<Entry> entries;
std::vector<Exit> exits;

// A scene that goes on to the next of its targets on N, with a picture of its own or none.
class Probe : public Base_Scene {
public:
    Probe(const char* name, std::vector<const char*> targets, const char* picture)
        : Base_Scene(name), targets_(std::move(targets)), picture_(picture)
    {
    }

    void init() override
    {
        ++inits;
        Base_Scene::init();
        seedTime = Ombrel::frameTime();
        firstRandom = gameRand();
    }
    void addGraphics() override
    {
        if (picture_.name()[0] != '\0') {
            screen.layer(0)->add(&picture_);
        }
    }
    void begin() override
    {
        Entry entry;
        entry.scene = name();
        entry.previous = previousSceneName.chars();
        entry.inits = inits;
        entry.layerZero = countOf(screen.layer(0)->graphics);
        entry.cursorWidth = cursor.width;
        entry.cursorHeight = cursor.height;
        entry.offsetX = Ombrel::cursorOffsetX;
        entry.offsetY = Ombrel::cursorOffsetY;
        entry.cursorShown = Ombrel::cursorGraphic == &cursor && cursor.pixelmap != nullptr && cursor.visible;
        entry.servicesActive = mouse.isActive() && keyboard.isActive() && screen.isActive();
        entry.taskActive = isActive();
        entry.searched = namesOf(Ombrel::searchList());
        entry.archives = countOf(Ombrel::allRas());
        entries.push_back(entry);
    }
    void leave() override
    {
        Base_Scene::leave();
        exits.push_back({name(), previousSceneName.chars(), sceneArchive == nullptr && cursorArchive == nullptr,
                         cursor.pixelmap == nullptr,
                         mouse.isActive() || keyboard.isActive() || screen.isActive() || isActive()});
    }
    void onNotify(Ombrel::Service* sender) override
    {
        if (sender == &keyboard && Ombrel::keyDown && Ombrel::keyCode == 'N' && next_ < targets_.size()) {
            Ombrel::goToScene(targets_[next_++]);
        }
    }

    int inits = 0;
    int seedTime = 0;
    int firstRandom = 0;

private:
    std::vector<const char*> targets_;
    std::size_t next_ = 0;
    Ombrel::Image picture_;
};

// Scenes are asked for in other letter case than they are registered with.
Probe alphaScene("Alpha", {"beta", "GAMMA"}, "alpha_bg");
Probe betaScene("Beta", {"alpha"}, "beta_bg");
Probe gammaScene("Gamma", {"ALPHA"}, "");

class BaseSceneTest : public GameTest::SceneRun {};

TEST_F(BaseSceneTest, EachEntryOpensItsArchivesAndEachExitRecordsTheSceneLeft)
{
    // Alpha's archive holds its background, Beta's its background and a cursor
    // of its own (9 × 4), found before the shared one; Gamma has no archive.
    Assets::WadWriter alphaWad;
    alphaWad.add(GameTest::picture("alpha_bg", 320, 240, 0xFF204080u, 0, 0, 1000));
    write("data/Alpha.wad", alphaWad.bytes());
    Assets::WadWriter betaWad;
    betaWad.add(GameTest::picture("beta_bg", 320, 240, 0xFF802040u, 0, 0, 1000));
    betaWad.add(GameTest::picture("cursor", 9, 4, 0xFFFFFF00u));
    write("data/Beta.wad", betaWad.bytes());

    GameTest::RecordingStage stage("Alpha", 320, 240);
    // Where the cursor's corner lies against the pointer, at 150 ms and 450 ms (in Beta).
    std::vector<std::pair<int, int>> corners;
    stage.afterFrame = [&] {
        const int t = static_cast<int>(backend.elapsed);
        if ((t >= 150 && corners.empty()) || (t >= 450 && corners.size() == 1)) {
            const Ombrel::Point& pointer = Ombrel::cursorPosition();
            const Ombrel::Graphic* shown = Ombrel::cursorGraphic;
            corners.emplace_back(shown->left() - pointer.x, shown->top() - pointer.y);
        }
    };
    const std::string script = "100 move " + at(stage, -50, 30) + "\n"
                               "300 key N\n"
                               "600 key N\n"
                               "900 key N\n"
                               "1200 key N\n";
    ASSERT_EQ(run(stage, script, 1500), 0) << backend.debugText();

    struct Expected {
        const char* scene;
        const char* previous;
        int layerZero;
        int cursorWidth, cursorHeight, offsetX, offsetY;
    };
    const Expected expected[] = {
        {"Alpha", "", 2, 7, 11, -3, -5},    // the first scene entered sees no scene left
        {"Beta", "Alpha", 2, 9, 4, -4, -2}, // its own cursor wins
        {"Alpha", "Beta", 2, 7, 11, -3, -5},
        {"Gamma", "Alpha", 1, 7, 11, -3, -5},
        {"Alpha", "Gamma", 2, 7, 11, -3, -5},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const Expected& want = expected[i];
        SCOPED_TRACE("entry " + std::to_string(i + 1) + " into " + entry.scene);
        EXPECT_EQ(entry.scene, want.scene);
        EXPECT_EQ(entry.previous, want.previous) << "previousSceneName holds the name as registered";
        EXPECT_EQ(entry.inits, 1) << "init runs on the first entry only";
        EXPECT_EQ(entry.layerZero, want.layerZero) << "the debug text (and the picture) once";
        EXPECT_EQ(entry.cursorWidth, want.cursorWidth);
        EXPECT_EQ(entry.cursorHeight, want.cursorHeight);
        EXPECT_EQ(entry.offsetX, want.offsetX);
        EXPECT_EQ(entry.offsetY, want.offsetY);
        EXPECT_TRUE(entry.cursorShown);
        EXPECT_TRUE(entry.servicesActive);
        EXPECT_TRUE(entry.taskActive);
        EXPECT_EQ(entry.searched, (std::vector<std::string>{"cursor", want.scene}))
            << "the scene's archive after the cursor's, and nothing of the scenes left";
        EXPECT_EQ(entry.archives, 3) << "the root, the cursor and the scene archive";
    }

    // Every exit: the name recorded, everything released; the last scene leaves at shutdown.
    const char* left[] = {"Alpha", "Beta", "Alpha", "Gamma", "Alpha"};
    ASSERT_EQ(exits.size(), std::size(left));
    for (std::size_t i = 0; i < exits.size(); ++i) {
        SCOPED_TRACE("exit " + std::to_string(i + 1) + " from " + exits[i].scene);
        EXPECT_EQ(exits[i].scene, left[i]);
        EXPECT_EQ(exits[i].previous, left[i]);
        EXPECT_TRUE(exits[i].archivesCleared);
        EXPECT_TRUE(exits[i].cursorUnloaded);
        EXPECT_FALSE(exits[i].anythingActive);
    }

    // The cursor's top-left corner at the pointer, for odd widths and heights alike.
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners[0], std::make_pair(0, 0)) << "Alpha's 7 × 11 cursor";
    EXPECT_EQ(corners[1], std::make_pair(0, 0)) << "Beta's 9 × 4 cursor";

    // The first entry seeded the random sequence with its frame time.
    gameSrand(static_cast<std::uint32_t>(alphaScene.seedTime));
    EXPECT_EQ(gameRand(), alphaScene.firstRandom);
    EXPECT_NE(alphaScene.seedTime, betaScene.seedTime);
}

} // namespace
