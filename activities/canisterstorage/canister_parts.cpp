#include "activities/canisterstorage/canister_parts.h"

#include "activities/canisterstorage/canister_data.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"

namespace {

constexpr int passMs = 50;
constexpr int advanceMs = 2000;
constexpr int blinkMs = 75;
constexpr int dimOpacity = 50;
constexpr int fullOpacity = 255;

} // namespace

void loadInPlace(Ombrel::Graphic& graphic)
{
    graphic.load();
    graphic.setDepth(graphic.depth);
}

Canister::Canister(int kindIndex)
{
    const CanisterKind& k = canisterKind(kindIndex);
    picture.setName(k.picture);
    queueAnimation.setName(k.queueAnimation);
    slideAnimation.setName(k.slideAnimation);
    kind = k.symbol != 0 ? kindIndex : emptyCanisterKind;
    symbol = k.symbol;
    kindColour = k.kindColour;
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->playMode = Ombrel::Animation::loop;
    }
    activate();
}

Canister::~Canister() = default;

Ombrel::TaskBody Canister::run()
{
    co_await sleep(1);
    for (;;) {
        if (ticks * passMs >= advanceMs) {
            picture.advance();
            queueAnimation.advance();
            slideAnimation.advance();
            ticks = 0;
        }
        if (removalRequested) {
            removalRequested = 0;
            for (int i = 0; i < blinkCount; ++i) {
                setOpacity(dimOpacity);
                co_await sleep(blinkMs);
                setOpacity(fullOpacity);
                co_await sleep(blinkMs);
            }
            picture.setName(canisterKind(emptyCanisterKind).picture);
            picture.visible = false;
        }
        co_await sleep(passMs);
        ++ticks;
    }
}

void Canister::startRemoval()
{
    removalRequested = 1;
    symbol = 0;
    kindColour = 0;
}

void Canister::moveXBy(int d)
{
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->x += d;
    }
}

void Canister::moveYBy(int d)
{
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->y += d;
    }
}

void Canister::setX(int v)
{
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->x = v;
    }
}

void Canister::setY(int v)
{
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->y = v;
    }
}

void Canister::setOpacity(int a)
{
    const int frame = picture.currentFrame();
    const int x = picture.x;
    const int y = picture.y;
    picture.opacity = static_cast<std::uint8_t>(a);
    picture.load();
    picture.x = x;
    picture.y = y;
    picture.setFrame(frame);
}

void Canister::hideAndStop()
{
    for (Ombrel::Animation* a : {&picture, &queueAnimation, &slideAnimation}) {
        a->detach();
        a->unload();
    }
    deactivate();
}

void Canister::showKind(int newKind, int x, int y)
{
    const CanisterKind& k = canisterKind(newKind);
    kind = k.symbol != 0 ? newKind : emptyCanisterKind;
    picture.setName(k.picture);
    loadInPlace(picture);
    picture.x = x;
    picture.y = y;
    picture.visible = k.symbol != 0;
    symbol = k.symbol;
    kindColour = k.kindColour;
}

CurrentCanister::CurrentCanister() : Ombrel::Task("CurrentCanister") {}

Ombrel::TaskBody CurrentCanister::run()
{
    co_await sleep(1);
    for (;;) {
        co_await sleep(advanceMs);
        animation.playMode = Ombrel::Animation::loop;
        animation.advance();
    }
}

Skarle::Skarle() : Ombrel::Task("Skarle") { animation.playMode = Ombrel::Animation::once; }

void Skarle::show(Ombrel::Layer* layer)
{
    layer->add(&animation);
    loadInPlace(animation);
    animation.visible = false;
    running = 0;
    // Each level starts his script from its top, not where the last one left it.
    resetWait();
    activate();
}

void Skarle::hide()
{
    animation.detach();
    animation.unload();
    deactivate();
}

int Skarle::frameX() const { return animation.frameCount() > 0 ? animation.frame(-1)->x : animation.x; }

bool Skarle::hasReached(const Ombrel::Graphic& graphic) const { return graphic.x >= frameX() - animation.width / 2; }

Ombrel::TaskBody Skarle::run()
{
    co_await sleep(1);
    for (;;) {
        if (running) {
            animation.visible = true;
            if (!animation.advance()) {
                animation.setFrame(0);
                animation.visible = false;
                running = 0;
            }
        }
        co_await sleep(100);
    }
}
