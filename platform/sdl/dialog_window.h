#pragma once
#include "platform/debug.h"
#include "platform/dialog_window.h"
#include "platform/text.h"

namespace plat::real {

// Modal dialog windows on SDL: the dialog is drawn into pixels (picture, push
// buttons with their labels in the system's dialog font) and shown in a window of
// its own. The window manager draws the caption and the frame outside the client
// area that SDL places, so the frame counts 0 here.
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
