/*
 * Moves the cars of the lot through a state machine that each car runs as its own task, one step
 * per wake-up. Key presses only record a requested heading or change the state; drive() later
 * turns towards that heading in eighth turns, moves, tests for collisions and then looks for a
 * space under the sprite. A space that fits sends the car gliding to its slot, a collision leaves
 * it waiting for the Down key, and an exit puts it back in the queue. Cars, spaces, sounds and the
 * flags for the scene meet in lotWorld. Free units are taken only after the slot has been worked
 * out from them.
 */
#include "activities/parkinglot/parking_cars.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/activity_scene.h"

#include <platform/keys.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int reminderMs = 30000;
constexpr int unitLength = 46;
constexpr int glideStep = 4;
// The diagonal of each quarter-turn sprite.
constexpr int diagonalFrame = 2;

// The headings clockwise from north.
constexpr int clockwise[8] = {north, northEast, east, southEast, south, southWest, west, northWest};

// A heading outside the ring, headingNone included, counts as north.
int ringIndex(int heading)
{
    for (int i = 0; i < 8; ++i) {
        if (clockwise[i] == heading) {
            return i;
        }
    }
    return 0;
}

// An animation without frames gives 0, so callers never set a negative frame.
int lastFrame(const Ombrel::Animation& sprite) { return std::max(sprite.frameCount() - 1, 0); }

struct Box {
    int left, top, right, bottom;
    bool holds(int px, int py) const { return left <= px && px <= right && top <= py && py <= bottom; }
};

} // namespace

int turnDirection(int from, int to)
{
    // The difference counts eighth turns clockwise from to to from; adding 8 keeps the remainder
    // from going negative. From east to north gives 2, so -1; from north to south gives 4, so +1.
    const int d = (ringIndex(from) - ringIndex(to) + 8) % 8;
    return d >= 1 && d <= 3 ? -1 : 1;
}

// Adding 8 lets a step of -1 from north wrap to index 7, northWest. A step of 4 gives the opposite
// heading, which onNotify() uses to spot a U-turn.
int nextHeading(int heading, int step) { return clockwise[(ringIndex(heading) + step + 8) % 8]; }

bool parkedCarBlocks(int heading, int parked)
{
    // A parked car facing the opposite way, or within 45 degrees of it, does not block; one facing
    // any other way does.
    switch (heading) {
    case north: return parked != south && parked != southWest && parked != southEast;
    case east: return parked != west && parked != northWest && parked != southWest;
    case south: return parked != north && parked != northEast && parked != northWest;
    case west: return parked != east && parked != northEast && parked != southEast;
    default: return true;
    }
}

bool headingSuits(int heading, int orientation)
{
    switch (heading) {
    case north: return orientation == spaceNorth || orientation == spaceVertical;
    case east: return orientation == spaceEast || orientation == spaceHorizontal;
    case south: return orientation == spaceSouth || orientation == spaceVertical;
    case west: return orientation == spaceWest || orientation == spaceHorizontal;
    // A diagonal heading suits every orientation, so a car in the middle of a turn can still be
    // taken in; headingNone suits none.
    default: return isDiagonal(heading);
    }
}

int slotPosition(int at, int freeUnits, int type, bool backward)
{
    // The car goes as deep as the free units allow, then longer cars shift further because the
    // position is their centre. Entering eastward at 100 with 3 free units, type 2 gets 100 + 46 +
    // 30 = 176 and type 1 gets 100 + 92 = 192. Callers need freeUnits to be at least type, or the
    // slot falls short of the entrance.
    const int d = backward ? -1 : 1;
    int position = at + (freeUnits - type) * d * unitLength;
    if (type == 2) {
        position += d * 30;
    } else if (type == 3) {
        position += d * 60;
    }
    return position;
}

// ---- ParkingSpace ----

ParkingSpace::ParkingSpace(const ParkingSpaceData& data, int number)
    : x(data.x), y(data.y), size(data.size), colour(data.colour), freeUnits(data.size), orientation(data.orientation)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    label.setText(text, true);
}

