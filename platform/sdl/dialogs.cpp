/*
 * Shows a message box as a modal window on SDL, bracketed by beginBox and endBox so the focus
 * changes it causes stay from the program.
 */
#include "platform/sdl/dialogs.h"

#include "platform/common/dialog_drawing.h"
#include "platform/sdl/dialog_window.h"
#include "platform/sdl/window.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <memory>
#include <string>

namespace plat::real {

Answer SdlDialogs::messageBox(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                              bool ownedByStageWindow)
{
    SDL_Window* parent = ownedByStageWindow ? window_.handle() : nullptr;
    // A box cannot show over a full-screen window.
    if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(parent, 0);
    }
    window_.beginBox();
    // This stands when no dialog can be shown; only runModal replaces it.
    Answer answer = safeAnswer(buttons);
    const std::shared_ptr<Font> font = text_.createFont(dialogFontRequest());
    // Lives to the end of the function, so video stays up for screen(), runModal() and the event
    // pumping in endBox().
    const DialogVideo video;
    if (font == nullptr || !video.ok()) {
        std::fprintf(stderr, "%s\n%s\n", cp1251ToUtf8(caption).c_str(), cp1251ToUtf8(text).c_str());
        std::fflush(stderr);
    } else {
        const std::shared_ptr<Font> captionFont = text_.createFont(captionFontRequest());
        // Borrowed pointers: font and captionFont own the fonts until the dialog is over.
        const DialogFonts fonts{font.get(), captionFont.get(), nullptr};
        const DialogSpec spec = messageBoxDialog(text, caption, buttons, icon, fonts, windows_.screen());
        answer = buttonAnswer(windows_.runModal(spec));
    }
    window_.endBox();
    return answer;
}

} // namespace plat::real
