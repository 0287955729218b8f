/*
 * Plays a small crossing game with two tasks that talk through notifications. The figure's task
 * steps a state machine and reports stepping on a tile, landing and being finished; the game's
 * task keeps the tiles and answers by sending the figure on or back. The figure's tileIndex and
 * the game's placedTiles, which it indexes, decide each move. start must build the tiles before
 * the figure, whose start position comes from tile 0. The finished report leads to cleanup, which
 * sets done and so ends the game's task.
 */
#include "game/pim_game.h"

#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/player_profile.h"

#include <string>

namespace {

constexpr int stepMs = 100;
// Before Pim's first idle line: the shortest of the later delays.
constexpr int firstIdleDelayMs = 4000;

// setAnimation indexes the table with the state and no range check, so the rows must keep the
// order of the State enum.
struct StateLook {
    const char* animation;
    int playMode;
};

// By state code 0..10.
constexpr StateLook stateLooks[] = {
    {"pimgmA_0", Ombrel::Animation::loop},  // waiting (hidden)
    {"pimgmA_0", Ombrel::Animation::loop},  // walk to the next tile
    {"pimgmE_0", Ombrel::Animation::loop},  // walk in
    {"pimgmG_0", Ombrel::Animation::once},  // step onto the tile
    {"pimgmJ_0", Ombrel::Animation::loop},  // walk back
    {"pimgmH_0", Ombrel::Animation::once},  // no footprint ahead
    {"pimgmM_0", Ombrel::Animation::once},  // cheering
    {"pimgmK_0", Ombrel::Animation::once},  // idle voice
    {"pimgmL_0", Ombrel::Animation::loop},  // crossed
    {"pimgmB_0", Ombrel::Animation::once},  // entering
    {"pimgmE_0", Ombrel::Animation::loop},  // walk out
};

} // namespace

PimGamePim::PimGamePim(Ombrel::Screen* onScreen)
    : Ombrel::Task("PimGamePim"), screen(onScreen), idleDelay(firstIdleDelayMs)
{
    screen->layer(0)->add(&animation);
    animation.load();
    playVoice("vo00BG_001");
    idleTimer.setRate(1.0f);
    activate();
}

PimGamePim::~PimGamePim() = default;

void PimGamePim::setStart(int x, int y)
{
    endX = x;
    animation.x = 0;
    yOffset = y - animation.height / 2;
    animation.y += yOffset;
    setAnimation();
}

void PimGamePim::walkTo(int x)
{
    // A call during the walk in is dropped, not stored; the footprint stays placed and is looked
    // at again when the next one is placed.
    if (state == walkIn) {
        return;
    }
    targetX = x;
    state = walkToTile;
    setAnimation();
}

void PimGamePim::stop()
{
    state = noFootprint;
    setAnimation();
}

void PimGamePim::setAnimation()
{
    idleTimer.restart();
    const StateLook& look = stateLooks[state];
    // The code relies on load giving the animation its own position: x is carried across it and
    // yOffset is added to the fresh y. The idle voice keeps the picture's own x, which the waiting
    // state after it then carries on.
    const int keptX = animation.x;
    animation.setName(look.animation);
    animation.playMode = look.playMode;
    animation.load();
    animation.setFrame(0);
    if (state != idleVoice) {
        animation.x = keptX;
    }
    animation.y += yOffset;
    animation.visible = state != waiting;
}

void PimGamePim::playVoice(const char* voiceName)
{
    voice.unload();
    voice.setName(voiceName);
    voice.load();
    voice.play();
}

void PimGamePim::removeGraphics()
{
    voice.unload();
    animation.detach();
    animation.unload();
}

void PimGamePim::send(int what)
{
    code = what;
    notifyClient();
}

