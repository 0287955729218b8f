/*
 * Runs the launcher's dialog against a headless backend and checks what it showed and opened. A
 * test sets the backend's screen, arguments and queued input, calls DoModal or InitInstance, then
 * reads the recorded dialogs, links and debug text. The cases of one test share a backend, so each
 * loop clears the records it is going to check. The dialog finds its picture through the current
 * directory, which the fixture moves to a temporary folder; the link filter at the end is tested
 * without the fixture.
 */
#include "launcher/launcher.h"

#include "bmp_writer.h"
#include "launcher/default_picture.h"
#include "platform/headless/backend.h"
#include "platform/keys.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using plat::headless::Backend;

// A headless backend working in an empty temporary folder, where "pic.bmp" lives.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tempFolder.path();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override
    {
        // Leaves the folder before tempFolder is destroyed: TearDown runs ahead of the destruction
        // of the fixture's members.
        std::filesystem::current_path(old_);
    }

    // Replaces pic.bmp with the given bytes; an empty vector leaves a file of length 0, which one
    // damaged case relies on. A failed ASSERT here returns from the helper alone, and the calling
    // test goes on.
    void writePicture(const std::vector<std::uint8_t>& bytes)
    {
        std::FILE* file = std::fopen("pic.bmp", "wb");
        ASSERT_NE(file, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        ASSERT_EQ(std::fclose(file), 0);
    }
    void writePicture(int width, int height)
    {
        TestBitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x & 0xFF) << 16 | (y & 0xFF)); };
        writePicture(writeTestBitmap(bitmap));
    }

    // Looks a control up by id, so the layout test does not depend on the order of the controls. A
    // missing id fails the test but still returns the first control, because a reference must
    // refer to something; the record must therefore hold at least one.
    const plat::DialogControl& control(const Backend::DialogRecord& record, int id)
    {
        for (const plat::DialogControl& c : record.spec.controls) {
            if (c.id == id) {
                return c;
            }
        }
        ADD_FAILURE() << "no control " << id;
        return record.spec.controls.front();
    }

    static plat::Event key(int code)
    {
        plat::Event event;
        event.kind = plat::EventKind::KeyDown;
        event.code = code;
        return event;
    }
    static plat::Event click(int x, int y)
    {
        plat::Event event;
        event.kind = plat::EventKind::LeftDown;
        event.x = x;
        event.y = y;
        return event;
    }

    Backend backend;
    ZibTest::TempFolder tempFolder{"launcher"};    // goes with the fixture
    std::filesystem::path folder_;
    std::filesystem::path old_;
};

