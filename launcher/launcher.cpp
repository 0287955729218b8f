#include "launcher/launcher.h"

#include "launcher/bitmap_file.h"
#include "launcher/default_picture.h"
#include "platform/services.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

CLauncherApp theApp;

namespace {

// Dialog units of the dialog font (Verdana 8 points) in pixels: a quarter of the
// average character width across, an eighth of the line height down.
constexpr int baseUnitX = 6;
constexpr int baseUnitY = 13;
constexpr int dialogUnitsX(int units) { return units * baseUnitX / 4; }
constexpr int dialogUnitsY(int units) { return units * baseUnitY / 8; }

// The push buttons of the template: 50 × 14 dialog units.
constexpr int buttonWidth = dialogUnitsX(50);
constexpr int buttonHeight = dialogUnitsY(14);

// The largest "pic.bmp" read; anything bigger cannot be a picture we would take.
constexpr std::int64_t pictureFileLimit = 80 * 1024 * 1024;

const char* const captionText = "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5!";       // "Внимание!"
const char* const continueText = "\xCF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xFC"; // "Продолжить"
const char* const returnText = "\xC2\xE5\xF0\xED\xF3\xF2\xFC\xF1\xFF";     // "Вернуться"

void debugLine(const std::string& text) { plat::debug().output("\n" + text + "\n"); }

// The whole of a file, or false when it cannot be read or is too large.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    plat::FileSystem& files = plat::files();
    plat::FileStream* stream = files.openRead(path);
    if (stream == nullptr) {
        return false;
    }
    const std::int64_t size = files.size(stream);
    bool ok = size >= 0 && size <= pictureFileLimit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        ok = files.read(stream, bytes.data(), bytes.size()) == bytes.size();
    }
    files.close(stream);
    return ok;
}

// "pic.bmp" from the working folder; a missing file gives the built-in picture
// silently, a damaged one with a debug line.
plat::DialogPicture loadPicture()
{
    std::vector<std::uint8_t> bytes;
    if (readWholeFile(launcherPictureFile, bytes)) {
        plat::DialogPicture picture;
        std::string error;
        if (readBitmapFile(bytes.data(), bytes.size(), picture, error)) {
            return picture;
        }
        debugLine(std::string(launcherPictureFile) + ": " + error + "; the built-in picture is shown.");
    }
    return defaultPicture();
}

} // namespace

std::string defaultLauncherLink()
{
    return std::string("http://") + launcherRedirectHost + "/redirect/?href=http://" + launcherSiteHost
           + "/varlow/&xref=i";
}

CLauncherDlg::CLauncherDlg() : LauncherLink(defaultLauncherLink()) {}

bool CLauncherDlg::OnInitDialog()
{
    // The first argument is the link; the rest are ignored.
    const std::vector<std::string> arguments = plat::process().arguments();
    if (!arguments.empty()) {
        const std::string& argument = arguments.front();
        if (argument.size() >= launcherLinkSize) {
            linkFits = false;
            debugLine("Launcher: the link of " + std::to_string(argument.size()) + " bytes does not fit "
                      + std::to_string(launcherLinkSize) + " bytes; it will not be opened.");
        } else {
            // Handed on byte for byte: a conversion would turn what code page 1251
            // lacks into "?".
            LauncherLink = argument;
        }
    }

    picture = loadPicture();
    icon = launcherIcon();

    int frameW = 0;
    int frameH = 0;
    plat::DialogWindows& windows = plat::dialogWindows();
    windows.frameSize(frameW, frameH);
    const plat::DialogRect screen = windows.screen();
    const int W = frameW + picture.width;
    const int H = frameH + picture.height;
    const int x = (screen.width - W) / 2;
    const int y = (screen.height - H) / 2;
    const int half = W / 2;
    const int by = picture.height - buttonHeight - 30;

    spec = plat::DialogSpec{};
    spec.caption = captionText;
    spec.window = plat::DialogRect{x, y, W, H};
    spec.defaultId = IDOK;
    spec.cancelId = IDCANCEL;
    // The buttons lie over the picture, so that they show and take the clicks.
    spec.controls.push_back(
        plat::DialogControl{IDOK, plat::ControlKind::Button, continueText,
                            plat::DialogRect{half - buttonWidth - 20, by, buttonWidth, buttonHeight}});
    spec.controls.push_back(plat::DialogControl{IDCANCEL, plat::ControlKind::Button, returnText,
                                                plat::DialogRect{half + 20, by, buttonWidth, buttonHeight}});
    spec.controls.push_back(plat::DialogControl{IDC_PICTURE, plat::ControlKind::Picture, "",
                                                plat::DialogRect{0, 0, picture.width, picture.height}});
    spec.picture = &picture;
    spec.icon = &icon;
    return true;
}

void CLauncherDlg::OnOK()
{
    if (!linkFits) {
        return;
    }
    // A failure to open the link is not reported to the user.
    plat::links().openLink(LauncherLink);
}

int CLauncherDlg::DoModal()
{
    OnInitDialog();
    const int pressed = plat::dialogWindows().runModal(spec);
    if (pressed == IDOK) {
        OnOK();
    } else {
        OnCancel();
    }
    return pressed;
}

bool CLauncherApp::InitInstance()
{
    const std::vector<std::string> arguments = plat::process().arguments();
    if (arguments.size() == 1 && arguments.front() == launcherVersionOption) {
        std::printf("Launcher %s\n", launcherVersion);
        return false;
    }
    CLauncherDlg dialog;
    dialog.DoModal();
    return false;
}
