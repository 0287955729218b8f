#pragma once
#include "platform/dialog_window.h"
#include "platform/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The fonts a dialog is drawn with; a missing font leaves its texts out.
struct DialogFonts {
    const Font* text = nullptr;         // button labels and static text
    const Font* caption = nullptr;      // a caption bar the dialog draws itself
    const Font* symbol = nullptr;       // the sign inside a question icon
};

FontRequest captionFontRequest();
FontRequest symbolFontRequest();

// What the dialog shows of the user's doing: the button with the focus, and the
// one held down with the pointer over it (0: none).
struct DialogState {
    int focusId = 0;
    int heldId = 0;
};

// The frame a dialog with a caption bar of its own draws around its window.
inline constexpr int dialogFrame = 3;

// The dialog's window, spec.window.width × spec.window.height opaque pixels
// 0xFFRRGGBB, rows top to bottom.
std::vector<std::uint32_t> drawDialog(const DialogSpec& spec, const DialogState& state, const DialogFonts& fonts);

// The button under a point of the window, or null (a control above it in the
// z-order hides it).
const DialogControl* buttonAt(const DialogSpec& spec, int x, int y);
// Whether a point of the window lies on the caption bar the dialog draws itself.
bool onCaptionBar(const DialogSpec& spec, int x, int y);

// The button that has the focus first: the default one, else the first button.
int firstFocus(const DialogSpec& spec);
// The button after (step 1) or before (step -1) the one with the focus, in the
// order of the controls, round; the focus itself when there is no other button.
int nextFocus(const DialogSpec& spec, int focusId, int step);

// A text in lines no wider than maxWidth: lines break at "\n" (a "\r" before it is
// dropped) and between words; a word wider than a line is broken where it must.
std::vector<std::string> wrapText(std::string_view text, const Font& font, int maxWidth);

// A message box as a dialog: the icon and the text (wrapped to fit the screen)
// above a centred row of buttons, with a caption bar of its own, centred on the
// screen. Each button's id is answerButton of its answer; the first is the default.
DialogSpec messageBoxDialog(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                            const DialogFonts& fonts, const DialogRect& screen);
int answerButton(Answer answer);
Answer buttonAnswer(int id);

} // namespace plat