void PimGamePim::step()
{
    switch (state) {
    case entering:
        if (!animation.advance()) {
            state = walkIn;
            setAnimation();
        }
        break;
    case walkIn:
        // Compared before the move, so Pim may pass endX by up to 34: with endX 100 he goes 0, 35,
        // 70, 105, and the fourth step switches to waiting.
        if (animation.x < endX) {
            animation.x += 35;
            animation.advance();
        } else {
            state = waiting;
            setAnimation();
        }
        break;
    case waiting:
        if (idleTimer.elapsedMs() > idleDelay) {
            playVoice("vo00BG_002");
            state = idleVoice;
            setAnimation();
            // A non-negative random value gives 4000 to 8000 ms: 13 leaves 3, plus 4 makes 7, so
            // 7000.
            idleDelay = (gameRand() % 5 + 4) * 1000;
        }
        break;
    case idleVoice:
        if (!animation.advance()) {
            state = waiting;
            setAnimation();
        }
        break;
    case walkToTile:
        if (animation.x > targetX) {
            animation.x -= 10;
            animation.advance();
        } else {
            state = stepOnto;
            setAnimation();
        }
        break;
    case stepOnto:
        if (!animation.advance()) {
            // Set without setAnimation, which would hide Pim: the game's answer to landed calls
            // walkTo or stop, and that gives him his next look.
            state = waiting;
            // tileIndex starts at -1, so with tilesToCross at 3 the first three landings are
            // reported and the fourth, on index 3, ends the crossing.
            if (tileIndex >= tilesToCross) {
                playVoice("vo00BG_003");
                state = crossed;
                setAnimation();
            } else {
                send(landed);
            }
        }
        // The index moves in the middle of the animation and before the report, so the game clears
        // the footprint of the tile just reached, not of the one before.
        if (animation.currentFrame() == 2) {
            ++tileIndex;
            send(steppedOn);
        }
        break;
    case noFootprint:
        if (!animation.advance()) {
            state = walkBack;
            setAnimation();
        }
        break;
    case walkBack:
        if (animation.x < endX) {
            animation.x += 20;
            animation.advance();
        } else {
            // Reset only once Pim is back, since placeFootprint and advancePim count from it;
            // until then the tiles up to the old index refuse footprints.
            tileIndex = -1;
            state = waiting;
            setAnimation();
        }
        break;
    case crossed:
        animation.advance();
        if (!voice.isPlaying()) {
            playVoice("vo00BG_004");
            state = cheering;
            setAnimation();
        }
        break;
    case cheering:
        // advance stands first so that it runs on each step; the reverse order would freeze the
        // picture while the voice plays.
        if (!animation.advance() && !voice.isPlaying()) {
            state = walkOut;
            setAnimation();
        }
        break;
    case walkOut:
        if (animation.x < endX) {
            animation.x += 35;
            animation.advance();
        } else {
            // done is set first: the finished report makes the game unload this animation, so it
            // must not be stepped again.
            done = true;
            send(finished);
        }
        break;
    default:
        break;
    }
}

Ombrel::TaskBody PimGamePim::run()
{
    co_await sleep(1);
    while (!done) {
        step();
        if (done) {
            break;
        }
        co_await sleep(stepMs);
    }
    finish();
    co_return;
}

PimGame::PimGame(Ombrel::Image* cursorImage)
    : Ombrel::Task("PimGame"), profile(PlayerProfile::instance()), cursor(cursorImage)
{
    mouse.setClient(this);
    keyboard.setClient(this);
}

PimGame::~PimGame()
{
    if (pim != nullptr) {
        pim->release();
    }
}

