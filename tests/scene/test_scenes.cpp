// The test scene program's stage and scenes. The garden shows a background, a
// bee animation, a title on a panel and a ball that is hit only on its round
// pixels, over a looped music bed; a click on the ball starts the wave task (a
// voice line while the ball hops), and its end switches to the pond, which
// quits on Q. Every step is written to the debug output with the frame time,
// for the end-to-end tests to compare.
#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/font.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/text.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/resources/ras.h"
#include "engine/sound/sound.h"

#include <cstdio>

namespace {

using Ombrel::frameTime;

// Constructed once as the global testStage. Its second argument, "Garden", is the name the Garden
// class passes to its Scene base.
class TestStage : public Ombrel::Stage {
public:
    TestStage() : Ombrel::Stage("Zib test scene", "Garden", "ZIBTEST\\setup", 640, 480) {}
};

TestStage testStage;

// Called for each lookup, so the isLoaded check keeps later calls from loading again. Where open
// has not loaded the file, the "data" directory is tried, and only a failure there is fatal.
Ombrel::Database* levelData()
{
    Ombrel::Database* level = Ombrel::Database::open("garden", "txt");
    if (!level->isLoaded()) {
        level->setDirectory("data");
        if (!level->load()) {
            Ombrel::fatal("Level data %s missing.", level->path(nullptr, "garden", "txt"));
        }
    }
    return level;
}

// The entry of the level data; a missing one is fatal, as for the game's own data.
const char* entry(const char* topic, const char* name)
{
    Kestrum::Node* found = levelData()->topic(topic)->find(name);
    // The check must come before the dereference below, since find gives null for an absent name.
    if (found == nullptr) {
        Ombrel::fatal("Level entry %s/%s missing.", topic, name);
    }
    return found->value().chars();
}

int number(const char* topic, const char* name) { return Kestrum::String(entry(topic, name)).toInt(); }

// An "x,y" entry.
void place(Ombrel::Graphic& graphic, const char* topic, const char* name)
{
    int x = 0;
    int y = 0;
    // sscanf returns how many numbers it converted, and both are needed: "120,-40" gives 2, while
    // "120" or "120 40" gives 1 and is fatal. Text after the second number goes unnoticed.
    if (std::sscanf(entry(topic, name), "%d,%d", &x, &y) != 2) {
        Ombrel::fatal("Level entry %s/%s is not a position.", topic, name);
    }
    graphic.x = x;
    graphic.y = y;
}

// Shared by the titles of both scenes through pointers. It stands above garden and pond because
// objects of one file are built in order and destroyed in reverse, so the font outlives both
// scenes.
Ombrel::Font titleFont("Arial", 18, 0, false, false, 700);

// The ball hops while the voice line plays, and the task ends with the line.
class Wave : public Ombrel::Task {
public:
    Wave() : Ombrel::Task("Wave") {}

    // A coroutine: each co_await hands control back, so the hops and the wait for the voice spread
    // over many frames. The voice starts first, and the hops run beside it.
    Ombrel::TaskBody run() override
    {
        Ombrel::debugPrint("%d Wave: start", frameTime());
        voice->play();
        Ombrel::debugPrint("%d voice start", frameTime());
        const int hops = number("Wave", "Hops");
        const int hopMs = number("Wave", "HopMs");
        const int height = number("Wave", "Height");
        // Read once, so each hop returns to this same y and no drift builds up. With homeY 50 and
        // Height 30, y goes 20, 50, 20, 50.
        const int homeY = ball->y;
        for (int hop = 0; hop < hops; ++hop) {
            ball->y = homeY - height;
            // One hop sleeps twice, so 3 hops at a HopMs of 100 ask for 600 ms in all.
            co_await sleep(hopMs);
            ball->y = homeY;
            co_await sleep(hopMs);
        }
        // Covers a voice line longer than the hops. If the line has already ended, the loop is
        // skipped and the task ends after the last hop. The check comes at 20 ms steps, so "done"
        // can trail the end of the sound a little.
        while (voice->isPlaying()) {
            co_await sleep(20);
        }
        Ombrel::debugPrint("%d Wave: done", frameTime());
        finish();
        co_return;
    }

    // Both pointers are borrowed from the Garden, which sets them in init. They must be set before
    // the task starts, as run uses them without a check.
    Ombrel::Image* ball = nullptr;
    Ombrel::Sound* voice = nullptr;
};

class Garden : public Ombrel::Scene {
public:
    Garden() : Ombrel::Scene("Garden") {}

    void init() override
    {
        archive = Ombrel::Ras::open("garden", nullptr, &Ombrel::dataDevice);
        // The archive is made current and waited for before the two sounds are loaded below.
        archive->makeCurrent();
        archive->waitLoaded();
        music.mode = 2;
        music.loopMode = Ombrel::Sound::loopForever;
        music.load();
        voice.load();
        wave.ball = &ball;
        wave.voice = &voice;
        title.font = &titleFont;
        title.setText(entry("Garden", "Title"), true);
        title.y = -200;
        // The title's size is read here, so font and text must be set first. A title of 200 × 30
        // gives a panel of 224 × 42.
        panel.width = title.width + 24;
        panel.height = title.height + 12;
        panel.y = title.y;
    }

    void addGraphics() override
    {
        screen.layer(0)->add(&background);
        screen.layer(1)->add(&panel);
        screen.layer(1)->add(&title);
        screen.layer(1)->add(&ball);
        screen.layer(1)->add(&bee);
    }

