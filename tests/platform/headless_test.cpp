/*
 * Exercises text conversion, drive-list parsing, script parsing and the headless backend with no
 * real window and no real time. The parser tests hand in text and compare the returned values or
 * the error message. The backend tests put a Backend on the stack first and then go through
 * plat::events(), plat::dialogs() and plat::clock(), which act on it. Events enter through queue
 * and schedule and leave through poll, while elapsed, boxes and sleeps record what the calls did.
 */
#include <platform/drive_list.h>
#include <platform/headless/backend.h>
#include <platform/headless/script.h>
#include <platform/keys.h>
#include <platform/text_encoding.h>

#include <gtest/gtest.h>

namespace {

using plat::Answer;
using plat::EventKind;
using plat::headless::Script;

// Each row is converted in both directions, so it has to survive a round trip. Inputs that lose
// information stand after the loop, checked one way only.
TEST(TextEncoding, StageNameAndTheHardBytes)
{
    struct Case {
        const char* name;
        const char* cp1251;
        const char* utf8;
    };
    const Case cases[] = {
        {"ascii", "Main 12", "Main 12"},
        {"stage name", "\xC3\xF0\xF3\xEC\xEA\xE8\xED\xFB \xE8 \xCA", "Грумкины и К"},
        {"yo and no", "\xA8\xB8\xB9", "Ёё№"},
        {"ends of the alphabet", "\xC0\xDF\xE0\xFF", "АЯая"},
        {"punctuation", "\x85\x96\xAB\xBB", "…–«»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(plat::utf8ToCp1251(c.utf8), c.cp1251);
    }
    EXPECT_EQ(plat::cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
    // Replacement goes by character, not by byte: two characters of three UTF-8 bytes each give
    // two question marks, not six.
    EXPECT_EQ(plat::utf8ToCp1251("日本"), "??");
    EXPECT_EQ(plat::utf8ToCp1251("a\xD0"), "a?");          // cut sequence
    // The literal is split because a hex escape swallows every hex digit after it, and b is one.
    EXPECT_EQ(plat::utf8ToCp1251("\xFF" "b"), "?b");       // not a lead byte
}

TEST(DriveList, FoldersStandForDiscs)
{
    // Entries are label=root, separated by semicolons. "broken" has no equals sign and "EMPTY=" no
    // root; both are dropped without using up a letter, so Music becomes E rather than G.
    const auto drives = plat::parseDriveList("Dureduvu Ro=/srv/disc;broken;EMPTY=;Music=/m/");
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'D');
    EXPECT_EQ(drives[0].label, "Dureduvu Ro");
    // A missing final slash is added, while /m/ below already has one and stays as it is.
    EXPECT_EQ(drives[0].root, "/srv/disc/");
    EXPECT_EQ(drives[1].letter, 'E');
    EXPECT_EQ(drives[1].root, "/m/");
    // The second argument is the first letter handed out; the label A has no influence on it.
    EXPECT_EQ(plat::parseDriveList("A=/a", 'F')[0].letter, 'F');
    EXPECT_TRUE(plat::parseDriveList("").empty());
}

// The ten timed lines give twelve events, since click and key each expand to a press and a
// release. Answers carry no time and go to a list of their own in the order of the text, whatever
// stands between them.
TEST(Script, EveryCommand)
{
    const char* text =
        "# a comment\n"
        "answer retry\n"
        "10 move 320 240\n"
        "20 click right 5 6   # trailing comment\n"
        "30 key escape\n"
        "40 keydown 0x41\n"
        "50 char 'z'\n"
        "60 char 233\n"
        "70 deactivate\n"
        "80 activate\n"
        "90 close\n"
        "95 quit\n"
        "answer no\n";
    Script script;
    std::string error;
    ASSERT_TRUE(plat::headless::parseScript(text, script, error)) << error;
    EXPECT_EQ(script.answers, (std::vector<Answer>{Answer::Retry, Answer::No}));
    // Kind and code of each event; the code is 0 where the event carries neither a key nor a
    // character.
    const std::vector<std::pair<EventKind, int>> expected = {
        {EventKind::MouseMove, 0}, {EventKind::RightDown, 0}, {EventKind::RightUp, 0},
        {EventKind::KeyDown, plat::vk::Escape}, {EventKind::KeyUp, plat::vk::Escape}, {EventKind::KeyDown, 0x41},
        {EventKind::Char, 'z'}, {EventKind::Char, 233}, {EventKind::Activation, 0}, {EventKind::Activation, 0},
        {EventKind::Destroyed, 0}, {EventKind::Quit, 0},
    };
    ASSERT_EQ(script.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script.events[i].event.kind, expected[i].first) << "event " << i;
        EXPECT_EQ(script.events[i].event.code, expected[i].second) << "event " << i;
    }
    EXPECT_EQ(script.events[0].at, 10u);
    EXPECT_EQ(script.events[0].event.x, 320);
    EXPECT_EQ(script.events[1].event.y, 6);
    // Kind and code are equal for deactivate and activate, so the active flag alone tells them
    // apart.
    EXPECT_FALSE(script.events[8].event.active);
    EXPECT_TRUE(script.events[9].event.active);
}

TEST(Script, BadLinesAreNamed)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"answer maybe\n", "script line 1: expected: answer ok|retry|cancel|yes|no"},
        {"\n10 jump\n", "script line 2: unknown command"},
        {"x move 1 2\n", "script line 1: expected a time in milliseconds or 'answer'"},
        {"10 move 1\n", "script line 1: expected: move X Y"},
        {"10 press middle 1 2\n", "script line 1: button must be left or right"},
        {"10 key nosuchkey\n", "script line 1: expected: keydown|keyup|key CODE (a number, a letter or digit, or a key name)"},
        {"10 char 0\n", "script line 1: character code must be 1..255"},
        {"-5 quit\n", "script line 1: expected a time in milliseconds or 'answer'"},
        {"99999999999 quit\n", "script line 1: expected a time in milliseconds or 'answer'"},
        {"10\n", "script line 1: missing command"},
    };
    for (const auto& c : cases) {
        Script script;
        std::string error;
        EXPECT_FALSE(plat::headless::parseScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

plat::Event make(EventKind kind, int code = 0)
{
    plat::Event event;
    event.kind = kind;
    event.code = code;
    return event;
}

TEST(HeadlessEvents, DueOrderDiscardAndWait)
{
    plat::headless::Backend backend;
    plat::Events& events = plat::events();
    // Scheduled in reverse, 100 before 50, so that delivery by time differs from delivery by
    // insertion.
    backend.schedule(100, make(EventKind::KeyDown, 'B'));
    backend.schedule(50, make(EventKind::KeyDown, 'A'));
    backend.queue(make(EventKind::Char, 'x'));
    backend.queue(make(EventKind::Activation));

    plat::Event event;
    events.discardInput();                    // drops the due character only
    // The activation was queued behind the character, so getting it first shows that the character
    // is gone and that window events do not count as input.
    ASSERT_TRUE(events.poll(event));
    EXPECT_EQ(event.kind, EventKind::Activation);
    EXPECT_FALSE(events.poll(event));         // nothing due yet

    events.wait();                            // to the earliest scheduled
    // Waiting moves the virtual clock straight to 50, the earlier of the two times.
    EXPECT_EQ(backend.elapsed, 50u);
    ASSERT_TRUE(events.poll(event));
    EXPECT_EQ(event.code, 'A');
    EXPECT_TRUE(events.keyHeld('A'));
    events.wait();
    ASSERT_TRUE(events.poll(event));
    EXPECT_EQ(event.code, 'B');

    // With nothing queued or scheduled, wait supplies a Quit, so a program loop ends instead of
    // hanging.
    events.wait();                            // nothing left: the run ends
    ASSERT_TRUE(events.poll(event));
    EXPECT_EQ(event.kind, EventKind::Quit);
}

TEST(HeadlessEvents, PointerEventsCarryClampedPositionsAndHeldState)
{
    plat::headless::Backend backend;
    backend.windowWidth = 640;
    backend.windowHeight = 480;
    plat::Event down = make(EventKind::LeftDown);
    // Outside a 640 × 480 window on both axes: 700 is clamped to 639 and -3 to 0.
    down.x = 700;
    down.y = -3;
    backend.queue(make(EventKind::KeyDown, plat::vk::Control));
    backend.queue(down);
    backend.queue(make(EventKind::MouseMove));
    backend.queue(make(EventKind::LeftUp));

    plat::Event event;
    // The first poll takes the Control key, which must precede the button for ctrl to be set; the
    // second takes the press checked below.
    plat::events().poll(event);
    plat::events().poll(event);
    EXPECT_EQ(event.x, 639);
    EXPECT_EQ(event.y, 0);
    EXPECT_TRUE(event.ctrl);
    EXPECT_FALSE(event.shift);
    EXPECT_TRUE(event.leftHeld);
    // make sets no held state on the move, so leftHeld has to come from the press polled before
    // it.
    plat::events().poll(event);
    EXPECT_TRUE(event.leftHeld);
    plat::events().poll(event);
    EXPECT_FALSE(event.leftHeld);
}

TEST(HeadlessBoxes, AnswersInOrderAndSafeAnswersOtherwise)
{
    plat::headless::Backend backend;
    // One answer is used up per box, even one that does not fit: the second box consumes Yes, so
    // the third still gets Ok.
    backend.answers = {Answer::Retry, Answer::Yes, Answer::Ok};
    plat::Dialogs& dialogs = plat::dialogs();
    EXPECT_EQ(dialogs.messageBox("t", "c", plat::Buttons::RetryCancel, plat::BoxIcon::Error, false), Answer::Retry);
    // A scripted Yes does not fit a Retry/Cancel box: the safe answer instead.
    EXPECT_EQ(dialogs.messageBox("t", "c", plat::Buttons::RetryCancel, plat::BoxIcon::Error, false), Answer::Cancel);
    EXPECT_EQ(dialogs.messageBox("t", "c", plat::Buttons::Ok, plat::BoxIcon::Error, true), Answer::Ok);
    // The list is empty by now, and a Yes/No box then gives No.
    EXPECT_EQ(dialogs.messageBox("t", "c", plat::Buttons::YesNo, plat::BoxIcon::Question, false), Answer::No);
    ASSERT_EQ(backend.boxes.size(), 4u);
    EXPECT_TRUE(backend.boxes[2].ownedByStageWindow);
}

TEST(HeadlessClock, FramesAndSleepsMoveIt)
{
    plat::headless::Backend backend;
    backend.clockBase = 1000;
    EXPECT_EQ(plat::clock().milliseconds(), 1000u);
    plat::clock().beginFrame();
    plat::clock().sleep(1);
    // 1000 + 17: the sleep accounts for 1 ms, which leaves 16 for beginFrame.
    EXPECT_EQ(plat::clock().milliseconds(), 1017u);
    EXPECT_EQ(backend.sleeps, (std::vector<plat::Millis>{1}));
}

} // namespace
