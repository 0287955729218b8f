/*
 * Keeps what is drawn in order of depth, on two levels: active Screens in one shared list, and
 * graphics within each layer of a Screen. Insertion searches from the shallow end, so equal depths
 * keep their order of arrival. The order is not watched afterwards: a graphic whose depth changes
 * stays where it is until its layer is sorted again. Once per tick the manager renders a frame,
 * unless rendering is suspended.
 */
#include "engine/graphics/screen.h"

#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphic.h"

namespace Ombrel {
namespace {

Graphic* graphicAt(const Kestrum::Node* node) { return static_cast<Graphic*>(node->payload); }
Screen* screenAt(const Kestrum::Node* node) { return static_cast<Screen*>(node->payload); }

// Descending depth; the sort keeps equal depths in their previous order.
int deeperFirst(const Kestrum::Node* a, const Kestrum::Node* b)
{
    const int da = graphicAt(a)->depth;
    const int db = graphicAt(b)->depth;
    // Compared rather than subtracted, because the difference of two distant ints could overflow.
    return da > db ? -1 : (da < db ? 1 : 0);
}

} // namespace

// ---- Layer

Layer::Layer(Screen* owner) : screen(owner) {}

Layer::~Layer()
{
    if (isShuttingDown()) {
        return;
    }
    // The graphics outlive the layer, so their links to it are cleared before the nodes go. With
    // layer still set, add would refuse them everywhere.
    for (Kestrum::Node* node = graphics.firstChild; node != nullptr; node = node->next) {
        Graphic* graphic = graphicAt(node);
        graphic->layer = nullptr;
        graphic->layerNode = nullptr;
    }
    graphics.clear();
}

void Layer::add(Graphic* graphic)
{
    if (graphic == nullptr || graphic->layer != nullptr) {
        return;
    }
    // Adding depth 10 to 20, 10, 5 steps over the 5 and stops at the 10, so the newcomer goes
    // between them. If nothing is shallower, before stays null and the graphic goes last.
    Kestrum::Node* before = nullptr;
    for (Kestrum::Node* node = graphics.lastChild; node != nullptr && graphicAt(node)->depth < graphic->depth;
         node = node->prev) {
        before = node;
    }
    graphic->layerNode = graphics.addChildUnowned(before, graphic);
    graphic->layer = this;
    // From here on the position is relative to the Screen: x 100 added to a Screen at 30 becomes
    // 70.
    graphic->x -= screen->x;
    graphic->y -= screen->y;
    screen->invalidate();
}

void Layer::resort()
{
    graphics.children.quickSort(deeperFirst, 0, graphics.children.count - 1);
    // The sort orders the children array, but drawing follows the firstChild and next links, so
    // these must be brought into line afterwards.
    graphics.relink();
    screen->invalidate();
}

void Layer::draw()
{
    if (!visible) {
        return;
    }
    for (Kestrum::Node* node = graphics.firstChild; node != nullptr; node = node->next) {
        drawGraphic(graphicAt(node));
    }
}

bool Layer::forEach(const std::function<bool(Graphic*)>& fn)
{
    // The function may take its graphic out of the layer.
    for (Kestrum::Node* node = graphics.firstChild; node != nullptr;) {
        // Only the graphic passed to fn may leave; if fn removed the following one, next would
        // point to a node no longer in the list.
        Kestrum::Node* next = node->next;
        if (!fn(graphicAt(node))) {
            return false;
        }
        node = next;
    }
    return true;
}

void Layer::loadAll()
{
    for (Kestrum::Node* node = graphics.firstChild; node != nullptr; node = node->next) {
        graphicAt(node)->load();
    }
    // Loading can change depths, as Image::load does, so the order from add may no longer hold.
    resort();
    screen->invalidate();
}

void Layer::unloadAll()
{
    for (Kestrum::Node* node = graphics.firstChild; node != nullptr; node = node->next) {
        graphicAt(node)->unload();
    }
}

// ---- Screen

Kestrum::Node& screenList()
{
    static Kestrum::Node list;
    return list;
}

Screen::Screen(int atX, int atY, int atDepth, int w, int h, bool shown, bool secondFlag)
    : x(atX), y(atY), depth(atDepth), width(w), height(h), visible(shown), flag(secondFlag)
{
}

Screen::~Screen()
{
    // The service part leaves screenList; the layers go with the list, unless shutting down.
    if (!isShuttingDown()) {
        layers.clear();
    }
}

Kestrum::Node& Screen::managerList() { return screenList(); }

void Screen::activate()
{
    if (isActive()) {
        return;
    }
    Service::activate();
    Kestrum::Node& list = screenList();
    // This relies on Service::activate having appended the Screen at the end. From there it moves
    // ahead of the shallower ones: 20 joining 50, 20, 10 lands just before the 10.
    Kestrum::Node* mine = list.lastChild;
    Kestrum::Node* before = nullptr;
    for (Kestrum::Node* node = mine->prev; node != nullptr && screenAt(node)->depth < depth; node = node->prev) {
        before = node;
    }
    if (before != nullptr) {
        mine->moveBefore(before);
    }
}

void Screen::drawLayers()
{
    if (!visible) {
        return;
    }
    for (Kestrum::Node* node = layers.firstChild; node != nullptr; node = node->next) {
        static_cast<Layer*>(node->payload)->draw();
    }
}

void Screen::invalidate() {}

Layer* Screen::layer(int index)
{
    if (index < 0) {
        return nullptr;
    }
    while (layers.children.count <= index) {
        layers.addChild(nullptr, new Layer(this));
    }
    return static_cast<Layer*>(layers.children.items[index]->payload);
}

void Screen::load()
{
    if (width == 0) {
        width = stageWidth();
    }
    if (height == 0) {
        height = stageHeight();
    }
    for (Kestrum::Node* node = layers.firstChild; node != nullptr; node = node->next) {
        static_cast<Layer*>(node->payload)->loadAll();
    }
    invalidate();
}

void Screen::unload()
{
    for (Kestrum::Node* node = layers.firstChild; node != nullptr; node = node->next) {
        static_cast<Layer*>(node->payload)->unloadAll();
    }
}

// ---- the manager

void Screen::Manager::start() { startDisplay(); }

void Screen::Manager::tick()
{
    if (!renderingSuspended) {
        renderFrame();
    }
}

void Screen::Manager::stop() { stopDisplay(); }

Screen::Manager& screenManager()
{
    static Screen::Manager manager;
    return manager;
}

// Called for its side effect: the first call constructs the static manager, and later calls change
// nothing.
void registerScreenManager() { screenManager(); }

} // namespace Ombrel
