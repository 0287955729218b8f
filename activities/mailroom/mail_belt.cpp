/*
 * Runs a conveyor of parcels whose positions are read from timers instead of being stepped frame
 * by frame. configure() copies the level's record and has to come before tick(), which picks the
 * belt's frame, spawns at most one parcel and then updates them all. Each parcel is a small state
 * machine; updateParcels() counts and destroys those that have fallen, been delivered or been
 * sent. Plain pointers from parcelAt() can therefore go stale between ticks, which holds() is
 * there to check. The clock is independent and only turns elapsed time into a frame.
 */
#include "activities/mailroom/mail_belt.h"

#include "engine/core/stage.h"
#include "engine/kestrum/random.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const parcelShapeLetters[] = {"R", "T", "s", "C", "H", "E", "s"};
const char* const parcelClassLetters[] = {"A", "B", "C", "U", "U", "U", "U"};
const char* const parcelColourLetters[] = {"L", "R", "G", "U", "P", "Y", "B", "W"};
// The warning sign of a toxic parcel by shape: "ga4ask_00" and this number.
const int toxicSignNumbers[] = {6, 5, 4, 1, 3, 2, 4};

// An index outside the table gives the last entry: colour 8 or -1 both give "W". Adding an entry
// at the end changes that fallback.
template <std::size_t N>
const char* letterOf(const char* const (&letters)[N], int index)
{
    return index >= 0 && index < static_cast<int>(N) ? letters[index] : letters[N - 1];
}

// Any other class, mailNoClass included, counts as ordinary.
int kindOf(int cls)
{
    switch (cls) {
    case mailOutgoing:
        return MailParcel::outgoingUnstamped;
    case mailToxic:
        return MailParcel::toxic;
    case mailBubbleWrap:
        return MailParcel::bubbleWrap;
    default:
        return MailParcel::ordinary;
    }
}

} // namespace

MailParcel::MailParcel(Ombrel::Screen* owner, const MailParcelDescriptor& made)
    : screen(owner), descriptor(made), kindCode(kindOf(made.cls))
{
    picture.setName(pictureName(descriptor).chars());
    screen->layer(0)->add(&picture);
    picture.load();
    // Loading has just set the position from the picture's record. It is saved before being
    // overwritten because showMark() measures the mark's offset from it.
    loadedX = picture.x;
    loadedY = picture.y;
    // Parks the parcel off screen and also tells update() that the belt timer has not been
    // started.
    picture.x = -1000;
    picture.setDepth(descriptor.depth);
    if (descriptor.cls == mailToxic || descriptor.cls == mailNoClass) {
        showMark();
    }
    // Centres the picture on y = 205: a height of 60 gives a top edge at 175.
    baseLine = 205.0f - static_cast<float>(picture.height / 2);
    landSound.load();
    fallSound.load();
}

MailParcel::~MailParcel()
{
    landSound.unload();
    fallSound.unload();
    hide();
}

// Bubble wrap has one picture whatever its shape and colour. Otherwise shape 0, class 1 and colour
// 2 give "ga4aPR_BG00".
Kestrum::String MailParcel::pictureName(const MailParcelDescriptor& d)
{
    Kestrum::String name;
    if (d.cls == mailBubbleWrap) {
        name.assign("ga4aBW_000");
        return name;
    }
    name.format("ga4aP%s_%s%s00", letterOf(parcelShapeLetters, d.shape), letterOf(parcelClassLetters, d.cls),
                letterOf(parcelColourLetters, d.colour));
    return name;
}

// The timer holds the distance along the belt in pixels. Past 210 the parcel moves four times as
// fast: a timer value of 220 gives 250. Both formulas give 210 at the edge, so there is no jump.
float MailParcel::beltX() const
{
    const float v = beltTimer.value();
    return state == onBelt ? v : (v - 210.0f) * 4.0f + 210.0f;
}

// Beyond the edge it drops two pixels for each pixel to the right, so x = 250 lies 80 below the
// base line.
float MailParcel::beltY() const
{
    return state == onBelt ? baseLine : (beltX() - 210.0f) * 2.0f + baseLine;
}

