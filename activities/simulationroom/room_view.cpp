/*
 * Puts toys on the cells of a room's grid and shows the room through windows that glide from cell
 * to cell. A ViewPort surrounds its frame with four masks; two of them work on the same room, and
 * the one of kind 1 moves the shared pictures and toys for both. The order of calls is setup,
 * initLayout, then startMove for a move, which run carries out in steps before it notifies the
 * client. Positions are centres measured from the middle of the screen, x to the right and y
 * downwards.
 */
#include "activities/simulationroom/room_view.h"

#include "engine/core/stage.h"
#include "engine/kestrum/random.h"

#include <cstdio>

namespace {

constexpr std::uint32_t dimMask = 0xAF000000u;
constexpr std::uint32_t darkMask = 0xFF000000u;

} // namespace

// ---- RoomToy ----

RoomToy::RoomToy(Ombrel::Screen* onScreen, char cellLetter, int cellColumn, int cellRow, const Ombrel::Image& grid,
                 int depth)
    : animation(""), screen(onScreen), column(cellColumn), row(cellRow), letter(static_cast<unsigned char>(cellLetter))
{
    char text[32];
    std::snprintf(text, sizeof text, "ga4fb%c_0", cellLetter);
    animation.setName(text);
    screen->layer(0)->add(&animation);
    animation.load();
    animation.playMode = Ombrel::Animation::loop;
    std::snprintf(text, sizeof text, "fx4fB%c_001", cellLetter);
    sound.setName(text);
    // May replace the sound name just set with one shared by the whole kind, so it has to come
    // before sound.load().
    setKind();
    chooseVoice();
    sound.load();
    // The grid picture is one cell in size and marks cell 0, 0: with grid.x at -200 and a width of
    // 80, column 3 stands at x 40.
    animation.x = grid.x + grid.width * column;
    animation.y = grid.y + grid.height * row;
    animation.setDepth(kind == pusher ? depth - 10 : depth);
}

RoomToy::~RoomToy() = default;

void RoomToy::setKind()
{
    switch (letter) {
    case 'a': case 'b': case 'c': case 'd':
        kind = soundOnly;
        sound.setName("fx4fPF_001");
        break;
    case 'e': case 'f': case 'g': case 'h': case 'j': case 'k': case 'm': case 'n': case 'q': case 't':
        kind = talking;
        break;
    case 'w': case 'x': case 'y': case 'z':
        kind = pusher;
        direction = letter == 'w' ? up : letter == 'x' ? right : letter == 'y' ? down : left;
        sound.setName("fx4fBp_001");
        break;
    default:
        kind = none;
        break;
    }
}

// The eight obstacle letters together with q and t are the talking letters of setKind, so a letter
// added there needs a voice here too. The number is the place in the list, which has no i: j is
// fifth and gets vo4fSW_005.
void RoomToy::chooseVoice()
{
    static const char* const obstacleLetters = "efghjkmn";
    for (int i = 0; obstacleLetters[i] != 0; ++i) {
        if (obstacleLetters[i] == letter) {
            voiceName.format("vo4fSW_%3.3d", i + 1);
            return;
        }
    }
    if (letter == 'q') {
        voiceName = gameRand() % 2 == 0 ? "vo4fST_001" : "vo4fST_002";
    } else if (letter == 't') {
        voiceName = "vo4fSW_001";
    }
}

// A soundOnly toy is heard but still answers false, so false does not mean that nothing was
// played.
bool RoomToy::hitsCell(int cellColumn, int cellRow)
{
    if (cellColumn != column || cellRow != row) {
        return false;
    }
    switch (kind) {
    case talking:
    case pusher:
        sound.play();
        return true;
    case soundOnly:
        sound.play();
        return false;
    default:
        return false;
    }
}

void RoomToy::unload()
{
    animation.detach();
    animation.unload();
    sound.unload();
}

Ombrel::TaskBody RoomToy::run()
{
    co_await sleep(1);
    for (;;) {
        animation.advance();
        co_await sleep(400);
    }
}

// ---- ViewPort ----

ViewPort::ViewPort(Ombrel::Screen* onScreen, int* cellColumn, int* cellRow, const FloorMap& map,
                   unsigned char wideRoom, unsigned char viewKind)
    : screen(onScreen), floorMap(map), column(cellColumn), row(cellRow), kind(viewKind), wide(wideRoom)
{
    addToLayer();
}

ViewPort::~ViewPort() = default;

int ViewPort::screenWidth() const
{
    // The stage stands in for a screen without a width of its own; with no stage either, the
    // result can be 0.
    return screen->width > 0 || Ombrel::theStage == nullptr ? screen->width : Ombrel::theStage->width;
}

