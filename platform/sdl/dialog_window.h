#pragma once
#include "platform/debug.h"
#include "platform/dialog_window.h"
#include "platform/text.h"

namespace plat::real {

// Modal dialog windows on SDL: the dialog is drawn into pixels (platform/common's
// dialog drawing, its texts in the dialog font) and shown in a window of its own,
// which takes the keyboard itself (there may be no window manager to give it).
// The window manager draws the caption and the frame outside the client area that
// SDL places, so the frame counts 0 here; a dialog with a caption bar of its own
// gets a window without a frame.
class SdlDialogWindows final : public DialogWindows {
public:
    SdlDialogWindows(TextService& text, Debug& debug)
        : text_(text)
        , debug_(debug)
    {
    }
    // Whether a dialog can be shown: there is a display.
    bool available();
    DialogRect screen() override;
    void frameSize(int& width, int& height) override;
    int runModal(const DialogSpec& spec) override;

private:
    TextService& text_;
    Debug& debug_;
};

} // namespace plat::real
