/*
 * Checks how message box text is wrapped and how the box built from it is placed, answered and
 * walked through by focus. The fixture makes one font of fixed metrics, so expected line breaks
 * can be worked out by hand. wrapText is tested by itself; the other tests hand messageBoxDialog a
 * text, a button set and a screen, then examine the returned DialogSpec: its rectangles, its
 * button ids and the focus order taken from them.
 */
#include "platform/common/dialog_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

// Box fonts of line height 12: every byte advances 6 pixels.
class DialogLayoutTest : public testing::Test {
protected:
    // The order of these members matters: font_ is made by service_, and fonts_ is given raw
    // pointers to the font that font_ owns.
    std::unique_ptr<TextService> service_ = makeBoxFonts();
    std::shared_ptr<Font> font_ = service_->createFont(FontRequest{"", 12, 0, false, false});
    DialogFonts fonts_{font_.get(), font_.get(), nullptr};
};

TEST_F(DialogLayoutTest, WrapsAtBlanksAndBreaksAWordWiderThanALine)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // At 6 pixels a byte, width 30 holds five characters: "ab cd" fits exactly, while "ab cd ef"
    // needs 48 and breaks. Width 24 holds four, so ten letters become 4, 4 and 2. An empty text
    // still gives one empty line.
    const Case cases[] = {
        {"fits", "ab cd", 30, {"ab cd"}},
        {"breaks between words", "ab cd ef", 30, {"ab cd", "ef"}},
        {"line breaks kept, CR dropped", "ab\r\ncd\n\nef", 60, {"ab", "cd", "", "ef"}},
        {"long word broken", "abcdefghij", 24, {"abcd", "efgh", "ij"}},
        {"long word after a short one", "ab abcdefgh", 24, {"ab", "abcd", "efgh"}},
        {"blanks between words collapse", "ab   cd", 60, {"ab cd"}},
        {"Cyrillic bytes are characters", "\xC4\xE0 \xCD\xE5\xF2", 18, {"\xC4\xE0", "\xCD\xE5\xF2"}},
        {"empty", "", 30, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapText(c.text, *font_, c.width), c.lines) << c.name;
    }
}

TEST_F(DialogLayoutTest, BoxStaysOnTheScreenWhateverItsText)
{
    // In one line this text would need 2000 * 6 = 12000 pixels, and the 200 lines below 200 * 12 =
    // 2400 in height, far beyond the largest screen tried.
    const std::string longText(2000, 'x');
    std::string manyLines;
    for (int i = 0; i < 200; ++i) {
        manyLines += "line\n";
    }
    for (const DialogRect& screen : {DialogRect{0, 0, 640, 480}, DialogRect{0, 0, 320, 200}, DialogRect{0, 0, 1024, 768}}) {
        for (const std::string& text : {longText, manyLines, std::string("short")}) {
            const DialogSpec spec = messageBoxDialog(text, "caption", Buttons::RetryCancel, BoxIcon::Error, fonts_,
                                                     screen);
            SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) + ", "
                         + std::to_string(text.size()) + " bytes");
            // The screens here start at 0, 0, so their width and height are also the right and
            // bottom limits.
            EXPECT_GE(spec.window.x, 0);
            EXPECT_GE(spec.window.y, 0);
            EXPECT_LE(spec.window.x + spec.window.width, screen.width);
            EXPECT_LE(spec.window.y + spec.window.height, screen.height);
            for (const DialogControl& control : spec.controls) {
                EXPECT_GE(control.rect.x, dialogFrame);
                EXPECT_LE(control.rect.x + control.rect.width, spec.window.width - dialogFrame);
                EXPECT_LE(control.rect.y + control.rect.height, spec.window.height - dialogFrame);
            }
        }
    }
}

TEST_F(DialogLayoutTest, ButtonsAnswerTheirLabelsTheFirstIsTheDefault)
{
    struct Case {
        Buttons buttons;
        std::vector<Answer> answers;
        Answer cancel;
    };
    const Case cases[] = {
        {Buttons::Ok, {Answer::Ok}, Answer::Ok},
        {Buttons::RetryCancel, {Answer::Retry, Answer::Cancel}, Answer::Cancel},
        {Buttons::YesNo, {Answer::Yes, Answer::No}, Answer::No},
    };
    for (const Case& c : cases) {
        const DialogSpec spec = messageBoxDialog("text", "caption", c.buttons, BoxIcon::None, fonts_,
                                                 DialogRect{0, 0, 640, 480});
        std::vector<Answer> answers;
        // Buttons are collected in the order of spec.controls, so the comparison below checks
        // their order as well as their answers.
        for (const DialogControl& control : spec.controls) {
            if (control.kind == ControlKind::Button) {
                answers.push_back(buttonAnswer(control.id));
            }
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(buttonAnswer(spec.defaultId), c.answers.front());
        EXPECT_EQ(buttonAnswer(spec.cancelId), c.cancel);
        EXPECT_EQ(firstFocus(spec), spec.defaultId);
    }
}

TEST_F(DialogLayoutTest, TabGoesRoundTheButtons)
{
    const DialogSpec spec = messageBoxDialog("text", "caption", Buttons::YesNo, BoxIcon::Question, fonts_,
                                             DialogRect{0, 0, 640, 480});
    const int yes = answerButton(Answer::Yes);
    const int no = answerButton(Answer::No);
    EXPECT_EQ(nextFocus(spec, yes, 1), no);
    // Stepping past the last button comes back to the first, and -1 from the first lands on the
    // last; a lone button keeps the focus.
    EXPECT_EQ(nextFocus(spec, no, 1), yes);
    EXPECT_EQ(nextFocus(spec, yes, -1), no);
    const DialogSpec single = messageBoxDialog("text", "caption", Buttons::Ok, BoxIcon::None, fonts_,
                                               DialogRect{0, 0, 640, 480});
    EXPECT_EQ(nextFocus(single, answerButton(Answer::Ok), 1), answerButton(Answer::Ok));
}

} // namespace
} // namespace plat