void MailParcel::update()
{
    if (picture.x == -1000) {
        beltTimer.start(descriptor.speed, descriptor.startX);
        picture.x = static_cast<int>(beltX());
    }
    switch (state) {
    case onBelt: {
        const float bx = beltX();
        float by = beltY();
        if (bx >= 210.0f) {
            // The state changes before y is read again, because beltY() picks its formula by
            // state.
            state = tipping;
            by = beltY();
            if (held == 0) {
                fallSound.play();
            }
        }
        // The timer and the state run on while a parcel is held; only the drawing and the fall
        // sound are held back.
        if (held == 0) {
            setPosition(static_cast<int>(bx), static_cast<int>(by));
        }
        break;
    }
    case tipping: {
        const float bx = beltX();
        const float by = beltY();
        // Reached when the timer stands at 232.5, with the parcel 180 below the base line.
        if (bx >= 300.0f) {
            state = fallen;
        }
        if (held == 0) {
            setPosition(static_cast<int>(bx), static_cast<int>(by));
        }
        break;
    }
    // Drops straight down until past the base line, then snaps to it. The belt timer is set to the
    // landing x, so the parcel travels on from there and not from where it was picked up.
    case fallingBack:
        setPosition(picture.x, static_cast<int>(fallTimer.value()));
        if (static_cast<float>(picture.y) > baseLine) {
            setPosition(picture.x, static_cast<int>(baseLine));
            state = onBelt;
            beltTimer.setValue(static_cast<float>(picture.x));
            landSound.play();
        }
        break;
    case fallen:
    case delivered:
        if (held == 0) {
            picture.visible = false;
            mark.visible = false;
        }
        break;
    default:
        break;
    }
}

void MailParcel::setPosition(int px, int py)
{
    picture.x = px;
    picture.y = py;
    mark.x = px;
    mark.y = py;
    // The fixed shift is for cylinders; toxic signs use the offset measured in showMark(), and
    // other marks share the picture's corner.
    if (descriptor.shape == mailCylinder && (kindCode == ordinary || kindCode == outgoingStamped)) {
        mark.x = px + 15;
        mark.y = py - 5;
    } else if (isToxic()) {
        mark.x = px + markDX;
        mark.y = py + markDY;
    }
    picture.invalidate();
    mark.invalidate();
}

// x matters only when putting back, where it also revives a parcel whose timer ran past the edge
// while held. Depth 4 lies in front of every parcel on the belt, as those start at 8.
void MailParcel::setHeld(bool h, int x)
{
    held = h ? 1 : 0;
    if (h) {
        picture.setDepth(4);
    } else {
        state = onBelt;
        beltTimer.setValue(static_cast<float>(x));
        picture.setDepth(descriptor.depth);
    }
    mark.setDepth(picture.depth - 1);
}

bool MailParcel::grabbable(int px, int py)
{
    return (state == onBelt || state == tipping) && held == 0 && picture.hitTest(px, py);
}

// Only the state changes here; the next updateParcels() counts the hit and destroys the parcel.
void MailParcel::markDelivered()
{
    state = delivered;
    held = 0;
    picture.visible = false;
    mark.visible = false;
}

void MailParcel::markSent()
{
    state = sent;
    held = 0;
    picture.visible = false;
    mark.visible = false;
}

void MailParcel::stamp()
{
    // Must be set before showMark(), which ends in setPosition(), where the shift of a cylinder's
    // mark depends on it.
    kindCode = outgoingStamped;
    showMark();
}

void MailParcel::fallBack()
{
    fallTimer.start(400.0f, static_cast<float>(picture.y));
    state = fallingBack;
    held = 0;
    picture.setDepth(descriptor.depth);
    mark.setDepth(descriptor.depth - 1);
}

void MailParcel::hide()
{
    picture.detach();
    picture.unload();
    mark.detach();
    if (markLoaded) {
        mark.unload();
        markLoaded = false;
    }
}

