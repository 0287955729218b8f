#pragma once
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/headless/display.h"
#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat::headless {

// An event of a script, due `at` milliseconds after the run began.
struct TimedEvent {
    Millis at = 0;
    Event event;
};

// The input of a scripted run: timed window events, the answers to message
// boxes in the order the boxes appear, and the screenshots to take. The text
// format is in docs/headless-script.md.
struct Script {
    std::vector<TimedEvent> events;
    std::vector<Answer> answers;
    std::vector<Screenshot> screenshots;
};

// Parses a script; on failure returns false with error naming the line.
bool parseScript(std::string_view text, Script& script, std::string& error);

} // namespace plat::headless
