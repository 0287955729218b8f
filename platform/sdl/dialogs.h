#pragma once
#include "platform/dialogs.h"

namespace plat::real {

class SdlWindow;

// Message boxes through SDL, over the stage window when they belong to it. Without a
// display the box goes to standard error and gets the safe answer.
class SdlDialogs final : public Dialogs {
public:
    explicit SdlDialogs(SdlWindow& window)
        : window_(window)
    {
    }
    Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                      bool ownedByStageWindow) override;

private:
    SdlWindow& window_;
};

} // namespace plat::real