// Replaces any earlier mark, so the old image is detached and unloaded before the name changes. A
// toxic parcel of shape 0 gets "ga4ask_006".
void MailParcel::showMark()
{
    Kestrum::String name;
    if (isToxic()) {
        name.format("%s%i", "ga4ask_00", toxicSignNumbers[std::clamp(descriptor.shape, 0, 6)]);
    } else if (descriptor.cls == mailNoClass) {
        name.assign("ga4asm_001");
    } else {
        name.assign("ga4asm_000");
    }
    mark.detach();
    if (markLoaded) {
        mark.unload();
    }
    mark.setName(name.chars());
    mark.load();
    markLoaded = true;
    // With the picture recorded at x = 100 and the mark at 112, the mark stays 12 to the right
    // wherever the parcel goes.
    markDX = mark.x - loadedX;
    markDY = mark.y - loadedY;
    screen->layer(0)->add(&mark);
    mark.setDepth(picture.depth - 1);
    setPosition(picture.x, picture.y);
}

MailBelt::MailBelt(Ombrel::Screen* owner) : Ombrel::Animation("am4aCB_0"), screen(owner) {}

MailBelt::~MailBelt() = default;

void MailBelt::addGraphics()
{
    setName("am4aCB_0");
    screen->layer(0)->add(this);
}

void MailBelt::configure(const MailLevelRecord& level)
{
    record = level;
    beltTimer.start(record.beltSpeed);
    // Starts at a full period, so the first spawn() is due at once.
    spawnTimer.start(1.0f, record.spawnPeriod);
    // Counts as the previous parcel, so the first one drawn normally differs from bin 0.
    lastDescriptor = record.bins[0];
    missCount = hitCount = 0;
    firstToxicNowFlag = toxicSeen = toxicFellFlag = 0;
    nextId = 8;
    toxicSound.load();
    for (Ombrel::Sound& voice : outgoingVoices) {
        voice.load();
    }
    // Behind the parcels, whose depths end at 104, and in front of the clock at 110.
    setDepth(107);
}

// Spawning comes before updating, so a new parcel leaves its parking place in the same tick.
void MailBelt::tick()
{
    animate();
    spawn();
    updateParcels();
}

void MailBelt::animate()
{
    if (frameCount() == 0) {
        return;
    }
    // One animation cycle covers 26 pixels of travel: at 39 pixels p is 1.5, and half of 10 frames
    // gives frame 5.
    const float p = beltTimer.value() / 26.0f;
    const float fraction = p - std::floor(p);
    setFrame(static_cast<int>(static_cast<float>(frameCount()) * fraction));
}

void MailBelt::spawn()
{
    // True for a single tick only, the one in which the first toxic parcel appears.
    firstToxicNowFlag = 0;
    if (spawnTimer.value() < record.spawnPeriod) {
        return;
    }
    // Counts hits plus parcels that could still become hits. With hitsNum 10, 7 hits and 3 such
    // parcels on the belt, nothing spawns; if one falls, the sum is 9 and spawning resumes.
    int needed = hitCount;
    for (const auto& p : onBelt) {
        if (!p->isBubbleWrap()) {
            ++needed;
        }
    }
    if (needed >= record.hitsNum) {
        return;
    }
    auto refused = [this](const MailBinDescriptor& c) {
        const MailBinDescriptor& last = lastDescriptor;
        if (c.cls == mailBubbleWrap && last.cls == mailBubbleWrap) {
            return true;
        }
        if (c.colour == last.colour && c.shape == last.shape && c.cls == last.cls) {
            return true;
        }
        return (c.cls == mailOutgoing && last.cls == mailToxic) || (c.cls == mailToxic && last.cls == mailOutgoing);
    };
    // Starting from the last parcel, which refused() always rejects, forces at least one draw.
    MailBinDescriptor candidate = lastDescriptor;
    // A level whose bins are all alike and that has no special parcels can never
    // vary: after enough draws the parcel comes anyway.
    for (int draws = 0; draws < 64 && refused(candidate); ++draws) {
        const int b = randInt(0, 8);
        candidate = record.bins[static_cast<std::size_t>(b)];
        // One random number is tested against the chances in turn. With chances of 0.2 outgoing
        // and 0.1 toxic, 0.25 fails the first, leaves 0.05 and makes a toxic parcel. The bin's
        // colour and shape are kept.
        float f = randFloat(0.0f, 1.0f);
        if (f < record.outgoingChance) {
            candidate.cls = mailOutgoing;
        } else if ((f -= record.outgoingChance) < record.toxicChance) {
            candidate.cls = mailToxic;
        } else if ((f -= record.toxicChance) < record.bubbleWrapChance) {
            candidate.cls = mailBubbleWrap;
        }
    }
    lastDescriptor = candidate;
    if (candidate.cls == mailToxic) {
        toxicSound.play();
        if (toxicSeen == 0) {
            firstToxicNowFlag = 1;
        }
        toxicSeen = 1;
    } else if (candidate.cls == mailOutgoing) {
        outgoingVoices[gameRand() % 3].play();
    }
    MailParcelDescriptor made;
    made.colour = candidate.colour;
    made.shape = candidate.shape;
    made.cls = candidate.cls;
    made.speed = record.beltSpeed;
    made.startX = -360.0f;
    made.depth = nextDepth();
    onBelt.push_back(std::make_unique<MailParcel>(screen, made));
    // Reset only after a real spawn, so a belt held back by the hit count spawns as soon as it
    // may.
    spawnTimer.zero();
}