    void enter() override
    {
        Ombrel::debugPrint("%d Garden: enter", frameTime());
        screen.load();
        // Positions come after screen.load, so the level data has the last word over any position
        // that loading sets.
        place(ball, "Garden", "Ball");
        ball.setHitMode(1, true);
        place(bee, "Garden", "Bee");
        bee.play(0, Ombrel::Animation::loop);
        screen.activate();
        cursor.load();
        Ombrel::cursorGraphic = &cursor;
        // The client is set before the mouse is activated, so its notifications have a receiver
        // from the start.
        mouse.setClient(this);
        mouse.activate();
        music.play();
        Ombrel::debugPrint("%d music start", frameTime());
        // Cleared on each entry, so the ball can be clicked again when the scene is entered a
        // second time.
        waving = false;
    }

    void leave() override
    {
        music.stop();
        Ombrel::debugPrint("%d music stop", frameTime());
        mouse.deactivate();
        // The global pointer is cleared before the cursor picture is unloaded, so it does not
        // point at an unloaded image.
        Ombrel::cursorGraphic = nullptr;
        cursor.unload();
        screen.deactivate();
        screen.unload();
        Ombrel::debugPrint("%d Garden: leave", frameTime());
    }

    void onNotify(Ombrel::Service* sender) override
    {
        // Only a left press counts, and only while no wave has been started. A click during the
        // wave matches neither branch, so it writes no line and cannot start the task twice.
        if (sender == &mouse && Ombrel::mouseDown && !Ombrel::mouseRight && !waving) {
            if (ball.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
                Ombrel::debugPrint("%d Garden: ball hit at %d,%d", frameTime(), Ombrel::mouseX, Ombrel::mouseY);
                // Set before the task starts and left set after it ends, so clicks between the end
                // of the wave and the scene change are ignored too.
                waving = true;
                startWeakChild(&wave);
            } else {
                Ombrel::debugPrint("%d Garden: missed at %d,%d", frameTime(), Ombrel::mouseX, Ombrel::mouseY);
            }
        } else if (sender == &wave) {
            // A notification from the wave task moves the program on. The target's name comes from
            // the level data, so the order of scenes can change without touching this code.
            Ombrel::goToScene(entry("Garden", "Next"));
        }
    }

private:
    Ombrel::Ras* archive = nullptr;
    Ombrel::Screen screen;
    Ombrel::Image background{"garden_bg"};
    Ombrel::Image ball{"ball"};
    Ombrel::Image cursor{"arrow"};
    Ombrel::Animation bee{"bee"};
    Ombrel::Text title{0, 0, 0, 0, 0, 0, true, 0xFF1B2A49u};
    Ombrel::Rectangle panel{0, 0, 10, 0, 0, 0, true, 0xC0FFFFFFu};
    Ombrel::Mouse mouse;
    Ombrel::Sound music{"music"};
    Ombrel::Sound voice{"voice"};
    // Declared after ball and voice, so it is destroyed before the members it points to.
    Wave wave;
    bool waving = false;
};

class Pond : public Ombrel::Scene {
public:
    Pond() : Ombrel::Scene("Pond") {}

    void init() override
    {
        // The pond's pictures are on the disc only.
        archive = Ombrel::Ras::open("pond", nullptr, &Ombrel::dataDevice);
        archive->makeCurrent();
        archive->waitLoaded();
        title.font = &titleFont;
        title.setText(entry("Pond", "Title"), true);
        title.y = 200;
        // As in the Garden, the text must be set before its size is read. A title of 200 × 30 gets
        // a frame of 220 × 40.
        frame.width = title.width + 20;
        frame.height = title.height + 10;
        frame.y = title.y;
    }

    void addGraphics() override
    {
        screen.layer(0)->add(&background);
        screen.layer(1)->add(&duck);
        screen.layer(1)->add(&frame);
        screen.layer(1)->add(&title);
    }

    void enter() override
    {
        // previousScene is null when no scene came before, and the line then says "nowhere".
        Ombrel::debugPrint("%d Pond: enter from %s", frameTime(),
                           previousScene() != nullptr ? previousScene()->name() : "nowhere");
        screen.load();
        // Placed after loading, for the same reason as the Garden's ball and bee.
        place(duck, "Pond", "Duck");
        screen.activate();
        keyboard.setClient(this);
        keyboard.activate();
    }

    void leave() override
    {
        // Input stops first, then the screen is deactivated before its pictures are unloaded.
        keyboard.deactivate();
        screen.deactivate();
        screen.unload();
    }

    void onNotify(Ombrel::Service* sender) override
    {
        // keyChar is excluded so that a typed character does not count as well as the key itself.
        // The code is compared with the capital letter, so a character code for "q" would not
        // match.
        if (sender == &keyboard && Ombrel::keyDown && !Ombrel::keyChar && Ombrel::keyCode == 'Q') {
            Ombrel::debugPrint("%d Pond: quit", frameTime());
            Ombrel::requestQuit();
        }
    }

private:
    Ombrel::Ras* archive = nullptr;
    Ombrel::Screen screen;
    Ombrel::Image background{"pond_bg"};
    Ombrel::Image duck{"duck"};
    Ombrel::Text title{0, 0, 0, 0, 0, 0, true, 0xFFFFFFFFu};
    Ombrel::Rectangle frame{0, 0, 10, 0, 0, 0, true, 0xFF1B2A49u, 3};
    Ombrel::Keyboard keyboard;
};

// Scenes are reached by name: goToScene receives a string, so the names given in the two
// constructors must agree with the "Next" entry of the level data.
Garden garden;
Pond pond;

} // namespace
