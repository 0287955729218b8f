/*
 * Stands in for a desktop with a scripted one: calls made by the program are answered from the
 * fields of a Backend and, where a test may want to look at them, recorded there. Constructing a
 * Backend installs its services for the whole program and destroying it removes them. Time is the
 * counter elapsed, moved by sleep, beginFrame and wait, so a run does not depend on the real
 * clock. Scripted events wait in pending_ until elapsed reaches their time; takeDue then hands
 * them out one by one and updates the key and pointer state to match.
 */
#include "platform/headless/backend.h"

#include "platform/headless/media.h"
#include "platform/keys.h"
#include "platform/text_encoding.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace plat::headless {

// One object implements all these interfaces, so they share the state of a single Backend. It
// holds that Backend by reference and keeps little of its own: the file system, the media and the
// box fonts.
struct Backend::Services final : Clock, Process, SingleInstance, DriveTable, Window, Events, Dialogs, Debug,
                                  TextService, MovieService, UserFolders, DialogWindows, Links {
    Services(Backend& owner, Backend::Files kind)
        : b(owner), files(kind == Backend::Files::memory ? makeMemoryFileSystem() : makePosixFileSystem(&owner.fileFaults)),
          // Movies read the memory files too; real ones through a file system of their own.
          media(makeMedia(kind == Backend::Files::memory ? files : nullptr))
    {
    }
    Backend& b;
    // Must stay declared before media: members are initialised in this order, and media's
    // initialiser reads files.
    std::shared_ptr<FileSystem> files;
    Media media;
    std::unique_ptr<TextService> syntheticFonts = makeBoxFonts();

    // Clock
    Millis milliseconds() override { return b.now(); }
    void sleep(Millis ms) override
    {
        // Nothing really waits. The request is noted and the clock jumps ahead by the same amount,
        // which can make scheduled events due.
        b.sleeps.push_back(ms);
        b.advance(ms);
    }
    void beginFrame() override { b.advance(b.frameStep); }

    // Process
    std::vector<std::string> arguments() override { return b.arguments; }
    std::string programFolder() override { return b.programFolder; }
    std::string workingFolder() override { return b.workingFolder; }
    bool changeWorkingFolder(const std::string& folder) override
    {
        // Noted before the attempt, so refused changes are listed too. The real folder moves only
        // with applyFolderChanges, and when chdir fails workingFolder keeps its old value.
        b.folderChanges.push_back(folder);
        if (b.applyFolderChanges && ::chdir(folder.c_str()) != 0) {
            return false;
        }
        b.workingFolder = folder;
        return true;
    }
    [[noreturn]] void exitNow(int code) override
    {
        b.exits.push_back(code);
        // Throwing also satisfies noreturn and lets a caller observe the exit without losing the
        // process.
        if (b.exitsThrow) {
            throw ProcessExit{code};
        }
        // _exit does not flush the stdio buffers, so pending output would be lost without these
        // calls.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }

    // SingleInstance
    bool claim(std::string_view name) override
    {
        const std::string key(name);
        if (b.otherInstances.count(key) != 0) {
            return false;
        }
        b.claimed.insert(key);
        return true;
    }
    bool askToRestore(std::string_view name) override
    {
        const auto other = b.otherInstances.find(std::string(name));
        if (other == b.otherInstances.end()) {
            return false;
        }
        // A restore is counted only when the other instance was minimised, so a second request
        // does not count again. The result is true in both cases, because the instance was found.
        if (other->second.minimised) {
            other->second.minimised = false;
            ++other->second.restores;
        }
        return true;
    }

    // DriveTable
    std::vector<Drive> opticalDrives() override
    {
        ++b.driveScanCount;
        if (b.driveScans.empty()) {
            return {};
        }
        std::vector<Drive> scan = b.driveScans.front();
        // The last scan is kept and repeated. With two scans queued, the first call gets the first
        // one and every later call gets the second, until more are added.
        if (b.driveScans.size() > 1) {
            b.driveScans.pop_front();
        }
        return scan;
    }

    // Window
    bool registerClass(std::string_view) override { return !b.failRegisterClass; }
    bool create(std::string_view title, int width, int height) override
    {
        if (b.failCreateWindow) {
            return false;
        }
        b.windowExists = true;
        b.windowTitle = std::string(title);
        b.windowWidth = width;
        b.windowHeight = height;
        ++b.windowsCreated;
        return true;
    }
    void show(void (*deliver)(const Event& event)) override
    {
        if (b.windowExists && !b.windowShown) {
            // Set before deliver runs, so a handler that calls show again does not get a second
            // activation. The event goes straight to the handler and does not pass through
            // pending_.
            b.windowShown = true;
            if (b.activateOnShow && deliver != nullptr) {
                Event active;
                active.kind = EventKind::Activation;
                active.active = true;
                deliver(active);
            }
        }
    }
    void destroy() override
    {
        if (b.windowExists) {
            b.windowExists = false;
            b.windowShown = false;
            ++b.windowsDestroyed;
        }
    }
    bool exists() override { return b.windowExists; }

    // Events
    bool poll(Event& event) override { return b.takeDue(event); }
    void wait() override
    {
        ++b.waits;
        // Finds the earliest pending time, due or not. With elapsed at 100 and events at 250 and
        // 180 the clock advances by 80, and the next poll finds the event at 180. An event that is
        // already due leaves the clock alone.
        Millis next = 0;
        bool found = false;
        for (const Pending& p : b.pending_) {
            if (!found || p.at < next) {
                next = p.at;
                found = true;
            }
        }
        if (found) {
            if (next > b.elapsed) {
                b.advance(next - b.elapsed);
            }
            return;
        }
        // With nothing pending, the clock moves to the run limit, where takeDue adds the quit
        // event. Without a limit still ahead, nothing scheduled could end the wait, so a quit is
        // queued at once.
        if (b.runLimit != 0 && b.elapsed < b.runLimit) {
            b.advance(b.runLimit - b.elapsed);
            return;
        }
        Event quit;
        quit.kind = EventKind::Quit;
        b.queue(quit);
    }
    void discardInput() override
    {
        // Input scheduled for a later time stays, and so do due events of other kinds.
        std::erase_if(b.pending_, [this](const Pending& p) {
            return p.at <= b.elapsed && isInputEvent(p.event.kind);
        });
    }
    void postQuit() override
    {
        Event quit;
        quit.kind = EventKind::Quit;
        b.queue(quit);
    }
    bool keyHeld(int virtualKey) override { return b.keysHeld.count(virtualKey) != 0; }
    void pointerPosition(int& x, int& y) override
    {
        x = b.pointerX;
        y = b.pointerY;
    }

    // Dialogs
    Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                      bool ownedByStageWindow) override
    {
        Answer answer = safeAnswer(buttons);
        if (!b.answers.empty()) {
            // A scripted answer is used up by this box even if it does not fit the buttons. Yes
            // scripted for a box with only Ok is dropped, the default from above is returned, and
            // the next box gets the next answer.
            const Answer scripted = b.answers.front();
            b.answers.pop_front();
            if (fits(scripted, buttons)) {
                answer = scripted;
            }
        }
        b.boxes.push_back(BoxRecord{std::string(text), std::string(caption), buttons, icon,
                                    ownedByStageWindow, answer});
        if (b.echoBoxes) {
            // The texts are held in code page 1251 and are converted for the terminal only; the
            // record keeps the original bytes.
            std::fprintf(stderr, "[message box] %s\n%s\n[answer] %s\n", cp1251ToUtf8(caption).c_str(),
                         cp1251ToUtf8(text).c_str(), answerName(answer));
        }
        return answer;
    }

    static bool fits(Answer answer, Buttons buttons)
    {
        switch (buttons) {
        case Buttons::Ok: return answer == Answer::Ok;
        case Buttons::RetryCancel: return answer == Answer::Retry || answer == Answer::Cancel;
        case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
        }
        return false;
    }

    static const char* answerName(Answer answer)
    {
        switch (answer) {
        case Answer::Ok: return "ok";
        case Answer::Retry: return "retry";
        case Answer::Cancel: return "cancel";
        case Answer::Yes: return "yes";
        case Answer::No: return "no";
        }
        return "?";
    }

    // Debug
    void output(std::string_view text) override
    {
        b.debugOutput.emplace_back(text);
        if (b.echoDebug) {
            const std::string utf8 = cp1251ToUtf8(text);
            std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        }
    }
    std::uint32_t lastError() override { return b.lastErrorCode; }
    void setLastError(std::uint32_t code) override { b.lastErrorCode = code; }
    std::string errorText(std::uint32_t code) override
    {
        if (code == 0) {
            return {};
        }
        const auto text = b.errorTexts.find(code);
        // Codes without a scripted text still give a readable one: 5 becomes "Error 5."
        return text != b.errorTexts.end() ? text->second : "Error " + std::to_string(code) + ".";
    }

    // TextService
    TextService& fonts() { return b.boxFonts ? *syntheticFonts : *media.pinnedFonts; }
    std::shared_ptr<Font> createFont(const FontRequest& request) override { return fonts().createFont(request); }
    std::shared_ptr<Font> stockFixedFont() override { return fonts().stockFixedFont(); }

    // MovieService
    void attach(Display* onto, Surface* primary) override
    {
        b.movieAttaches.push_back(MovieAttach{onto, primary});
        media.player->attach(onto, primary);
    }
    std::unique_ptr<Movie> open(const std::string& path) override { return media.player->open(path); }

    // UserFolders
    std::string desktopFolder() override { return b.desktopFolder; }
    std::string specialFolder(SpecialFolder folder) override
    {
        const auto found = b.specialFolders.find(folder);
        return found == b.specialFolders.end() ? std::string() : found->second;
    }

    // DialogWindows
    DialogRect screen() override { return DialogRect{0, 0, b.screenWidth, b.screenHeight}; }
    void frameSize(int& width, int& height) override
    {
        width = b.dialogFrameWidth;
        height = b.dialogFrameHeight;
    }
    int runModal(const DialogSpec& spec) override
    {
        Backend::DialogRecord record;
        record.spec = spec;
        // The record outlives this call, while the picture and icon belong to the caller. Their
        // contents are copied below and the pointers cleared, so that the record keeps none that
        // could dangle.
        record.spec.picture = nullptr;
        record.spec.icon = nullptr;
        if (spec.picture != nullptr) {
            record.picture = *spec.picture;
        }
        if (spec.icon != nullptr) {
            record.icon = *spec.icon;
        }
        // Input that runs out without a press counts as cancelling, so the dialog always ends.
        // After a press, the remaining events stay in dialogInput for the next dialog.
        record.pressed = spec.cancelId;
        DialogFocus focus(spec);
        while (!b.dialogInput.empty()) {
            const Event event = b.dialogInput.front();
            b.dialogInput.pop_front();
            const int pressed = pressFor(spec, focus, event);
            if (pressed != 0) {
                record.pressed = pressed;
                break;
            }
        }
        record.focused = focus.focusedId();
        b.dialogsShown.push_back(std::move(record));
        return b.dialogsShown.back().pressed;
    }

    // The button an event presses, 0 for none. A key's shift flag stands for Shift held.
    static int pressFor(const DialogSpec& spec, DialogFocus& focus, const Event& event)
    {
        switch (event.kind) {
        case EventKind::KeyDown: return focus.keyDown(event.code, event.shift);
        case EventKind::Destroyed: return spec.cancelId;
        case EventKind::LeftDown:
            // The first control in list order that contains the point decides, even if it is no
            // button and a button lies beneath it. Right and bottom edges are outside: x = 10 with
            // width 80 covers 10 to 89.
            for (const DialogControl& control : spec.controls) {
                const DialogRect& r = control.rect;
                if (event.x >= r.x && event.x < r.x + r.width && event.y >= r.y && event.y < r.y + r.height) {
                    return control.kind == ControlKind::Button ? control.id : 0;
                }
            }
            return 0;
        default: return 0;
        }
    }

    // Links
    bool openLink(std::string_view link) override
    {
        // No link is opened for real; both outcomes are only recorded, and the caller learns which
        // one it was.
        if (!isWebLink(link)) {
            b.refusedLinks.emplace_back(link);
            return false;
        }
        b.openedLinks.emplace_back(link);
        return true;
    }
};