bool ParkingSpace::requireColour(char letter, Ombrel::Layer* layer)
{
    // Stored before the lane test, so a lane takes the letter too even though it does not ask for
    // it.
    colour = letter;
    if (orientation > spaceSouth) {
        return false;
    }
    colourRequired = 1;
    marker.setDepth(1);
    layer->add(&marker);
    markerAdded = 1;
    // Distance from the reference point into the row, taken from the full size and not from the
    // free units, so parked cars do not affect it. A row of 2 entered eastward at x 100 has its
    // marker at 174.
    const int offset = size == 1 ? 30 : size == 2 ? 74 : size == 3 ? 120 : 0;
    marker.x = x;
    marker.y = y;
    switch (orientation) {
    case spaceEast: marker.x += offset; break;
    case spaceWest: marker.x -= offset; break;
    case spaceNorth: marker.y -= offset; break;
    default: marker.y += offset; break;
    }
    switch (colour) {
    case 'g': marker.colour = 0x5000FF00u; break;
    case 'o': marker.colour = 0x50FF8000u; break;
    case 'r': marker.colour = 0x50FF0000u; break;
    case 'y': marker.colour = 0x50FFFF00u; break;
    default: marker.colour = 0; break;
    }
    // The marker is a thin bar lying across the direction of entry.
    const bool across = orientation == spaceEast || orientation == spaceWest;
    marker.width = across ? 6 : 32;
    marker.height = across ? 32 : 6;
    return true;
}

bool ParkingSpace::liesUnder(Ombrel::Animation& sprite) const
{
    return sprite.hitTest(x, y - 12) || sprite.hitTest(x, y + 12);
}

// ---- The lot's shared state ----

ParkingLotWorld::ParkingLotWorld()
{
    // Index t holds the sounds of type t + 1, which is why a car looks up its own with units - 1.
    for (int t = 0; t < 3; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "fx4dhk_00%d", t + 1);
        horns[t].setName(name);
        std::snprintf(name, sizeof name, "fx4dvm_00%d", t + 1);
        engines[t].setName(name);
        std::snprintf(name, sizeof name, "fx4dpk_00%d", t + 1);
        parks[t].setName(name);
    }
}

void ParkingLotWorld::loadSounds()
{
    for (Ombrel::Sound* sound : {&skid, &wallCrash, &carCrash, &explosion, &siren}) {
        sound->load();
    }
    for (int t = 0; t < 3; ++t) {
        horns[t].load();
        engines[t].load();
        parks[t].load();
    }
    ambience.loopMode = Ombrel::Sound::loopForever;
    ambience.load();
}

void ParkingLotWorld::unloadSounds()
{
    for (Ombrel::Sound* sound : {&skid, &wallCrash, &carCrash, &explosion, &siren, &ambience}) {
        sound->unload();
    }
    for (int t = 0; t < 3; ++t) {
        horns[t].unload();
        engines[t].unload();
        parks[t].unload();
    }
}

void ParkingLotWorld::explodeAt(Car* car)
{
    // With no car the explosion still plays, at the place and size the animation already has. The
    // car itself stays in carList; only its sprite is hidden.
    if (car != nullptr) {
        const Ombrel::Animation& sprite = car->sprite();
        explosionAnimation.x = sprite.x;
        explosionAnimation.y = sprite.y;
        explosionAnimation.width = sprite.width;
        explosionAnimation.height = sprite.height;
        car->hideSprite();
    }
    explosionAnimation.visible = true;
    explosion.play();
}

// ---- The lists ----

Car* nextQueuedCar()
{
    for (const std::unique_ptr<Car>& car : lotWorld.carList) {
        if (car->currentState() != Car::queued) {
            continue;
        }
        // A special car is recorded and raised but not returned, so it stays queued while the
        // search goes on. specialCar can therefore be set even when the result is null, and the
        // last special car passed wins.
        if (car->isSpecial()) {
            lotWorld.specialCar = car.get();
            car->raiseSprites();
            continue;
        }
        return car.get();
    }
    return nullptr;
}

Car* carInSpace(const ParkingSpace* space)
{
    // A car keeps its target space after parking, so this finds parked cars as well as those still
    // gliding in. A null space would match the first car that has no target yet.
    for (const std::unique_ptr<Car>& car : lotWorld.carList) {
        if (car->isBoundFor(space)) {
            return car.get();
        }
    }
    return nullptr;
}

ParkingSpace* spaceUnder(Ombrel::Animation& sprite)
{
    // Where two spaces both lie under the sprite, the earlier one in spaceList wins.
    for (const std::unique_ptr<ParkingSpace>& space : lotWorld.spaceList) {
        if (space->liesUnder(sprite)) {
            return space.get();
        }
    }
    return nullptr;
}

bool hSpaceFree()
{
    const int wanted = lotWorld.lotKind == '3' ? 2 : 3;
    return std::any_of(lotWorld.spaceList.begin(), lotWorld.spaceList.end(), [wanted](const auto& space) {
        return space->hRoomOf(wanted);
    });
}

// ---- Car ----

