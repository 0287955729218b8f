#pragma once

namespace Ombrel {

// Puts the engine's process-wide state back the way a program finds it at its
// start, so that tests can run one after another in one process: the stage's
// flags, clock and disc, the input event and its dispatch, every service list
// (tasks, keyboard, mouse, screens, sounds, movies) emptied, the finished tasks
// freed, every scene not yet entered (its next entry runs init again) and the
// pending and current scene cleared, then every part registered by a library
// of its own (archives, databases, the path cache, the display). The stage and
// the static scenes, screens and sounds themselves stay; a backend is the
// test's to install. Call it with no task running and no scene switch going on.
void resetEngine();

// Registers a part of the process-wide state that lives in a library of its
// own; resetEngine calls every registered part after the core's, in
// registration order. Meant for a static object of the library's.
class StateReset {
public:
    explicit StateReset(void (*reset)());
};

class Task;

// The core's parts of resetEngine, each beside the state it puts back.
void resetStage();          // stage.cpp: flags, clock, disc, drive folders
void resetServices();       // service.cpp: the exclusive client, the dispatch
void resetInput();          // input_events.cpp, input.cpp: the event, the keyboard and mouse lists
void resetTasks();          // task.cpp: the task list emptied, the finished tasks freed
void resetScenes();         // scene.cpp: no scene entered, none pending or current
// A task as constructed: no saved body, no wake time, not paused, not running.
void resetTaskState(Task& task);

} // namespace Ombrel
