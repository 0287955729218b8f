#pragma once

// The game's part of start-up, which the entry (game/main.cpp) calls after
// Ombrel::registerEngineManagers and registerQTMovieManager (game/qt_movie.h) and
// before the activities' registrations.

// The game's stage My_Stage, then the shell's scenes: "IntroScene",
// "IntroSceneTwo", "SignIn", "Orientation", "Locker", "AwardScene", "Main" and
// "LevelScreen". The activities and their intros register themselves
// (activities/<activity>/*_scenes.h).
void registerShellScenes();
