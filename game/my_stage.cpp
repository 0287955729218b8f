/*
 * Stops all movies when the program loses activation and attaches QuickTime on each activation
 * after the first, which is only recorded in activatedOnce.
 */
#include "game/my_stage.h"

#include "game/qt_movie.h"

namespace {

// "Грумкины и К" in code page 1251.
constexpr const char* stageName = "\xC3\xF0\xF3\xEC\xEA\xE8\xED\xFB \xE8 \xCA";

} // namespace

My_Stage::My_Stage() : Ombrel::Stage(stageName, "IntroScene", "Dureduvu Ro\\setup\\game", 640, 480) {}

void My_Stage::activationChanged()
{
    if (!Ombrel::appActive) {
        stopAllMovies();
    } else if (activatedOnce == 0) {
        activatedOnce = 1;
    } else {
        attachQuickTime();
    }
}

My_Stage theGameStage;