int ViewPort::screenHeight() const
{
    return screen->height > 0 || Ombrel::theStage == nullptr ? screen->height : Ombrel::theStage->height;
}

void ViewPort::addToLayer()
{
    // The frame is left out here: its picture depends on kind and smallFrame, and loadFrame adds
    // it once the name is set.
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&leftMask);
    layer->add(&rightMask);
    layer->add(&maskBelow);
    layer->add(&maskAbove);
    layer->add(&windowCover);
    layer->add(&text);
}

void ViewPort::setup(Ombrel::Image* gridPicture, Ombrel::Image* frameOfRoom, Ombrel::Image* backgroundPicture,
                     Ombrel::Animation* closingAnimation, const std::vector<RoomToy*>& sceneToys)
{
    grid = gridPicture;
    roomFrame = frameOfRoom;
    background = backgroundPicture;
    closing = closingAnimation;
    toys = sceneToys;
    // Puts the two windows on either side of the room frame: at a frame depth of 200, kind 0 gets
    // 150 and kind 1 gets 250. loadFrame copies the frame's depth to the masks, so this has to run
    // first.
    setDepths(roomFrame->depth + 50 - (kind == 0 ? 100 : 0));
}

void ViewPort::setDepths(int depth)
{
    for (Ombrel::Graphic* g : {static_cast<Ombrel::Graphic*>(&leftMask), static_cast<Ombrel::Graphic*>(&rightMask),
                               static_cast<Ombrel::Graphic*>(&maskBelow), static_cast<Ombrel::Graphic*>(&maskAbove),
                               static_cast<Ombrel::Graphic*>(&windowCover), static_cast<Ombrel::Graphic*>(&frame)}) {
        g->setDepth(depth);
    }
}

void ViewPort::loadFrame()
{
    frame.setName(kind == 1 ? (smallFrame ? "ly4f_501" : "ly4f_500") : (smallFrame ? "ly4f_401" : "ly4f_400"));
    screen->layer(0)->add(&frame);
    frame.load();
    frame.reinsert();
    frame.x = grid->x + grid->width * *column;
    frame.y = grid->y + grid->height * *row;
    for (Ombrel::Rectangle* mask : {&leftMask, &rightMask, &maskBelow, &maskAbove, &windowCover}) {
        mask->colour = kind == 1 ? darkMask : dimMask;
        mask->setHitMode(0, false);
        mask->x = 0;
        mask->y = 0;
        mask->setDepth(frame.depth);
    }
}

void ViewPort::initLayout()
{
    loadFrame();
    const int sw = screenWidth();
    if (frame.x > sw / 2) {
        // Brings a frame centred beyond the right edge back into view. With a screen 640 wide and
        // a frame 150 wide at x 500, the shift is 500 + 100 - 320 = 280, which leaves the frame at
        // 220 and its right edge at 295.
        const int shift = frame.x + (frame.width / 3) * 2 - sw / 2;
        frame.x -= shift;
        // The room is shared, so one window alone shifts it. moveRoom leaves the grid where it is,
        // so the other window still works out its start from the same position.
        if (kind == 1) {
            moveRoom(-shift);
        }
    }
    layoutMasks();
    activate();
}

void ViewPort::moveRoom(int by)
{
    background->x += by;
    roomFrame->x += by;
    closing->x += by;
    for (RoomToy* toy : toys) {
        toy->animation.x += by;
    }
}

void ViewPort::layoutMasks()
{
    const int sw = screenWidth();
    const int sh = screenHeight();
    const int x = frame.x;
    const int y = frame.y;
    const int w = frame.width;
    const int h = frame.height;
    // The space between the screen's left edge and the frame's. With a screen of 640 and a frame
    // 200 wide at x 100, it is 320, so the left mask is centred at -160; the right one gets the
    // remaining 120, centred at 260. The masks below and above follow the same pattern.
    const int l = sw / 2 + x - w / 2;
    leftMask.width = l;
    leftMask.height = sh;
    leftMask.x = x - l / 2 - w / 2;
    leftMask.y = 0;
    const int r = sw - l - w;
    rightMask.width = r;
    rightMask.height = sh;
    rightMask.x = x + r / 2 + w / 2;
    rightMask.y = 0;
    const int b = sh / 2 - y - h / 2;
    maskBelow.width = w;
    maskBelow.height = b;
    maskBelow.x = x;
    maskBelow.y = y + b / 2 + h / 2;
    const int a = sh - b - h;
    maskAbove.width = w;
    maskAbove.height = a;
    maskAbove.x = x;
    maskAbove.y = y - a / 2 - h / 2;
    windowCover.x = x;
    windowCover.y = y;
    windowCover.width = w;
    windowCover.height = h;
}

