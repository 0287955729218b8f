#pragma once
#include "platform/headless/audio.h"
#include "platform/headless/display.h"
#include "platform/headless/script.h"
#include "platform/services.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plat::headless {

// Thrown by Process::exitNow while exits are caught (the default), so that a test
// sees the exit code. Not a std::exception: the engine's handlers must not catch it.
struct ProcessExit {
    int code = 0;
};

struct BoxRecord {
    std::string text;       // code page 1251
    std::string caption;    // code page 1251
    Buttons buttons = Buttons::Ok;
    BoxIcon icon = BoxIcon::None;
    bool ownedByStageWindow = false;
    Answer answer = Answer::Ok;
};

// Another copy of the program that holds a single-instance name.
struct OtherInstance {
    bool minimised = false;
    int restores = 0;       // times its window was restored by a later copy
};

// A deterministic platform for tests and scripted runs. Constructing it installs
// its services; destroying it uninstalls them. Every setting is a plain field.
class Backend {
public:
    // Where files are: real ones (tests use temporary folders), or in memory only
    // (makeMemoryFileSystem, for the fuzz targets).
    enum class Files { real, memory };

    explicit Backend(Files files = Files::real);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Clock: virtual milliseconds. Each stage tick advances it by frameStep, each
    // sleep by the time asked for.
    Millis clockBase = 5000;
    Millis frameStep = 16;
    Millis elapsed = 0;                 // time since the run began
    std::vector<Millis> sleeps;         // every sleep asked for
    Millis now() const { return clockBase + elapsed; }
    void advance(Millis ms);

    // Process.
    std::vector<std::string> arguments;
    std::string programFolder = "/opt/zib";
    std::string workingFolder = "/home/player";
    std::vector<std::string> folderChanges;
    bool applyFolderChanges = false;    // also change the real working folder
    bool exitsThrow = true;             // exitNow throws ProcessExit instead of ending
    std::vector<int> exits;

    // Single instance: names held by other copies, and names this copy claimed.
    std::map<std::string, OtherInstance> otherInstances;
    std::set<std::string> claimed;

    // Drives: each scan takes the next entry; the last entry stays.
    std::deque<std::vector<Drive>> driveScans;
    int driveScanCount = 0;

    // Window.
    bool failRegisterClass = false;
    bool failCreateWindow = false;
    bool windowExists = false;
    bool windowShown = false;
    bool activateOnShow = true;         // showing the window activates the program
    std::string windowTitle;
    int windowWidth = 0;
    int windowHeight = 0;
    int windowsCreated = 0;
    int windowsDestroyed = 0;

    // Events. Scheduled events become due at their time; queued ones are due now.
    // With runLimit set, a Quit is queued once the run has lasted that long. When
    // the program waits with nothing left to come, a Quit is queued so that a
    // scripted run always ends. Pointer events taken get their position clamped to
    // the window and Shift, Ctrl and the left button from the keys and buttons held.
    void queue(const Event& event);
    void schedule(Millis at, const Event& event);
    void load(const Script& script);
    Millis runLimit = 0;
    std::set<int> keysHeld;
    bool leftButton = false;
    int pointerX = 0;
    int pointerY = 0;
    int waits = 0;

    // Message boxes: answers in order; a box without one gets the safe answer.
    std::deque<Answer> answers;
    std::vector<BoxRecord> boxes;
    bool echoBoxes = false;             // write each box to standard error (UTF-8)

    // Dialog windows: the screen, what the frame of a captioned window adds, every
    // dialog shown (with copies of its picture and icon, the button pressed and the
    // one focused) and the input that answers them, taken in order: KeyDown as
    // DialogFocus takes it (Tab with shift set is Shift+Tab), LeftDown at client
    // coordinates (a press when it falls on a button), Destroyed (the window
    // closed); other events are passed over. A dialog whose input runs out is closed.
    struct DialogRecord {
        DialogSpec spec;            // its picture and icon pointers cleared
        DialogPicture picture;
        DialogPicture icon;
        int pressed = 0;
        int focused = 0;            // the button with the focus when it closed
    };
    int screenWidth = 1024;
    int screenHeight = 768;
    int dialogFrameWidth = 6;
    int dialogFrameHeight = 25;
    std::deque<Event> dialogInput;
    std::vector<DialogRecord> dialogsShown;

    // Links: those handed to the browser, and those refused as not web links.
    std::vector<std::string> openedLinks;
    std::vector<std::string> refusedLinks;

    // Debug output.
    std::vector<std::string> debugOutput;   // each piece written
    bool echoDebug = false;                 // also write it to standard error
    std::uint32_t lastErrorCode = 0;
    std::map<std::uint32_t, std::string> errorTexts;
    // All debug output joined.
    std::string debugText() const;

    // Files are the real ones (tests use temporary folders); writes meet these faults.
    WriteFaults fileFaults;
    // The user's Desktop (a real folder in tests); "" when it cannot be determined.
    std::string desktopFolder;
    // The other special folders (real folders in tests); those not given are "".
    std::map<SpecialFolder, std::string> specialFolders;
    // The registry, in memory.
    MemoryRegistry registry;

    // Sound output on the virtual clock, with the mixed output captured.
    HeadlessAudio audio{[this] { return now(); }};

    // The display: surfaces in memory, faults on request, presented frames kept;
    // screenshot times count from the start of the run.
    HeadlessDisplay display{[this] { return elapsed; }};

    // Text: real fonts from the pinned set, so that frames are the same on every
    // machine; with boxFonts set, fonts opened from then on are the synthetic ones
    // of exact metrics (plat::makeBoxFonts).
    bool boxFonts = false;

    // Movies: the FFmpeg player (plat::makeFfmpegMovies) on this backend's display,
    // sound and clock, so its frames are kept and its sound captured like the
    // engine's; every attach is recorded, in order.
    struct MovieAttach {
        Display* display = nullptr;
        Surface* primary = nullptr;
    };
    std::vector<MovieAttach> movieAttaches;

    // Events still pending (queued or scheduled), for tests.
    std::size_t pendingEvents() const;

private:
    struct Services;
    std::unique_ptr<Services> services_;
    friend struct Services;

    struct Pending {
        Millis at;
        std::uint64_t order;
        Event event;
    };
    std::vector<Pending> pending_;
    std::uint64_t nextOrder_ = 0;
    Millis limitQuitFor_ = 0;   // the run limit whose Quit has been queued

    bool takeDue(Event& event);
    void clampPointer(Event& event) const;
};

} // namespace plat::headless