Backend::Backend(Files files) : services_(std::make_unique<Services>(*this, files))
{
    // The namespace is spelled out because plain Services means the nested struct here. The table
    // points into this Backend and the objects it owns, so it is valid only while this Backend
    // lives. A second Backend would replace the table of the first.
    plat::Services s;
    s.clock = services_.get();
    s.process = services_.get();
    s.instance = services_.get();
    s.drives = services_.get();
    s.window = services_.get();
    s.events = services_.get();
    s.dialogs = services_.get();
    s.debug = services_.get();
    s.files = services_->files.get();
    s.audio = &audio;
    s.display = &display;
    s.text = services_.get();
    s.movies = services_.get();
    s.folders = services_.get();
    s.dialogWindows = services_.get();
    s.links = services_.get();
    s.registry = &registry;
    install(s);
}

// Runs before the members are destroyed, so the accessors do not lead to services that are already
// gone.
Backend::~Backend() { uninstall(); }

void Backend::advance(Millis ms) { elapsed += ms; }

void Backend::queue(const Event& event) { schedule(elapsed, event); }

// The time is absolute on the elapsed scale, not a delay. The running order number keeps events
// with equal times in the order they were scheduled.
void Backend::schedule(Millis at, const Event& event)
{
    pending_.push_back(Pending{at, nextOrder_++, event});
}