void ViewPort::show()
{
    frame.visible = true;
    for (Ombrel::Rectangle* mask : {&leftMask, &rightMask, &maskBelow, &maskAbove}) {
        mask->visible = true;
    }
    windowCover.visible = false;
}

void ViewPort::hide()
{
    frame.visible = false;
    for (Ombrel::Rectangle* mask : {&leftMask, &rightMask, &maskBelow, &maskAbove, &windowCover}) {
        mask->visible = false;
    }
}

// Leaves the four masks as they are: after show(), the cover fills the opening between them and
// the whole screen is masked.
void ViewPort::cover()
{
    frame.visible = false;
    windowCover.visible = true;
}

void ViewPort::startMove(int moveX, int moveY)
{
    settle();
    dx = moveX;
    dy = moveY;
    const int cw = grid->width;
    const int ch = grid->height;
    targetX = frame.x + dx * cw;
    targetY = frame.y + dy * ch;
    // A move takes ten steps, and arrival is tested for equality, so the distance has to divide by
    // ten: a cell of 60 gives steps of 6.
    stepX = dx * cw / 10;
    stepY = dy * ch / 10;
    moving = 1;
    const int sw = screenWidth();
    // True when the frame would stick out at a side of the screen. With a screen of 640 and a
    // frame of 100 the limit is 270, so a move from 240 to 300 scrolls the room instead.
    if (wide != 0 && (targetX > sw / 2 - frame.width / 2 || targetX < frame.width / 2 - sw / 2)) {
        scrolling = 1;
        // From here on targetX is a goal for the background, which runs against the move while the
        // frame stands still.
        targetX = background->x - dx * cw;
    }
}

// The dim ViewPort is stepped before the dark one, so its arrival (and the push
// or the drop that the scene starts from it) comes while the dark one's last
// step of the same move is still due: that step is taken at once, so that both
// windows, and a carried toy, stay on the same cell.
void ViewPort::settle()
{
    // During a scroll targetX belongs to the background, and copying it to the frame would throw
    // the window off its cell.
    if (moving == 0 || scrolling != 0) {
        return;
    }
    frame.x = targetX;
    frame.y = targetY;
    layoutMasks();
    if (carried != nullptr) {
        carried->animation.x = frame.x;
        carried->animation.y = frame.y;
    }
    // The client is not notified of an arrival forced this way.
    moving = 0;
}

void ViewPort::carry(RoomToy* toy)
{
    // Done while the old toy is still carried, so that a toy let go with null comes to rest on the
    // cell of arrival.
    settle();
    carried = toy;
}

void ViewPort::scrollStep()
{
    // If both windows moved the room it would go at double speed. The other one just watches
    // background->x, so both moves have to be started before the background has left its place.
    if (kind == 1) {
        moveRoom(-stepX);
    }
    if (background->x == targetX) {
        scrolling = 0;
        moving = 0;
        if (client() != nullptr) {
            notifyClient();
        }
    }
}

Ombrel::TaskBody ViewPort::run()
{
    co_await sleep(1);
    for (;;) {
        if (moving != 0) {
            if (scrolling != 0) {
                scrollStep();
            } else {
                frame.x += stepX;
                frame.y += stepY;
                layoutMasks();
                if (frame.x == targetX && frame.y == targetY) {
                    // Cleared before the notification, because a client that starts the next move
                    // from it sets moving again, and clearing it afterwards would cancel that
                    // move.
                    moving = 0;
                    if (client() != nullptr) {
                        notifyClient();
                    }
                }
            }
            // Also needed after a scroll step: moveRoom shifts the toys with the room, while a
            // carried one must stay on the frame.
            if (carried != nullptr) {
                carried->animation.x = frame.x;
                carried->animation.y = frame.y;
            }
        }
        co_await sleep(50);
    }
}

// Releases the window's own graphics; the grid, background, room frame, closing animation and toys
// handed to setup are left to their owner.
void ViewPort::unload()
{
    for (Ombrel::Graphic* g : {static_cast<Ombrel::Graphic*>(&frame), static_cast<Ombrel::Graphic*>(&leftMask),
                               static_cast<Ombrel::Graphic*>(&rightMask), static_cast<Ombrel::Graphic*>(&maskBelow),
                               static_cast<Ombrel::Graphic*>(&maskAbove),
                               static_cast<Ombrel::Graphic*>(&windowCover)}) {
        g->detach();
        g->unload();
    }
    deactivate();
}
