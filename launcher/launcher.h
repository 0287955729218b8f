#pragma once
#include "platform/dialog_window.h"

#include <cstddef>
#include <string>

// Resource ids of the notice dialog.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDD_LAUNCHER = 102,
    IDB_DEFAULT_PICTURE = 131,
    IDC_PICTURE = 1002,
};

// The two servers of the default link: the redirect page, and the web site that
// its "href" value leads to. Placeholders in the reserved ".example" domain until
// the publisher names its own.
inline constexpr const char* launcherRedirectHost = "redirect.quenmarl.example";
inline constexpr const char* launcherSiteHost = "www.quenmarl.example";

// The link buffer holds the text and its closing zero: links of this many bytes or
// more do not fit and are not opened.
inline constexpr std::size_t launcherLinkSize = 4096;

// The link opened when none is given.
std::string defaultLauncherLink();

// The program's version (the version block of the Windows build); "Launcher
// --version" prints "Launcher " and it, and shows no dialog.
inline constexpr const char* launcherVersion = "1.0.0.1";
inline constexpr const char* launcherVersionOption = "--version";

// The picture the dialog reads from the working folder in place of the built-in one.
inline constexpr const char* launcherPictureFile = "pic.bmp";

// The notice dialog: the picture, "Продолжить" (opens the link and closes) and
// "Вернуться" (only closes), the window sized to the picture and centred on the screen.
class CLauncherDlg {
public:
    CLauncherDlg();

    // Lays the dialog out, shows it until a button is pressed, handles that button
    // and returns its id.
    int DoModal();

    // The link from the first argument (its bytes as they are), or the default;
    // the picture from "pic.bmp" or the built-in one; the icon; the window and
    // control rectangles.
    bool OnInitDialog();
    // Opens the link, unless it did not fit; the dialog closes either way.
    void OnOK();
    void OnCancel() {}

    std::string LauncherLink;
    bool linkFits = true;
    plat::DialogPicture picture;
    plat::DialogPicture icon;
    plat::DialogSpec spec;
};

class CLauncherApp {
public:
    // Runs the dialog; false, so that the program ends when it closes. With the
    // one argument "--version" it prints the version line instead.
    bool InitInstance();
};

// The program's one application object.
extern CLauncherApp theApp;
