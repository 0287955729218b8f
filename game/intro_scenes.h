#pragma once
#include "game/base_scene.h"
#include "game/qt_movie.h"

// The scenes that only play a full-screen movie and move on; a click skips the
// movie. The movie draws straight onto the display, so the engine's rendering
// is suspended from its start to the scene's end hook.

// "IntroScene", the game's first scene: the publisher's logo "mvQXLogo", then
// "IntroSceneTwo". The mouse cursor is hidden while it plays.
class IntroScene : public Base_Scene {
public:
    IntroScene();
    ~IntroScene() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    // Shared by both intro scenes.
    void begin() override;
    void end() override;

    QTMovie movie;
    unsigned char movieStarted = 0;
    unsigned char movieDone = 0;

protected:
    IntroScene(const char* sceneName, const char* movieName, const char* nextScene);

private:
    const char* nextScene_;
};

// "IntroSceneTwo": the opening movie "mv10_001", then the sign-in.
class IntroSceneTwo : public IntroScene {
public:
    IntroSceneTwo();
    ~IntroSceneTwo() override;
};

// "Orientation": the orientation movie "mv1cI_001" of a character's first
// sign-in in a run, then the locker. It notices the movie's end up to 200 ms
// late and leaves the cursor as it is.
class Orientation : public Base_Scene {
public:
    Orientation();
    ~Orientation() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void begin() override;
    void end() override;

    QTMovie movie{"mv1cI_001"};
    unsigned char movieStarted = 0;
    unsigned char movieDone = 0;    // the loop has seen the movie end
};

extern IntroScene introScene;
extern IntroSceneTwo introSceneTwo;
extern Orientation orientation;