// Appends to what is already queued, so several scripts can be loaded in turn. Event times are
// taken as they stand and are not shifted by the current elapsed.
void Backend::load(const Script& script)
{
    for (const TimedEvent& e : script.events) {
        schedule(e.at, e.event);
    }
    answers.insert(answers.end(), script.answers.begin(), script.answers.end());
    display.screenshots.insert(display.screenshots.end(), script.screenshots.begin(), script.screenshots.end());
}

std::string Backend::debugText() const
{
    std::string text;
    for (const std::string& piece : debugOutput) {
        text += piece;
    }
    return text;
}

std::size_t Backend::pendingEvents() const { return pending_.size(); }

void Backend::clampPointer(Event& event) const
{
    // Before a window has a size, 640 by 480 is assumed. This also keeps the upper bounds from
    // dropping below 0, which std::clamp does not allow. An x of 800 becomes 639 under that
    // default.
    const int width = windowWidth > 0 ? windowWidth : 640;
    const int height = windowHeight > 0 ? windowHeight : 480;
    event.x = std::clamp(event.x, 0, width - 1);
    event.y = std::clamp(event.y, 0, height - 1);
}

bool Backend::takeDue(Event& event)
{
    // The quit is queued once for each limit value; raising runLimit arms it again. It carries the
    // current time, so events that were due earlier are still handed out first.
    if (runLimit != 0 && elapsed >= runLimit && limitQuitFor_ != runLimit) {
        limitQuitFor_ = runLimit;
        Event quit;
        quit.kind = EventKind::Quit;
        queue(quit);
    }
    // pending_ is not sorted, so the whole list is searched for the earliest due event, with the
    // lower order number winning a tie. Due events at 50 (order 3), 50 (order 1) and 40 (order 7)
    // come out as 7, 1, 3.
    auto best = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->at <= elapsed && (best == pending_.end() || it->at < best->at ||
                                  (it->at == best->at && it->order < best->order))) {
            best = it;
        }
    }
    if (best == pending_.end()) {
        return false;
    }
    event = best->event;
    pending_.erase(best);

    // Key and pointer state changes when an event is taken, not when it is scheduled, so keyHeld
    // and pointerPosition agree with what the program has received so far.
    switch (event.kind) {
    case EventKind::KeyDown: keysHeld.insert(event.code); break;
    case EventKind::KeyUp: keysHeld.erase(event.code); break;
    case EventKind::LeftDown:
    case EventKind::LeftUp:
        // Updated before the shared part below copies it into leftHeld, so a LeftDown reports the
        // button as held and a LeftUp as released.
        leftButton = event.kind == EventKind::LeftDown;
        [[fallthrough]];
    case EventKind::MouseMove:
    case EventKind::RightDown:
    case EventKind::RightUp:
        clampPointer(event);
        // A script may set the flag on the event itself or press the key beforehand; either one is
        // enough.
        event.shift = event.shift || keysHeld.count(vk::Shift) != 0;
        event.ctrl = event.ctrl || keysHeld.count(vk::Control) != 0;
        event.leftHeld = leftButton;
        pointerX = event.x;
        pointerY = event.y;
        break;
    default: break;
    }
    return true;
}

} // namespace plat::headless
