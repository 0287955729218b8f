#pragma once
#include "platform/debug.h"
#include "platform/dialog_window.h"
#include "platform/text.h"

namespace plat::real {

// SDL's video for the life of the object (SDL counts its users, so an outer one
// keeps one connection to the display for the calls inside it). Not ok without a
// display that shows windows (SDL's offscreen and dummy drivers show nothing, and
// a dialog nobody sees is never answered).
class DialogVideo {
public:
    DialogVideo();
    ~DialogVideo();
    DialogVideo(const DialogVideo&) = delete;
    DialogVideo& operator=(const DialogVideo&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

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
    DialogRect screen() override;
    void frameSize(int& width, int& height) override;
    int runModal(const DialogSpec& spec) override;

private:
    TextService& text_;
    Debug& debug_;
};

} // namespace plat::real
