#pragma once
#include "engine/core/stage.h"

// The game's stage: its title, start scene, disc and size; it keeps the movies
// in step with the program being switched away from and back to.
class My_Stage : public Ombrel::Stage {
public:
    My_Stage();

    // Inactive: every movie stops. Active again after that: the movie player is
    // bound to the display afresh (the manager's start bound it the first time).
    void activationChanged() override;

    unsigned char activatedOnce = 0;   // the program has been active at least once
};

extern My_Stage theGameStage;
