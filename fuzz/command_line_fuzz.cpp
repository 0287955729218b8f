// The three command lines on arbitrary bytes; the first byte picks one: the
// game's (a start scene's name or a document's path, run through WinMain to its
// end), the Launcher's link, and the uninstaller's "-c" (arguments split at zero
// bytes). Each is taken or refused; none crashes or reads outside its text.
#include "engine/core/scene.h"
#include "engine/core/singletons.h"
#include "engine/core/stage.h"
#include "engine/kestrum/node.h"
#include "fuzz/memory_files.h"
#include "launcher/launcher.h"
#include "uninstall/zib_remove.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A stage with one scene, "Garden", that quits at once.
class Garden : public Ombrel::Scene {
public:
    Garden() : Ombrel::Scene("Garden") {}
    void enter() override { Ombrel::requestQuit(); }
};

Ombrel::Stage stage("Fuzz Stage", "Garden", "", 64, 48);
Garden garden;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "command_line_fuzz: %s\n", what);
        std::abort();
    }
}

void game(const std::string& commandLine)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    backend.runLimit = 200;
    backend.display.modeList = {{64, 48, 32}};
    WinMain(nullptr, nullptr, commandLine.c_str(), 1);
    check(backend.boxes.size() <= 1, "more than one box");
    // The next run starts afresh, as a new process would.
    backend.boxes.clear();
    backend.debugOutput.clear();
    backend.folderChanges.clear();
    Kestrum::noFree = false;
    Ombrel::shuttingDown = 0;
    Ombrel::quitRequested = 0;
    Ombrel::aborted = 0;
    Ombrel::developerMode = 0;
    Ombrel::pendingScene = nullptr;
    Ombrel::currentScene = nullptr;
    stage.startScene = "Garden";
}

// A picture of one pixel (24-bit BMP), so that the dialog reads it instead of
// painting its built-in one at every run.
constexpr unsigned char onePixel[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                             // file header
    40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,   // info header
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x20, 0x40, 0x60, 0};                                                       // the pixel, padded

void launcher(const std::string& link)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    static const bool picture = (FuzzFiles::put(launcherPictureFile, onePixel, sizeof onePixel), true);
    (void)picture;
    backend.arguments = {link};
    CLauncherDlg dialog;
    dialog.OnInitDialog();
    check(dialog.LauncherLink.size() <= link.size() * 2 + 512, "a link longer than its argument");
    backend.dialogsShown.clear();
}

void uninstaller(const std::string& text)
{
    std::vector<std::string> arguments(1);
    for (const char c : text) {
        if (c == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += c;
        }
    }
    const std::string folder = ZibRemove::installationFolder(arguments);
    check(folder.empty() || folder.front() == '/', "a folder that is not absolute");
    check(folder.find("/../") == std::string::npos && folder.find("/./") == std::string::npos, "a dot component");
}

} // namespace

// The core's managers, registered as a program's entry does.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Ombrel::registerInputManagers();
    Ombrel::registerTaskManager();
    Ombrel::registerSceneManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFiles::backend();
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: game(text.substr(0, text.find('\0'))); break;
    case 1: launcher(text.substr(0, text.find('\0'))); break;
    default: uninstaller(text); break;
    }
    return 0;
}
