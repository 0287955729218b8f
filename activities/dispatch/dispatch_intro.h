#pragma once
#include "activities/dispatch/dispatch_board.h"
#include "engine/sound/sound.h"
#include "game/activity_intro.h"

// The dispatch's intro: on a character's first visit in the run a click on the
// door opens onto the board, and a guided demonstration follows on the intro's
// own voice: the folders flash, the tabs blink, and a pointer presses the code
// of the first folder on the buttons of row 1; the flight lands, the folder is
// delivered, the closing lines play and the dispatch follows. A click during
// the demonstration, or a door click on a later visit, goes there at once.
// The folders are the topic "Intro" of "DispatchData.dat".
class DispatchIntro : public ActivitySceneIntro {
public:
    DispatchIntro();
    ~DispatchIntro() override;

    // The run's first entry: no character has seen the intro yet.
    void init() override;
    void addGraphics() override;
    void begin() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void end() override;

    // For tests.
    const DispatchBoard& boardView() const { return board; }
    const Ombrel::Image& pointerView() const { return pointer; }

private:
    // Starts a line on the intro's own voice (not the voice channel); each
    // writes the debug line "DispatchIntro line NAME".
    void playLine(const char* name);
    // One step of the pointer toward the button of the first folder's next
    // tab (pressing it on arrival), or of a flight picture toward its slot.
    bool pointerStep(Ombrel::Graphic& g);
    Ombrel::TaskBody waitForLine();
    void showHighlights(bool shown);

    Ombrel::Image endings[2]{Ombrel::Image("ga4gcl_100"), Ombrel::Image("ga4gcl_200")};
    Ombrel::Image startButton{"Cs4g_001"};
    Ombrel::Image pointer{"Cs4g_002"};
    DispatchBoard board;
    Ombrel::Sound voice;
    Ombrel::Sound music{"mu4g_001"};
    unsigned char musicStarted = 0;
    unsigned char explained = 0;
    unsigned char linesDone = 1;
    unsigned char started = 0;
    unsigned char skip = 0;
    int tabIndex = 0;               // the first folder's tab the pointer goes to next
    int pointerFlightSteps = 0;     // the pointer's steps along the flight
};

extern DispatchIntro dispatchIntro;