Car::Car(Ombrel::Screen* screen, int units, char colourLetter)
    : type(units), colour(colourLetter),
      sprites{Ombrel::Animation(""), Ombrel::Animation(""), Ombrel::Animation(""), Ombrel::Animation("")},
      current(&sprites[0]), engine(&lotWorld.engines[units - 1]),
      park(&lotWorld.parks[units - 1])
{
    // Units must be 1 to 3, since the initialisers index the sound arrays with units - 1. The
    // engine and park sounds are borrowed from lotWorld and not owned by the car.
    keyboard.setClient(this);
    // Type 2 with colour 'u' loads ga4d2u_a to ga4d2u_d. All four sit hidden on layer 0, and the
    // car swaps between them by changing current.
    for (int k = 0; k < 4; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ga4d%d%c_%c", type, colour, 'a' + k);
        sprites[k].setName(name);
        sprites[k].load();
        sprites[k].playMode = Ombrel::Animation::once;
        sprites[k].visible = false;
        screen->layer(0)->add(&sprites[k]);
    }
    current->direction = 0;
}

Car::~Car()
{
    keyboard.deactivate();
    for (Ombrel::Animation& sprite : sprites) {
        sprite.unload();
    }
}

// Valid because current always points into sprites; 0 to 3 stand for a to d.
int Car::spriteIndex() const { return static_cast<int>(current - sprites); }

void Car::startDriving(int newHeading, bool withKeys)
{
    // Both headings are set together so that drive() sees no pending turn.
    heading = requestedHeading = newHeading;
    Ombrel::Animation* sprite = nullptr;
    // Frame 0 of a, c and d faces west, east and south. Any other heading keeps the sprite and
    // frame already shown.
    switch (newHeading) {
    case west: sprite = &sprites[0]; break;
    case east: sprite = &sprites[2]; break;
    case south: sprite = &sprites[3]; break;
    default: break;
    }
    if (sprite != nullptr) {
        if (sprite != current) {
            sprite->x = current->x;
            sprite->y = current->y;
            current->visible = false;
            current = sprite;
        }
        current->direction = -1;
        current->setFrame(0);
        current->visible = true;
    }
    state = driving;
    if (withKeys) {
        keyboard.activate();
        keyboard.setClient(this);
    }
    engine->play();
}

void Car::placeAt(int px, int py)
{
    current->x = px;
    current->y = py;
    current->visible = true;
    // The task starts running here but only idles in the placed state until another call changes
    // the state.
    activate();
    state = placed;
}

void Car::placeInQueue()
{
    raiseSprites();
    int py = 0;
    if (lotWorld.lotKind == '1' || lotWorld.lotKind == '3') {
        py = 155;
    } else if (lotWorld.lotKind == '2') {
        py = 190;
    } else {
        // On any other lot kind the sprites have been raised but the car is not placed.
        return;
    }
    // x is the centre of the sprite, so half the width is added to make queueX the car's left
    // edge.
    placeAt(lotWorld.queueX + current->width / 2, py);
}

void Car::raiseSprites()
{
    for (Ombrel::Animation& sprite : sprites) {
        sprite.reinsert();
    }
}

void Car::setWaiting()
{
    // From here only the Down key gets the car moving again, by backing up. A reminder time of 0
    // means that reminder is off, so the stopped reminder takes over from the driving one.
    state = waiting;
    lotWorld.driveReminderTime = 0;
    lotWorld.stoppedReminderTime = Ombrel::frameTime() + reminderMs;
}

// The position is not carried over to the new sprite, so the caller has to place the car
// afterwards, as parkIn() does.
void Car::showParked(int newHeading)
{
    // Sprite c from frame 0 faces E, d at its last frame W, b at frame 0 N, c at its last frame S.
    Ombrel::Animation* sprite = &sprites[2];
    int frame = 0;
    switch (newHeading) {
    case west: sprite = &sprites[3]; frame = lastFrame(*sprite); break;
    case north: sprite = &sprites[1]; break;
    case south: frame = lastFrame(*sprite); break;
    default: break;
    }
    current->visible = false;
    current = sprite;
    current->setFrame(frame);
    current->visible = true;
    heading = requestedHeading = newHeading;
}