// Runs 8, 10 and so on to 104, then starts again at 8. The step of 2 leaves depth - 1 free for
// each parcel's mark.
int MailBelt::nextDepth()
{
    const int depthNow = nextId;
    nextId += 2;
    if (nextId > 105) {
        nextId = 8;
    }
    return depthNow;
}

void MailBelt::updateParcels()
{
    for (const auto& p : onBelt) {
        p->update();
    }
    for (auto it = onBelt.begin(); it != onBelt.end();) {
        MailParcel& p = **it;
        // A held parcel is kept even when its state says fallen. Fallen bubble wrap goes
        // uncounted, and a fallen toxic parcel also raises its own flag.
        if (p.state == MailParcel::fallen && p.held == 0) {
            if (!p.isBubbleWrap()) {
                ++missCount;
                if (p.isToxic()) {
                    toxicFellFlag = 1;
                }
            }
        } else if (p.state == MailParcel::delivered || p.state == MailParcel::sent) {
            ++hitCount;
        } else {
            ++it;
            continue;
        }
        finished.push_back(std::move(*it));
        it = onBelt.erase(it);
    }
    finished.clear();
}

MailParcel* MailBelt::parcelAt(int px, int py)
{
    MailParcel* best = nullptr;
    for (const auto& p : onBelt) {
        if (p->picture.depth >= 112 || !p->grabbable(px, py)) {
            continue;
        }
        if (best == nullptr || p->picture.depth < best->picture.depth) {
            best = p.get();
        }
    }
    return best;
}

bool MailBelt::hitTest(int px, int py)
{
    return Ombrel::Animation::hitTest(px, py);
}

// The parcel is destroyed at once, so the caller's pointer is dead afterwards. Only toxic disposal
// scores a hit, and nothing is counted as a miss.
void MailBelt::dispose(MailParcel* parcel, bool toxic)
{
    for (auto it = onBelt.begin(); it != onBelt.end(); ++it) {
        if (it->get() == parcel) {
            if (toxic) {
                ++hitCount;
            }
            onBelt.erase(it);
            return;
        }
    }
}

// Compares addresses without reading the parcel, so it can be asked about one already destroyed.
bool MailBelt::holds(const MailParcel* parcel) const
{
    return std::any_of(onBelt.begin(), onBelt.end(), [parcel](const auto& p) { return p.get() == parcel; });
}

void MailBelt::clear()
{
    onBelt.clear();
    finished.clear();
    toxicSound.unload();
    for (Ombrel::Sound& voice : outgoingVoices) {
        voice.unload();
    }
}

void MailClock::addGraphics()
{
    screen->layer(0)->add(&picture);
}

void MailClock::start(float duration)
{
    // The value reaches 1 after the given duration, which must not be zero.
    timer.start(1.0f / duration);
    picture.setDepth(110);
}

void MailClock::update()
{
    const int n = picture.frameCount();
    if (n == 0) {
        return;
    }
    // Only the frame is capped; value() itself runs on past 1. With 11 frames, 0.55 gives frame 5,
    // and the last frame appears only once the time is up.
    const float v = std::min(value(), 1.0f);
    const int index = std::clamp(static_cast<int>(std::floor(std::max(v, 0.0f) * static_cast<float>(n - 1))), 0, n - 1);
    picture.setFrame(index);
}
