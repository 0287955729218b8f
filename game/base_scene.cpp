#include "game/base_scene.h"

#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"

namespace {

// Opens an archive, waits for it and puts it first in the search.
Ombrel::Ras* openCurrent(const char* name)
{
    Ombrel::Ras* archive = Ombrel::Ras::open(name, nullptr, &Ombrel::dataDevice);
    archive->waitLoaded();
    archive->makeCurrent();
    return archive;
}

} // namespace

Base_Scene::Base_Scene(const char* name) : Ombrel::Scene(name)
{
    mouse.setClient(this);
    keyboard.setClient(this);
}

Base_Scene::~Base_Scene() = default;

void Base_Scene::notify(Ombrel::Service*) {}

void Base_Scene::init()
{
    gameSrand(static_cast<std::uint32_t>(Ombrel::frameTime()));
    screen.layer(0)->add(&debugText);
}

void Base_Scene::enter()
{
    mouse.activate();
    keyboard.activate();
    cursorArchive = openCurrent("cursor");
    // Made current after "cursor", so a scene's own pictures win over the shared ones.
    sceneArchive = openCurrent(name());

    cursor.load();
    cursor.visible = true;
    Ombrel::cursorGraphic = &cursor;
    // The cursor is drawn centred at the pointer less the offsets: its top-left
    // corner lies at the pointer.
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);

    screen.activate();
    screen.load();
    activate();
}

void Base_Scene::leave()
{
    previousSceneName = name();
    mouse.deactivate();
    keyboard.deactivate();
    cursor.unload();
    screen.deactivate();
    screen.unload();
    // Null only when enter stopped at a fatal error before opening them.
    if (cursorArchive != nullptr) {
        cursorArchive->release();
        cursorArchive = nullptr;
    }
    if (sceneArchive != nullptr) {
        sceneArchive->release();
        sceneArchive = nullptr;
    }
    deactivate();
}

void coverStage(Ombrel::Rectangle& dimmer, const Ombrel::Screen& screen, int depth)
{
    dimmer.setHitMode(0, false);
    dimmer.colour = 0x64000000u;
    dimmer.x = 0;
    dimmer.y = 0;
    dimmer.width = screen.width > 0 || Ombrel::theStage == nullptr ? screen.width : Ombrel::theStage->width;
    dimmer.height = screen.height > 0 || Ombrel::theStage == nullptr ? screen.height : Ombrel::theStage->height;
    dimmer.visible = false;
    dimmer.setDepth(depth);
}