void Car::parkIn(ParkingSpace& space)
{
    targetSpace = &space;
    const int facing = space.orientation == spaceEast    ? east
                       : space.orientation == spaceWest  ? west
                       : space.orientation == spaceNorth ? north
                                                         : south;
    // Must come before the slot is computed, because slotX() and slotY() read the direction of the
    // row from heading.
    showParked(facing);
    if (space.orientation == spaceNorth || space.orientation == spaceSouth) {
        placeAt(space.x, slotY(space));
    } else {
        placeAt(slotX(space), space.y);
    }
    // placeAt() has just activated the task and set placed, so both are undone here.
    state = parked;
    deactivate();
    // Taken last, since the slot depends on the units free before this car. In an eastward row of
    // 3 at x 100, a type 2 car stands at 176 and leaves 1 unit, so a following type 1 car stands
    // at 100.
    space.freeUnits -= type;
}

int Car::slotX(const ParkingSpace& space) const
{
    return slotPosition(space.x, space.freeUnits, type, heading == west);
}

int Car::slotY(const ParkingSpace& space) const
{
    return slotPosition(space.y, space.freeUnits, type, heading == north);
}

void Car::showSprite(Ombrel::Animation& sprite, int direction, int oldHeading)
{
    sprite.direction = direction;
    // When the sprite is already shown only its direction changes, so a turn that is continued or
    // reversed goes on from the current frame.
    if (&sprite == current) {
        return;
    }
    // From a diagonal the new sprite starts at its own diagonal frame, so the picture does not
    // jump; from a straight heading it starts at the end it will play away from.
    sprite.setFrame(isDiagonal(oldHeading) ? diagonalFrame : direction < 0 ? lastFrame(sprite) : 0);
    current->visible = false;
    sprite.x = current->x;
    sprite.y = current->y;
    sprite.width = current->width;
    sprite.height = current->height;
    sprite.visible = true;
    current = &sprite;
}

void Car::showBackward(Ombrel::Animation& sprite)
{
    if (&sprite != current) {
        sprite.x = current->x;
        sprite.y = current->y;
        current->visible = false;
        current = &sprite;
    }
    sprite.direction = -1;
    sprite.setFrame(0);
}

// Each sprite covers one clockwise quarter: a from west to north, b north to east, c east to
// south, d south to west. Turning clockwise plays a sprite forward and counter-clockwise plays it
// backward. North to east is b forward to its diagonal under northEast, then b forward to its last
// frame under east; the way back runs b backward to frame 0.
void Car::setHeading(int newHeading, int oldHeading)
{
    Ombrel::Animation& a = sprites[0];
    Ombrel::Animation& b = sprites[1];
    Ombrel::Animation& c = sprites[2];
    Ombrel::Animation& d = sprites[3];
    switch (newHeading) {
    case north: oldHeading == northWest ? showSprite(a, 1, oldHeading) : showSprite(b, -1, oldHeading); break;
    case east: oldHeading == northEast ? showSprite(b, 1, oldHeading) : showSprite(c, -1, oldHeading); break;
    case south: oldHeading == southEast ? showSprite(c, 1, oldHeading) : showSprite(d, -1, oldHeading); break;
    case west: oldHeading == southWest ? showSprite(d, 1, oldHeading) : showSprite(a, -1, oldHeading); break;
    case northEast: showSprite(b, oldHeading == north ? 1 : -1, oldHeading); break;
    case southEast: showSprite(c, oldHeading == east ? 1 : -1, oldHeading); break;
    case northWest: showSprite(a, oldHeading == west ? 1 : -1, oldHeading); break;
    case southWest: showSprite(d, oldHeading == south ? 1 : -1, oldHeading); break;
    default: break;
    }
    heading = newHeading;
}

// Gives 0 when the frame shown matches heading, 1 or -1 when frames remain forward or backward,
// and 100 when the sprite does not belong to heading. Callers test for 0, which allows the next
// eighth turn.
int Car::spriteTurnState() const
{
    const int k = spriteIndex();
    const int frame = current->currentFrame();
    const int last = lastFrame(*current);
    if (isDiagonal(heading)) {
        // The sprite of a diagonal: a for NW, b for NE, c for SE, d for SW.
        const int own = heading == northWest ? 0 : heading == northEast ? 1 : heading == southEast ? 2 : 3;
        if (k != own) {
            return 100;
        }
        return frame == diagonalFrame ? 0 : frame < diagonalFrame ? 1 : -1;
    }
    // The sprite ending at the heading, and the one starting at it.
    const int ending = (heading == north ? 0 : heading == east ? 1 : heading == south ? 2 : 3);
    // Each straight heading has two valid pictures: for east, the last frame of b or frame 0 of c.
    // The remainder wraps west from d to a.
    const int starting = (ending + 1) % 4;
    if (k == ending) {
        return frame == last ? 0 : 1;
    }
    if (k == starting) {
        return frame == 0 ? 0 : -1;
    }
    return 100;
}

