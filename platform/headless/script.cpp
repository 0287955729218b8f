/*
 * Parses the text of a script into a Script, one line at a time. A line is either an answer for a
 * message box or a time followed by a command, which adds events or a screenshot. The helpers
 * split a line into words and turn words into numbers, key codes and answers. Entries are stored
 * in the order of the lines, without sorting by time. The first bad line ends the parse with its
 * number in error, and the entries of earlier lines stay in the Script.
 */
#include "platform/headless/script.h"

#include "platform/keys.h"

#include <charconv>
#include <map>
#include <sstream>

namespace plat::headless {
namespace {

// The words are views into the line, so they last only as long as the script's text does.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so files with CRLF line ends parse alike.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        // Blanks at the end of a line leave an empty stretch here, which must not become a word.
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// Reads decimal, or hexadecimal after 0x: 0x1F gives 31. On false, value may already hold the
// leading digits, as with 12a, so callers must not use it.
bool number(std::string_view text, long long& value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// Tries the key names, then a single character, then a number. The order decides what a lone digit
// means: 5 is the key with code 53, while code 5 has to be written 05 or 0x5. Names and letters
// must match in case, so a lower-case a is refused.
bool keyCode(std::string_view text, int& code)
{
    static const std::map<std::string_view, int> names = {
        {"escape", vk::Escape}, {"space", vk::Space}, {"return", vk::Return}, {"enter", vk::Return},
        {"back", vk::Back},     {"tab", vk::Tab},     {"shift", vk::Shift},   {"control", vk::Control},
        {"ctrl", vk::Control},  {"left", vk::Left},   {"up", vk::Up},         {"right", vk::Right},
        {"down", vk::Down},     {"f10", vk::F10},     {"alt", vk::Menu},
    };
    if (const auto named = names.find(text); named != names.end()) {
        code = named->second;
        return true;
    }
    if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
        code = text[0];
        return true;
    }
    long long value = 0;
    if (number(text, value) && value > 0 && value < 256) {
        code = static_cast<int>(value);
        return true;
    }
    return false;
}

bool answerOf(std::string_view text, Answer& answer)
{
    static const std::map<std::string_view, Answer> names = {
        {"ok", Answer::Ok}, {"retry", Answer::Retry}, {"cancel", Answer::Cancel},
        {"yes", Answer::Yes}, {"no", Answer::No},
    };
    const auto found = names.find(text);
    if (found == names.end()) {
        return false;
    }
    answer = found->second;
    return true;
}

} // namespace

bool parseScript(std::string_view text, Script& script, std::string& error)
{
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its newline; the rest is then set empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;

        // A # starts a comment even between quotes, so that character has to be given as char 35.
        const auto w = words(line.substr(0, line.find('#')));
        if (w.empty()) {
            continue;
        }
        // Returns false so that a caller can report and leave in one statement.
        const auto fail = [&](const char* why) {
            std::ostringstream message;
            message << "script line " << lineNumber << ": " << why;
            error = message.str();
            return false;
        };

        // Answers carry no time; only their order among themselves is kept.
        if (w[0] == "answer") {
            Answer answer{};
            if (w.size() != 2 || !answerOf(w[1], answer)) {
                return fail("expected: answer ok|retry|cancel|yes|no");
            }
            script.answers.push_back(answer);
            continue;
        }

        long long at = 0;
        // The upper limit is the largest Millis, so the cast in add loses nothing.
        if (!number(w[0], at) || at < 0 || at > 0xFFFFFFFFLL) {
            return fail("expected a time in milliseconds or 'answer'");
        }
        if (w.size() < 2) {
            return fail("missing command");
        }
        const std::string_view command = w[1];
        const auto add = [&](EventKind kind, int code = 0, int x = 0, int y = 0, bool active = false) {
            Event event;
            event.kind = kind;
            event.code = code;
            event.x = x;
            event.y = y;
            event.active = active;
            script.events.push_back(TimedEvent{static_cast<Millis>(at), event});
        };

        if (command == "move" || command == "press" || command == "release" || command == "click") {
            const bool move = command == "move";
            // The index of X, which moves by one for the button: in "100 move 5 6" it is 2, in
            // "100 click left 5 6" it is 3.
            const std::size_t first = move ? 2 : 3;
            long long x = 0;
            long long y = 0;
            // The word count is tested first because the other tests index into w. The range keeps
            // the later casts to int exact.
            if (w.size() != first + 2 || !number(w[first], x) || !number(w[first + 1], y) ||
                x < -100000 || x > 100000 || y < -100000 || y > 100000) {
                return fail(move ? "expected: move X Y" : "expected: press|release|click left|right X Y");
            }
            if (move) {
                add(EventKind::MouseMove, 0, static_cast<int>(x), static_cast<int>(y));
                continue;
            }
            const bool right = w[2] == "right";
            if (!right && w[2] != "left") {
                return fail("button must be left or right");
            }
            const EventKind down = right ? EventKind::RightDown : EventKind::LeftDown;
            const EventKind up = right ? EventKind::RightUp : EventKind::LeftUp;
            // A click passes both tests and adds down, then up, at the same time; press and
            // release each pass one.
            if (command != "release") {
                add(down, 0, static_cast<int>(x), static_cast<int>(y));
            }
            if (command != "press") {
                add(up, 0, static_cast<int>(x), static_cast<int>(y));
            }
        } else if (command == "keydown" || command == "keyup" || command == "key") {
            int code = 0;
            if (w.size() != 3 || !keyCode(w[2], code)) {
                return fail("expected: keydown|keyup|key CODE (a number, a letter or digit, or a key name)");
            }
            // As with the mouse, key adds a press followed by a release at the same time.
            if (command != "keyup") {
                add(EventKind::KeyDown, code);
            }
            if (command != "keydown") {
                add(EventKind::KeyUp, code);
            }
        } else if (command == "char") {
            long long code = 0;
            if (w.size() != 3) {
                return fail("expected: char CODE or char 'c'");
            }
            // A quoted character stands for its byte: '5' gives 53, a bare 5 gives 5. The cast
            // keeps bytes above 127 positive. A quoted blank is split into two words earlier, so a
            // space is written char 32.
            if (w[2].size() == 3 && w[2].front() == '\'' && w[2].back() == '\'') {
                code = static_cast<unsigned char>(w[2][1]);
            } else if (!number(w[2], code) || code < 1 || code > 255) {
                return fail("character code must be 1..255");
            }
            add(EventKind::Char, static_cast<int>(code));
        } else if (command == "activate" || command == "deactivate") {
            // Both commands make the same kind of event and differ only in its active flag.
            add(EventKind::Activation, 0, 0, 0, command == "activate");
        } else if (command == "close") {
            add(EventKind::Destroyed);
        } else if (command == "quit") {
            add(EventKind::Quit);
        } else if (command == "screenshot") {
            if (w.size() != 3) {
                return fail("expected: screenshot FILE.png");
            }
            // The name is copied, as the word is only a view into the text. It cannot contain
            // blanks or #, which end a word or the line.
            script.screenshots.push_back(Screenshot{static_cast<Millis>(at), std::string(w[2])});
        } else {
            return fail("unknown command");
        }
    }
    return true;
}

} // namespace plat::headless