// The window is the picture plus the frame, centred with integer division: for 640x480 with a 6x25
// frame it is 646x505, so x = (1024 - 646) / 2 = 189 and y = (768 - 505) / 2 = 131. A window
// larger than the screen makes the difference negative, and C++ division cuts towards zero: (1000
// - 1007) / 2 = -3.
TEST_F(LauncherTest, WindowFitsThePictureAndIsCentred)
{
    struct Case {
        const char* name;
        int pictureWidth;   // 0: no pic.bmp, the built-in picture
        int pictureHeight;
        int screenWidth;
        int screenHeight;
        int frameWidth;
        int frameHeight;
        int x;
        int y;
    };
    const Case cases[] = {
        {"640x480 on 1024x768", 640, 480, 1024, 768, 6, 25, 189, 131},
        {"built-in picture", 0, 0, 1024, 768, 6, 25, 309, 196},
        {"picture as large as the screen", 1024, 768, 1024, 768, 6, 25, -3, -12},
        {"larger than the screen", 2000, 1500, 1024, 768, 6, 25, -491, -378},
        {"odd overhang rounds towards zero", 1001, 700, 1000, 720, 6, 25, -3, -2},
        {"no frame", 640, 480, 640, 480, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A picture from the last round would otherwise still be there for the case that wants the
        // built-in one.
        std::filesystem::remove("pic.bmp");
        if (c.pictureWidth != 0) {
            writePicture(c.pictureWidth, c.pictureHeight);
        }
        backend.screenWidth = c.screenWidth;
        backend.screenHeight = c.screenHeight;
        backend.dialogFrameWidth = c.frameWidth;
        backend.dialogFrameHeight = c.frameHeight;
        backend.dialogsShown.clear();
        CLauncherDlg dialog;
        dialog.DoModal();
        ASSERT_EQ(backend.dialogsShown.size(), 1u);
        const Backend::DialogRecord& shown = backend.dialogsShown.back();
        const int picW = c.pictureWidth != 0 ? c.pictureWidth : defaultPictureWidth;
        const int picH = c.pictureWidth != 0 ? c.pictureHeight : defaultPictureHeight;
        EXPECT_EQ(shown.spec.caption, "\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5!");
        EXPECT_EQ(shown.spec.window.x, c.x);
        EXPECT_EQ(shown.spec.window.y, c.y);
        // The client area is exactly the picture.
        EXPECT_EQ(shown.spec.window.width - c.frameWidth, picW);
        EXPECT_EQ(shown.spec.window.height - c.frameHeight, picH);
        EXPECT_EQ(shown.picture.width, picW);
        EXPECT_EQ(shown.picture.height, picH);
        const plat::DialogRect& picture = control(shown, IDC_PICTURE).rect;
        EXPECT_EQ(picture.x, 0);
        EXPECT_EQ(picture.y, 0);
        EXPECT_EQ(picture.width, picW);
        EXPECT_EQ(picture.height, picH);

        // Both buttons end 30 pixels above the bottom, 40 apart about the window's middle.
        const plat::DialogControl& ok = control(shown, IDOK);
        const plat::DialogControl& cancel = control(shown, IDCANCEL);
        EXPECT_EQ(ok.text, "\xCF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xFC");
        EXPECT_EQ(cancel.text, "\xC2\xE5\xF0\xED\xF3\xF2\xFC\xF1\xFF");
        EXPECT_EQ(ok.rect.y + ok.rect.height, picH - 30);
        EXPECT_EQ(cancel.rect.y + cancel.rect.height, picH - 30);
        EXPECT_EQ(cancel.rect.x - (ok.rect.x + ok.rect.width), 40);
        // Taken from the window's width with its frame, while the buttons are placed from the
        // picture's corner: 646 / 2 = 323 puts the end of OK at 303 and the start of Cancel at
        // 343.
        const int half = shown.spec.window.width / 2;
        EXPECT_EQ(ok.rect.x + ok.rect.width, half - 20);
        EXPECT_EQ(cancel.rect.x, half + 20);
        EXPECT_EQ(ok.rect.width, cancel.rect.width);
        EXPECT_EQ(ok.rect.height, cancel.rect.height);
        EXPECT_EQ(shown.spec.defaultId, IDOK);
        EXPECT_EQ(shown.spec.cancelId, IDCANCEL);
    }
}

// Accepts the dialog with Enter under different command lines. The link ends up opened, refused,
// or in neither list when it is too long; DoModal returns IDOK in all three outcomes.
TEST_F(LauncherTest, TheFirstArgumentOrTheDefaultIsOpened)
{
    // 17 is the length of the prefix, so longLink has launcherLinkSize - 1 bytes, the longest that
    // is accepted; a later case adds one x and reaches the limit.
    const std::string longLink = "http://a.example/" + std::string(launcherLinkSize - 1 - 17, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> opened;
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"no argument: the default", {}, {defaultLauncherLink()}, {}},
        {"one argument", {"https://b.example/page?q=1"}, {"https://b.example/page?q=1"}, {}},
        {"further arguments ignored", {"http://c.example/", "http://d.example/", "x"}, {"http://c.example/"}, {}},
        {"UTF-8 argument handed on unchanged", {"http://e.example/\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0/\xE4\xB8\xAD"},
         {"http://e.example/\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0/\xE4\xB8\xAD"}, {}},
        {"4095 bytes fit", {longLink}, {longLink}, {}},
        {"4096 bytes do not fit", {longLink + "x"}, {}, {}},
        {"not a web link", {"file:///etc/passwd"}, {}, {"file:///etc/passwd"}},
        {"option-like argument", {"--help"}, {}, {"--help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.arguments = c.arguments;
        backend.openedLinks.clear();
        backend.refusedLinks.clear();
        backend.debugOutput.clear();
        backend.dialogInput = {key(plat::vk::Return)};
        CLauncherDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(backend.openedLinks, c.opened);
        EXPECT_EQ(backend.refusedLinks, c.refused);
        // Compared both ways: the message must be there for the long link and missing for the
        // others. The empty() check comes first because front() needs an element.
        const bool tooLong = !c.arguments.empty() && c.arguments.front().size() >= launcherLinkSize;
        EXPECT_EQ(backend.debugText().find("does not fit") != std::string::npos, tooLong);
    }
}

TEST_F(LauncherTest, DefaultLinkGoesThroughTheRedirectPage)
{
    EXPECT_EQ(defaultLauncherLink(), std::string("http://") + launcherRedirectHost + "/redirect/?href=http://"
                                         + launcherSiteHost + "/varlow/&xref=i");
}

// Plays one sequence of events per case and checks the result, the recorded button and the number
// of links opened. Closing the window or running out of input counts as IDCANCEL, so it opens
// nothing.
TEST_F(LauncherTest, OnlyContinueOpensTheLink)
{
    struct Case {
        const char* name;
        std::vector<plat::Event> input;     // clicks at (-1, -1) go to the middle of OK, (-2, -2) of Cancel
        int pressed;
    };
    const Case cases[] = {
        {"Enter presses Continue", {key(plat::vk::Return)}, IDOK},
        {"Escape presses Return", {key(plat::vk::Escape)}, IDCANCEL},
        {"click on Continue", {click(-1, -1)}, IDOK},
        {"click on Return", {click(-2, -2)}, IDCANCEL},
        {"a click on the picture does nothing", {click(5, 5), key(plat::vk::Escape)}, IDCANCEL},
        {"other keys do nothing", {key(plat::vk::KeyA), key(plat::vk::Escape)}, IDCANCEL},
        {"closing the window", {plat::Event{plat::EventKind::Destroyed}}, IDCANCEL},
        {"no answer at all", {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.openedLinks.clear();
        backend.dialogsShown.clear();
        // Find the buttons' places first.
        {
            backend.dialogInput.clear();
            CLauncherDlg probe;
            // Fills in spec without running the dialog, so the button rectangles are known before
            // the input is made. It must leave no record in dialogsShown, as exactly one is
            // expected further down.
            probe.OnInitDialog();
            backend.dialogInput.clear();
            for (plat::Event event : c.input) {
                if (event.kind == plat::EventKind::LeftDown && event.x < 0) {
                    // Relies on OK being the first control and Cancel the second. The probe and
                    // the dialog below work with the same picture and screen, so the places found
                    // here still hold there.
                    const plat::DialogRect& r = probe.spec.controls[event.x == -1 ? 0 : 1].rect;
                    event.x = r.x + r.width / 2;
                    event.y = r.y + r.height / 2;
                }
                backend.dialogInput.push_back(event);
            }
        }
        CLauncherDlg dialog;
        EXPECT_EQ(dialog.DoModal(), c.pressed);
        ASSERT_EQ(backend.dialogsShown.size(), 1u);
        EXPECT_EQ(backend.dialogsShown.back().pressed, c.pressed);
        EXPECT_EQ(backend.openedLinks.size(), c.pressed == IDOK ? 1u : 0u);
        // An event left over would mean that the dialog closed early, for example on the click at
        // (5, 5) before Escape was read.
        EXPECT_TRUE(backend.dialogInput.empty());
    }
}

// The keyboard alone: Tab and Shift+Tab move the focus between the two buttons,
// Space and Enter press the focused one, Escape is "Вернуться" wherever the focus is.
TEST_F(LauncherTest, TheKeyboardMovesTheFocusAndPressesTheFocusedButton)
{
    const auto shiftTab = [] {
        plat::Event event = key(plat::vk::Tab);
        event.shift = true;
        return event;
    };
    struct Case {
        const char* name;
        std::vector<plat::Event> input;
        int pressed;
        int focused;    // when the dialog closed
    };
    // With two buttons a step in either direction lands on the other one: Tab goes from OK to
    // Cancel, and a second Tab or a Shift+Tab goes back. When the input runs out the result is
    // IDCANCEL whatever has the focus, so the first and last cases differ in focused alone.
    const Case cases[] = {
        {"the focus starts on Continue", {}, IDCANCEL, IDOK},
        {"Space presses Continue", {key(plat::vk::Space)}, IDOK, IDOK},
        {"Tab, then Enter presses Return", {key(plat::vk::Tab), key(plat::vk::Return)}, IDCANCEL, IDCANCEL},
        {"Tab, then Space presses Return", {key(plat::vk::Tab), key(plat::vk::Space)}, IDCANCEL, IDCANCEL},
        {"Tab twice comes round to Continue", {key(plat::vk::Tab), key(plat::vk::Tab), key(plat::vk::Return)}, IDOK,
         IDOK},
        {"Shift+Tab goes round backwards", {shiftTab(), key(plat::vk::Space)}, IDCANCEL, IDCANCEL},
        {"Shift+Tab back again", {key(plat::vk::Tab), shiftTab(), key(plat::vk::Space)}, IDOK, IDOK},
        {"Escape with the focus on Continue", {key(plat::vk::Escape)}, IDCANCEL, IDOK},
        {"a marked button without a press", {key(plat::vk::Tab)}, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.openedLinks.clear();
        backend.dialogsShown.clear();
        backend.dialogInput.assign(c.input.begin(), c.input.end());
        CLauncherDlg dialog;
        EXPECT_EQ(dialog.DoModal(), c.pressed);
        ASSERT_EQ(backend.dialogsShown.size(), 1u);
        EXPECT_EQ(backend.dialogsShown.back().focused, c.focused);
        EXPECT_EQ(backend.openedLinks.size(), c.pressed == IDOK ? 1u : 0u);
    }
}

TEST_F(LauncherTest, TheWindowHasTheProgramsIcon)
{
    backend.dialogInput = {key(plat::vk::Escape)};
    CLauncherDlg dialog;
    dialog.DoModal();
    ASSERT_EQ(backend.dialogsShown.size(), 1u);
    const plat::DialogPicture& icon = backend.dialogsShown.back().icon;
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.pixels.size(), 32u * 32u);
    EXPECT_EQ(icon.pixels.front() >> 24, 0u) << "a clear corner";
    // The top byte of a pixel is its alpha. Index 20 * 32 + 16 = 656 is column 16 of row 20,
    // inside the size asserted above.
    EXPECT_EQ(icon.pixels[static_cast<std::size_t>(20 * 32 + 16)] >> 24, 0xFFu) << "an opaque sign";
}

TEST_F(LauncherTest, TheVersionOptionPrintsTheVersionAndShowsNoDialog)
{
    backend.arguments = {"--version"};
    testing::internal::CaptureStdout();
    // InitInstance returns false with and without the dialog, so the printed text and the empty
    // records show which way it went.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Launcher ") + launcherVersion + "\n");
    EXPECT_TRUE(backend.dialogsShown.empty());
    EXPECT_TRUE(backend.openedLinks.empty());
    // Among other arguments it is no option: the first argument is the link.
    backend.arguments = {"--version", "x"};
    // Enter makes the dialog try its first argument as a link, which puts the text among the
    // refused ones.
    backend.dialogInput = {key(plat::vk::Return)};
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(backend.dialogsShown.size(), 1u);
    EXPECT_EQ(backend.refusedLinks, std::vector<std::string>{"--version"});
}

// Writes eight unusable files in turn; each must lead to the built-in picture and a debug message
// naming pic.bmp. The good file they come from has 54 header bytes and 48 rows of 192 bytes, 9270
// in all.
TEST_F(LauncherTest, DamagedPictureFallsBackToTheBuiltInOne)
{
    TestBitmap bitmap;
    bitmap.width = 64;
    bitmap.height = 48;
    bitmap.pixel = [](int, int) { return 0x123456u; };
    const std::vector<std::uint8_t> good = writeTestBitmap(bitmap);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"cut in the header", {good.begin(), good.begin() + 30}},
        {"cut in the pixels", {good.begin(), good.end() - 1}},
        {"not BM", good},
        {"zero width", good},
        {"huge size", good},
        {"pixel offset past the end", good},
        {"RLE compression", good},
    };
    // The numbers follow the order of the table above, so a case added in the middle shifts them.
    cases[3].bytes[0] = 'X';
    cases[4].bytes[18] = cases[4].bytes[19] = cases[4].bytes[20] = cases[4].bytes[21] = 0;
    // Width (from byte 18) and height (from byte 22) become 0x7FFF = 32767 each, far more pixels
    // than the file holds; their upper bytes are already 0.
    cases[5].bytes[18] = cases[5].bytes[22] = 0xFF;
    cases[5].bytes[19] = cases[5].bytes[23] = 0x7F;
    // The offset of the pixels becomes 0xFFFFFF = 16777215, far past the 9270 bytes.
    cases[6].bytes[10] = cases[6].bytes[11] = cases[6].bytes[12] = 0xFF;
    cases[7].bytes[30] = 1;
    const plat::DialogPicture builtIn = defaultPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePicture(c.bytes);
        backend.dialogsShown.clear();
        backend.debugOutput.clear();
        CLauncherDlg dialog;
        dialog.DoModal();
        ASSERT_EQ(backend.dialogsShown.size(), 1u);
        const Backend::DialogRecord& shown = backend.dialogsShown.back();
        EXPECT_EQ(shown.picture.width, defaultPictureWidth);
        EXPECT_EQ(shown.picture.height, defaultPictureHeight);
        EXPECT_TRUE(shown.picture.pixels == builtIn.pixels);
        EXPECT_NE(backend.debugText().find("pic.bmp"), std::string::npos);
    }
    // A good one is shown as it is.
    writePicture(good);
    backend.dialogsShown.clear();
    CLauncherDlg dialog;
    dialog.DoModal();
    EXPECT_EQ(backend.dialogsShown.back().picture.width, 64);
    // A 24-bit file stores no alpha, so 0xFF is expected on top of the colour to make it opaque.
    EXPECT_EQ(backend.dialogsShown.back().picture.pixels.front(), 0xFF123456u);
}

TEST_F(LauncherTest, BuiltInPictureHasSixteenColoursAtMost)
{
    const plat::DialogPicture picture = defaultPicture();
    ASSERT_EQ(picture.width, 400);
    ASSERT_EQ(picture.height, 350);
    ASSERT_EQ(picture.pixels.size(), 400u * 350u);
    const std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    // The set keeps one copy of each value, so its size is the number of colours; the lower bound
    // of 4 catches a blank or nearly blank picture.
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 4u);
}

// The scheme counts in either letter case and must stand at the very start with its colon:
// http:relative passes, while http alone or a leading space or dash does not. A line feed or 0x7f
// later in the link refuses it as well.
TEST(WebLinks, OnlyHttpAndHttpsWithoutControlCharacters)
{
    struct Case {
        const char* link;
        bool web;
    };
    const Case cases[] = {
        {"http://a.example/", true},
        {"https://a.example/x?y=1&z=2", true},
        {"HTTPS://A.EXAMPLE/", true},
        {"http:relative", true},
        {"ftp://a.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-http://a.example/", false},
        {" http://a.example/", false},
        {"http", false},
        {"", false},
        {"http://a.example/\n-x", false},
        {"http://a.example/\x7f", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::isWebLink(c.link), c.web) << c.link;
    }
}

} // namespace
