#pragma once
#include "platform/dialogs.h"
#include "platform/text.h"

namespace plat::real {

class SdlWindow;
class SdlDialogWindows;

// Message boxes drawn by the platform (platform/common's dialog drawing) in a
// dialog window of their own, over the stage window when they belong to it: the
// texts in the dialog font, so that code page 1251 shows right whatever fonts the
// X server holds. Without a display the box goes to standard error and gets the
// safe answer.
class SdlDialogs final : public Dialogs {
public:
    SdlDialogs(SdlWindow& window, SdlDialogWindows& windows, TextService& text)
        : window_(window)
        , windows_(windows)
        , text_(text)
    {
    }
    Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                      bool ownedByStageWindow) override;

private:
    SdlWindow& window_;
    SdlDialogWindows& windows_;
    TextService& text_;
};

} // namespace plat::real
