#pragma once
#include "game/base_scene.h"
#include "game/qt_movie.h"

class PlayerProfile;

// "AwardScene": the signed-in character's movie of the award in awardKind
// ("mv2bS<D|M|Y>_0<1..6>"), entered from the locker; at its end or at a click
// the game goes back to the locker.
class AwardScene : public Base_Scene {
public:
    AwardScene();
    ~AwardScene() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    void begin() override;
    void end() override;

    PlayerProfile* profile = nullptr;
    // Made at each entry, deleted at each leave; none when the award or the
    // character is not one the game knows.
    QTMovie* movie = nullptr;
    unsigned char movieStarted = 0;
    unsigned char movieDone = 0;
};

// The movie name for an award kind and a character, false (name untouched) when
// either is not one of the game's.
bool awardMovieName(const char* kind, const char* character, Kestrum::String& name);

extern AwardScene awardScene;