void Car::turnStep(int step) { setHeading(nextHeading(heading, step), heading); }

// Moves the car along the arc of its turn, towards the corner its sprite covers, whichever way the
// sprite plays. Longer cars swing wider: type 3 on sprite c moves 3 right and 3 down per frame.
void Car::shiftByTurn()
{
    static const int dx[4] = {-1, 1, 1, -1};
    static const int dy[4] = {-1, -1, 1, 1};
    current->x += dx[spriteIndex()] * type;
    current->y += dy[spriteIndex()] * type;
}

int Car::sideInset() const
{
    int inset = 8;
    if (type == 1) {
        inset = 6;
    } else if (type == 2 && colour == 'u') {
        inset = 10;
    } else if (type == 3 && colour == 'l') {
        inset = 18;
    }
    // The sign carries the axis to carBox(): positive trims left and right of an upright car,
    // negative trims top and bottom of one lying across.
    return current->width < current->height ? inset : -inset;
}

namespace {

Box carBox(const Ombrel::Animation& sprite, int inset)
{
    Box box{sprite.left(), sprite.top(), sprite.right(), sprite.bottom()};
    if (inset > 0) {
        box.left += inset;
        box.right -= inset;
    } else {
        // The inset is negative here, so both edges move inwards: with -8, a top of 100 becomes
        // 108 and a bottom of 140 becomes 132.
        box.top -= inset;
        box.bottom += inset;
    }
    return box;
}

bool cornerIn(const Box& box, const Box& of)
{
    return box.holds(of.left, of.top) || box.holds(of.right, of.top) || box.holds(of.left, of.bottom)
        || box.holds(of.right, of.bottom);
}

} // namespace

bool Car::overlaps(const Car& other) const
{
    const Box mine = carBox(*current, sideInset());
    const Box theirs = carBox(*other.current, other.sideInset());
    // Tested both ways because, when one box lies wholly inside the other, only the inner one has
    // corners within the other.
    return cornerIn(mine, theirs) || cornerIn(theirs, mine);
}

bool Car::collides()
{
    // Cleared on every call, so after a hit null means the map or the entry picture and non-null
    // means a parked car. crash() relies on this.
    lotWorld.hitParkedCar = nullptr;
    const Box box = carBox(*current, sideInset());
    // The map and parked cars are tested only once the car runs straight with no turn pending.
    if (requestedHeading == heading && !isDiagonal(heading) && heading != headingNone) {
        int probes[5][2];
        if (heading == north || heading == south) {
            // Five points along the front edge, the last one exactly on the far corner. A box from
            // 0 to 31 gives k = 6 and probes at 0, 6, 12, 18 and 31.
            const int k = (box.right - box.left + 1) / 5;
            const int edge = heading == north ? box.top : box.bottom;
            const int xs[5] = {box.left, box.left + k, box.left + 2 * k, box.left + 3 * k, box.right};
            for (int i = 0; i < 5; ++i) {
                probes[i][0] = xs[i];
                probes[i][1] = edge;
            }
        } else {
            const int k = (box.bottom - box.top + 1) / 5;
            const int edge = heading == east ? box.right : box.left;
            const int ys[5] = {box.top, box.top + k, box.top + 2 * k, box.top + 3 * k, box.bottom};
            for (int i = 0; i < 5; ++i) {
                probes[i][0] = edge;
                probes[i][1] = ys[i];
            }
        }
        for (const auto& probe : probes) {
            if (lotWorld.collisionMap.hitTest(probe[0], probe[1])) {
                return true;
            }
        }
        for (const std::unique_ptr<Car>& other : lotWorld.carList) {
            if (other.get() != this && other->state == parked && overlaps(*other)
                && parkedCarBlocks(heading, other->heading)) {
                lotWorld.hitParkedCar = other.get();
                return true;
            }
        }
    }
    // The entry picture stops eastbound cars even while a turn is pending, and leaves hitParkedCar
    // null.
    if (heading == east && lotWorld.entryPicture != nullptr) {
        const Ombrel::Image& entry = *lotWorld.entryPicture;
        const Box entryBox{entry.left(), entry.top(), entry.right(), entry.bottom()};
        if (cornerIn(entryBox, box)) {
            return true;
        }
    }
    return false;
}

