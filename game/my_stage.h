#pragma once
#include "engine/core/stage.h"

// The game's stage: its title, start scene, disc and size.
class My_Stage : public Ombrel::Stage {
public:
    My_Stage();
};

extern My_Stage theGameStage;
