#pragma once
#include "platform/dialogs.h"
#include "platform/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A picture for a dialog: 32-bit pixels 0xAARRGGBB (the top byte unused), rows top to bottom.
struct DialogPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Text is static text: its lines ("\n" apart) from the top left of its rectangle.
enum class ControlKind { Picture, Button, Text, Icon };

struct DialogControl {
    int id = 0;             // not 0
    ControlKind kind = ControlKind::Button;
    std::string text;       // code page 1251; a picture or an icon control has none
    DialogRect rect;        // client coordinates (the whole window's when the dialog draws its caption bar)
    BoxIcon icon = BoxIcon::None;   // what an icon control shows
};

// A captioned dialog window with no system menu: its place on the screen (frame
// included), its controls from the top of the z-order down, and the buttons that
// Enter and Escape press. The buttons take the focus in their order (Tab), the
// default one first; Enter and the space bar press the one that has it.
struct DialogSpec {
    std::string caption;    // code page 1251
    DialogRect window;
    std::vector<DialogControl> controls;
    const DialogPicture* picture = nullptr;     // what the picture controls show
    int defaultId = 0;      // the button that has the focus first
    int cancelId = 0;       // Escape, and closing the window
    // The height of a caption bar that the dialog draws itself at its top, inside
    // a frame of its own (the window gets none from the window manager); 0: the
    // window manager's caption and frame, outside the window.
    int captionBar = 0;
    // The window's icon (the window manager shows it, minimised too); here the top
    // byte of a pixel is its opacity. None when null.
    const DialogPicture* icon = nullptr;
};

// The keyboard of a dialog: the focus starts on the default button; Tab moves it
// to the next button in control order and Shift+Tab to the one before, both
// round; Space and Enter press the focused button, Escape the cancel button.
class DialogFocus {
public:
    explicit DialogFocus(const DialogSpec& spec);
    // The button that has the focus (it is drawn marked), 0 when there is none.
    int focusedId() const;
    // A key pressed (a virtual-key code, Shift held or not): the id of the button
    // it presses, 0 for none.
    int keyDown(int code, bool shift);

private:
    std::vector<int> buttons_;      // in control order
    std::size_t focus_ = 0;
    int cancelId_ = 0;
};

// The dialog font: what the dialog's texts are measured and drawn in.
FontRequest dialogFontRequest();

// Modal dialog windows.
class DialogWindows {
public:
    virtual ~DialogWindows() = default;
    // The size of the screen in pixels (x and y are 0).
    virtual DialogRect screen() = 0;
    // What the frame of a captioned window adds to its client area.
    virtual void frameSize(int& width, int& height) = 0;
    // Shows the dialog until one of its buttons is pressed and returns that button's
    // id. A dialog that cannot be shown returns cancelId.
    virtual int runModal(const DialogSpec& spec) = 0;
};

// Opens web links in the user's browser.
class Links {
public:
    virtual ~Links() = default;
    // Opens a link that isWebLink accepts, its bytes handed on as they are (the
    // program's argument, UTF-8 here); false when it is refused or the browser
    // cannot be started.
    virtual bool openLink(std::string_view link) = 0;
};

// Whether a link may be handed to the browser: it starts with "http:" or "https:"
// (any case) and holds no control characters.
bool isWebLink(std::string_view link);

} // namespace plat