void Car::assignSpace(ParkingSpace* space)
{
    // A straight heading that does not suit the space leaves car and space unchanged.
    if (!isDiagonal(heading) && !headingSuits(heading, space->orientation)) {
        return;
    }
    targetSpace = space;
    state = gliding;
    if (colour == 'f') {
        lotWorld.fireLaneCar = this;
    } else if (colour == 'c') {
        lotWorld.qvrLaneCar = this;
    }
    targetY = space->y;
    // A special vehicle aims at the reference point itself and uses up the whole space.
    if (isSpecial()) {
        targetX = space->x;
        space->freeUnits = 0;
        return;
    }
    switch (space->orientation) {
    case spaceEast:
    case spaceWest:
        // The slot is read before the units are taken; the other order would put the car too near
        // the entrance.
        targetX = slotX(*space);
        space->freeUnits -= type;
        break;
    case spaceNorth:
    case spaceSouth:
        targetY = slotY(*space);
        targetX = space->x;
        space->freeUnits -= type;
        break;
    default:
        targetX = space->x;
        targetY = space->y;
        space->freeUnits = 0;
        break;
    }
}

void Car::enterSpace()
{
    ParkingSpace* space = spaceUnder(*current);
    if (space == nullptr || !headingSuits(heading, space->orientation)) {
        return;
    }
    const bool lane = space->orientation == spaceHorizontal || space->orientation == spaceVertical;
    if (space->colourRequired) {
        // An 'h' car may enter a space of any required colour. A wrong colour or too little room
        // stops the car with a skid.
        if ((colour == space->colour || colour == 'h') && space->freeUnits >= type) {
            assignSpace(space);
        } else {
            lotWorld.skid.play();
            setWaiting();
        }
    } else if (isSpecial() && lane && space->freeUnits < 4) {
        // Fewer than 4 free units means the lane is taken. Whatever car is bound for it explodes,
        // the special vehicle stops with no heading, and further keys are ignored while
        // inputLocked is set.
        lotWorld.explodeAt(carInSpace(space));
        heading = headingNone;
        state = stoppedAfterReverse;
        lotWorld.specialCrash = 1;
        lotWorld.inputLocked = 1;
    } else if (space->freeUnits >= type) {
        assignSpace(space);
    } else {
        lotWorld.skid.play();
        setWaiting();
    }
}

// Returns the time to sleep, or 0 when the contact does not count and the car drives on.
int Car::crash(bool turned)
{
    // If the sprite has reached the current heading, the pending eighth turn is begun before the
    // car is stopped.
    if (requestedHeading != heading && spriteTurnState() == 0) {
        turnStep(turnDirection(heading, requestedHeading));
    }
    // A hit in mid-turn plays the remaining frames at once, so the car comes to rest on a finished
    // heading and not between two. A diagonal stops at its own frame.
    if (turned) {
        // At most one pass a frame: an advance that moves for ever cannot hold the car here.
        for (int pass = 0; pass <= current->frameCount(); ++pass) {
            const bool skipped = isDiagonal(heading) && current->currentFrame() == diagonalFrame;
            const bool moved = !skipped && current->advance();
            shiftByTurn();
            if (!moved) {
                break;
            }
        }
    }
    if (Car* hit = lotWorld.hitParkedCar; hit != nullptr) {
        const int px = current->x;
        const int py = current->y;
        const int hx = hit->current->x;
        const int hy = hit->current->y;
        // The car's centre is already past that of the parked car, so it is driving away from it:
        // heading east at x 210 past a car at 200 is no crash.
        if ((heading == north && py < hy) || (heading == south && py > hy) || (heading == west && px < hx)
            || (heading == east && px > hx)) {
            return 0;
        }
    }
    setWaiting();
    --lotWorld.crashesLeft;
    Car* special = lotWorld.specialCar;
    // Hitting a parked car while the special vehicle is active blows that car up and ends here,
    // without the usual crash picture or voice.
    if (special != nullptr && special->isActive() && lotWorld.hitParkedCar != nullptr) {
        lotWorld.explodeAt(lotWorld.hitParkedCar);
        lotWorld.specialCrash = 1;
        lotWorld.inputLocked = 1;
        return 100;
    }
    Ombrel::Animation& crashPicture = lotWorld.crashAnimation;
    int cx = current->x;
    int cy = current->y;
    // Moves the picture from the car's centre to its front edge: eastbound at x 100 with width 60
    // it appears at 130.
    switch (heading) {
    case north: cy -= current->height / 2; break;
    case east: cx += current->width / 2; break;
    case south: cy += current->height / 2; break;
    case west: cx -= current->width / 2; break;
    default: break;
    }
    crashPicture.x = cx;
    crashPicture.y = cy;
    crashPicture.visible = true;
    if (lotWorld.hitParkedCar != nullptr) {
        lotWorld.carCrash.play();
        lotWorld.hintVoiceName.format("vo4dMR_00%d", gameRand() % 3 + 1);
        playVO(lotWorld.hintVoiceName.chars());
    } else {
        lotWorld.wallCrash.play();
        // The flag keeps the spoken line from repeating on later wall hits, while the crash sound
        // plays each time.
        if (!lotWorld.wallCrashVoicePlayed) {
            lotWorld.wallCrashVoicePlayed = 1;
            lotWorld.hintVoiceName.format("vo4dMW_00%d", gameRand() % 2);
            playVO(lotWorld.hintVoiceName.chars());
        }
    }
    return 100;
}

