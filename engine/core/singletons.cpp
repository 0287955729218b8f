// The engine's manager singletons, all in this one translation unit so that
// they are constructed, and so registered, in the order of the table of
// managers: Screen, Input, Keyboard, Mouse, Ras, Sound, Task, QTMovie
// (the game's), Scene. Managers of equal priority keep their
// registration order (Keyboard, Mouse, Ras, Sound, Task, QTMovie at 0), so
// each manager that a later step builds is defined here, at its place in the
// table.
//
// Nothing names these objects. The file is linked because managerList()
// (engine/core/service.cpp) calls engineSingletons(): every program or test
// that has the manager registry has these managers in it.
#include "engine/core/singletons.h"

#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/input/input.h"

namespace Ombrel {

// The place of a manager that lives in a library of its own, which defines the
// function that builds it. A program that has the library builds it here, at its
// place in the table; the weak reference alone does not link the library in.
struct ManagerSlot {
    explicit ManagerSlot(void (*build)())
    {
        if (build != nullptr) {
            build();
        }
    }
};

// "Screen", -10000: the screen manager lives in zib_graphics (screen.cpp).
void buildScreenManager() __attribute__((weak));
ManagerSlot screenManagerSlot(buildScreenManager);
// "Input", -1000; "Keyboard" and "Mouse", 0.
Input::Manager inputManager;
Keyboard::Manager keyboardManager;
Mouse::Manager mouseManager;
// "Ras", 0: the archive manager lives in zib_resources (ras.cpp).
void buildRasManager() __attribute__((weak));
ManagerSlot rasManagerSlot(buildRasManager);
// "Sound", 0: the sound manager lives in zib_sound (sound.cpp).
void buildSoundManager() __attribute__((weak));
ManagerSlot soundManagerSlot(buildSoundManager);

// "Task", 0.
Task::Manager taskManager;
// "QTMovie", 0: the movie manager lives in the game's library (game/qt_movie.cpp).
void buildQTMovieManager() __attribute__((weak));
ManagerSlot qtMovieManagerSlot(buildQTMovieManager);
// "Scene", 10000.
Scene::Manager sceneManager;

void engineSingletons() {}

} // namespace Ombrel
