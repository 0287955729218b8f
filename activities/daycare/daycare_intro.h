#pragma once
#include "game/activity_intro.h"
#include "game/qt_movie.h"

// The day care's intro: on entry (unless the Pim game starts) the door movie
// plays with the mouse switched off; afterwards a click on the door plays the
// intro movie on a character's first visit in the run, or leads straight in.
class DayCareIntro : public ActivitySceneIntro {
public:
    DayCareIntro();
    ~DayCareIntro() override;

    void addGraphics() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

private:
    friend struct DayCareIntroProbe;    // the tests' read-only view

    unsigned char movieStarted = 0;
    QTMovie introMovie{"mv4bI_001"};
    QTMovie doorMovie{"mv4bD_100"};
    unsigned char introDone = 0;
    unsigned char doorMoviePending = 0;
    unsigned char doorMoviePlaying = 0;
};

extern DayCareIntro dayCareIntro;