int Car::drive()
{
    // On this lot an eastbound car low enough down stops well before the entry picture: with the
    // picture at x 400 it stops once past 140.
    if (lotWorld.lotKind == '2' && heading == east && lotWorld.entryPicture != nullptr
        && current->x > lotWorld.entryPicture->x - 260 && current->y > 160) {
        showBackward(sprites[2]);
        current->visible = true;
        lotWorld.skid.play();
        setWaiting();
        return 100;
    }
    // A new eighth turn starts only when the sprite has caught up with the last one, so a quarter
    // turn takes two of them.
    if (requestedHeading != heading && spriteTurnState() == 0) {
        turnStep(turnDirection(heading, requestedHeading));
    }
    bool turned = false;
    bool moved = false;
    // A car on a diagonal heading holds the diagonal frame and drives straight along it.
    if (!(isDiagonal(heading) && current->currentFrame() == diagonalFrame)) {
        moved = current->advance();
    }
    if (moved) {
        shiftByTurn();
        // A turning frame that hits nothing ends here, so spaces, the special path and the exits
        // wait for a frame without turn movement.
        if (!collides()) {
            return 100;
        }
        turned = true;
    } else {
        // Indexed by CarHeading, with 0 standing still. A diagonal moves by the full speed on both
        // axes: at 9, northEast goes 9 right and 9 up.
        static const int dx[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
        static const int dy[9] = {0, -1, 0, 1, 0, -1, 1, -1, 1};
        const int h = heading >= 0 && heading <= 8 ? heading : 0;
        current->x += dx[h] * lotWorld.carSpeed;
        current->y += dy[h] * lotWorld.carSpeed;
    }
    int sleepMs = 100;
    // Special vehicles ignore collisions and go on to look for their space.
    if ((turned || collides()) && !isSpecial()) {
        sleepMs = crash(turned);
        if (sleepMs == 0) {
            return 0;
        }
    } else {
        enterSpace();
    }
    if (this == lotWorld.specialCar) {
        if (lotWorld.specialPath != nullptr) {
            // A heading of 0 from the path means no change; any other is requested as a key press
            // would be, with the siren.
            const int h = lotWorld.specialPath->advance(current->x, current->y, lotWorld.carSpeed);
            if (h != 0) {
                requestedHeading = h;
                lotWorld.siren.play();
            }
        }
    } else {
        checkExit();
    }
    return sleepMs;
}

void Car::glideIntoSpace()
{
    // Arrival is noticed one step after the last move. The speed then returns to the level's, and
    // a car other than 'h' in an 'h' space raises the flag for the scene.
    if (current->x == targetX && current->y == targetY) {
        if (colour != 'h' && targetSpace != nullptr && targetSpace->colour == 'h') {
            lotWorld.wrongHSpace = 1;
        }
        state = parked;
        keyboard.deactivate();
        deactivate();
        park->play();
        lotWorld.carSpeed = lotWorld.levelSpeed;
    }
    const auto toward = [](int from, int to) {
        // The last step lands exactly on the target, which the equality test above needs: a
        // distance of 10 shrinks to 6, 2 and 0.
        if (std::abs(to - from) <= glideStep) {
            return to;
        }
        return from + (to > from ? glideStep : -glideStep);
    };
    current->x = toward(current->x, targetX);
    current->y = toward(current->y, targetY);
}

// A sign of 1 moves against the heading and -1 takes that step back. Diagonal headings do not
// move.
void Car::backUp(int sign)
{
    const int v = lotWorld.carSpeed * sign;
    switch (heading) {
    case north: current->y += v; break;
    case east: current->x -= v; break;
    case south: current->y -= v; break;
    case west: current->x += v; break;
    default: break;
    }
}

void Car::stopReversing()
{
    state = stoppedAfterReverse;
    park->play();
}

void Car::startReverse()
{
    Ombrel::debugPrint("reversing");
    backUp(1);
    reverseDistance -= lotWorld.carSpeed;
    if (reverseDistance <= 0) {
        stopReversing();
    } else if (collides()) {
        Ombrel::debugPrint("reversing hit");
        stopReversing();
    } else {
        state = reversing;
    }
}

void Car::reverseStep()
{
    backUp(1);
    // The step into the obstacle is taken back before the car stops.
    if (collides()) {
        backUp(-1);
        stopReversing();
        return;
    }
    reverseDistance -= lotWorld.carSpeed;
    if (reverseDistance <= 0) {
        stopReversing();
    }
}

void Car::checkExit()
{
    bool leaves = false;
    const bool southward = current->top() >= 300;
    // Every known lot kind has its southern exit and one more side of its own; on other kinds no
    // car leaves.
    switch (lotWorld.lotKind) {
    case '1': leaves = southward || current->right() <= -400; break;
    case '2': leaves = southward || current->top() <= -320; break;
    case '3': leaves = southward || current->right() >= 400; break;
    default: break;
    }
    if (!leaves) {
        return;
    }
    if (lotWorld.lotKind != '1') {
        showBackward(sprites[0]);
    }
    current->visible = false;
    auto& cars = lotWorld.carList;
    const auto self = std::find_if(cars.begin(), cars.end(), [this](const auto& car) { return car.get() == this; });
    if (self != cars.end()) {
        // The car goes to the end of the list so the others are offered first: A, B, C becomes B,
        // C, A when A leaves. Only the owning pointers move, so pointers to the car stay valid.
        std::rotate(self, self + 1, cars.end());
    }
    lotWorld.exitedCar = this;
    keyboard.deactivate();
    deactivate();
    // Makes the car available to nextQueuedCar() again.
    state = queued;
}

void Car::onNotify(Ombrel::Service* sender)
{
    if (lotWorld.inputLocked || sender != &keyboard || !Ombrel::keyDown) {
        return;
    }
    const int key = Ombrel::keyCode;
    const int now = Ombrel::frameTime();
    // Down means backing up here and not a turn south, so this has to come before the steering
    // below.
    if (key == plat::vk::Down && state == waiting) {
        lotWorld.stoppedReminderTime = 0;
        lotWorld.driveReminderTime = now + reminderMs;
        // Roughly one unit of the car's length. A type 2 car 96 long gets 48, which at speed 9
        // takes six steps.
        reverseDistance = std::max(current->width, current->height) / type;
        state = reversingStart;
        engine->play();
        return;
    }
    // Any key sets the car going again after backing up, not just an arrow, because this runs
    // before the key is sorted out.
    if (state == stoppedAfterReverse) {
        state = driving;
        engine->play();
    }
    lotWorld.hintVoiceName = "vo4dMS_001";
    // No steering while the entry picture is showing.
    if (lotWorld.entryPicture != nullptr && lotWorld.entryPicture->visible) {
        return;
    }
    if (lotWorld.lotKind == '3' && state == driving && heading == east && current->x > 152 && current->y > -15
        && current->y < 43) {
        return;
    }
    const int r = gameRand() % 5;
    int wanted = headingNone;
    switch (key) {
    case plat::vk::Left: wanted = west; break;
    case plat::vk::Up: wanted = north; break;
    case plat::vk::Right: wanted = east; break;
    case plat::vk::Down: wanted = south; break;
    default: return;
    }
    lotWorld.driveReminderTime = now + reminderMs;
    // Only recorded here; drive() carries out the turn on its next steps.
    requestedHeading = wanted;
    if (state == stoppedAfterReverse) {
        state = driving;
        // Four eighths away is the opposite direction, so a U-turn gets a skid.
        engine->play();
    } else if (heading != headingNone && nextHeading(heading, 4) == wanted) {
        lotWorld.skid.play();
    }
    // About one arrow press in five that gets this far plays the hint, until the flag is set.
    if (r == 0 && !lotWorld.steerHintPlayed) {
        playVO("vo4dMS_001");
        lotWorld.steerHintPlayed = 1;
    }
}

Ombrel::TaskBody Car::run()
{
    co_await sleep(1);
    for (;;) {
        int ms = 100;
        switch (state) {
        case driving: ms = drive(); break;
        case gliding: glideIntoSpace(); break;
        case placed: ms = 200; break;
        case reversingStart: startReverse(); break;
        case parked: ms = 200; break;
        case reversing: reverseStep(); break;
        // Queued, waiting and stopped cars do nothing here and look at their state again after 100
        // ms; a key press or another call moves them on.
        default: break;
        }
        co_await sleep(ms);
    }
}