void PimGame::start()
{
    archive = Ombrel::Ras::open("PimGame", nullptr, &Ombrel::dataDevice);
    archive->waitLoaded();
    archive->makeCurrent();
    screen.activate();
    screen.load();

    cursorName = cursor->name();
    cursor->setName("pimgmC_100");
    cursor->load();
    // The cursor is drawn centred at the pointer less the offsets: the pointer
    // lies at the picture's bottom-right corner.
    Ombrel::cursorOffsetX = cursor->width / 2;
    Ombrel::cursorOffsetY = cursor->height / 2;

    Ombrel::Layer* layer = screen.layer(0);
    for (int i = 0; i < tileCount; ++i) {
        // Counts down: index 0 gets picture 9, named pimgmT_009 and pimgmT_900, and index 8 gets
        // picture 1. The names have room for one digit, which limits tileCount to 9.
        const int number = tileCount - i;
        auto step = std::make_unique<Ombrel::Image>(("pimgmT_00" + std::to_string(number)).c_str());
        auto click = std::make_unique<Ombrel::Image>(("pimgmT_" + std::to_string(number) + "00").c_str());
        for (Ombrel::Image* tile : {step.get(), click.get()}) {
            layer->add(tile);
            tile->load();
            tile->visible = false;
        }
        auto footprint = std::make_unique<Ombrel::Image>("pimgmF_100");
        layer->add(footprint.get());
        footprint->load();
        footprint->visible = false;
        footprint->x = step->x;
        footprint->y = step->y;
        stepTiles.push_back(std::move(step));
        clickTiles.push_back(std::move(click));
        footprints.push_back(std::move(footprint));
        placedTiles.push_back(false);
    }

    pim = new PimGamePim(&screen);
    // Pim's task finishes by itself; this reference keeps him valid for the game's later reads and
    // for cleanup, until the destructor releases it.
    pim->retain();
    pim->setClient(this);
    pim->setStart(stepTiles[0]->x + stepTiles[0]->width / 2, stepTiles[0]->y);

    music.mode = 2;
    music.loopMode = Ombrel::Sound::loopForever;
    music.load();
    mouse.activate();
    keyboard.activate();
    grabInput();
    activate();
}

Ombrel::TaskBody PimGame::run()
{
    co_await sleep(1);
    while (!done) {
        if (!musicStarted) {
            music.play();
            musicStarted = true;
        }
        co_await sleep(stepMs);
    }
    finish();
    co_return;
}

void PimGame::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        if (Ombrel::mouseDown && !done) {
            placeFootprint();
        }
    } else if (sender == pim && pim != nullptr) {
        switch (pim->code) {
        case PimGamePim::landed:
            advancePim();
            break;
        case PimGamePim::steppedOn:
            if (pim->tileIndex >= 0 && pim->tileIndex < static_cast<int>(placedTiles.size())) {
                placedTiles[static_cast<std::size_t>(pim->tileIndex)] = false;
                footprints[static_cast<std::size_t>(pim->tileIndex)]->visible = false;
            }
            break;
        case PimGamePim::finished:
            profile->giveNextKeyCard();
            cleanup();
            break;
        default:
            break;
        }
    }
}

void PimGame::placeFootprint()
{
    for (int i = 0; i < static_cast<int>(clickTiles.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The first tile hit that is free and ahead wins. With tileIndex at 1, tiles 0 and 1 are
        // refused and 2 to 8 accepted, so footprints can be laid several tiles ahead.
        if (clickTiles[at]->hitTest(Ombrel::mouseX, Ombrel::mouseY) && !placedTiles[at] && i > pim->tileIndex) {
            placedTiles[at] = true;
            footprints[at]->visible = true;
            advancePim();
            return;
        }
    }
}

void PimGame::advancePim()
{
    const auto next = static_cast<std::size_t>(pim->tileIndex + 1);
    if (next < placedTiles.size() && placedTiles[next]) {
        pim->walkTo(stepTiles[next]->x + pim->animation.width / 2);
    } else if (pim->tileIndex != -1) {
        // At -1 Pim is still before the first tile and just waits: a footprint on tile 2 alone
        // changes nothing until tile 0 has one.
        pim->stop();
    }
}

void PimGame::cleanup()
{
    pim->removeGraphics();
    for (auto* list : {&stepTiles, &clickTiles, &footprints}) {
        for (auto& image : *list) {
            // Taken off the layer before clear destroys it, as the layer was given a bare pointer.
            image->detach();
            image->unload();
        }
        list->clear();
    }
    placedTiles.clear();

    cursor->setName(cursorName.chars());
    cursor->load();
    // The sign is opposite to the one in start, which puts the pointer at the picture's top-left
    // corner: a width of 32 gives -16, so the centre lies 16 to the right of the pointer.
    Ombrel::cursorOffsetX = -(cursor->width / 2);
    Ombrel::cursorOffsetY = -(cursor->height / 2);

    if (archive != nullptr) {
        archive->release();
        archive = nullptr;
    }
    music.unload();
    screen.deactivate();
    screen.unload();
    mouse.deactivate();
    keyboard.deactivate();
    releaseInput();
    done = true;
}
