#include "platform/sdl/dialogs.h"

#include "platform/sdl/window.h"
#include "platform/text_encoding.h"

#include <array>
#include <cstdio>
#include <string>

namespace plat::real {
namespace {

constexpr Uint32 returnKey = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
constexpr Uint32 escapeKey = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

struct ButtonSet {
    int count;
    std::array<SDL_MessageBoxButtonData, 2> buttons;
};

// Each button's id is its answer. The first button is the default.
ButtonSet buttonsFor(Buttons buttons)
{
    const auto button = [](Uint32 keys, Answer answer, const char* label) {
        return SDL_MessageBoxButtonData{keys, static_cast<int>(answer), label};
    };
    switch (buttons) {
    case Buttons::RetryCancel:
        return {2, {button(returnKey, Answer::Retry, "Повтор"), button(escapeKey, Answer::Cancel, "Отмена")}};
    case Buttons::YesNo:
        return {2, {button(returnKey, Answer::Yes, "Да"), button(escapeKey, Answer::No, "Нет")}};
    case Buttons::Ok: break;
    }
    return {1, {button(returnKey | escapeKey, Answer::Ok, "OK"), SDL_MessageBoxButtonData{}}};
}

Uint32 iconFlag(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case BoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case BoxIcon::Information:
    case BoxIcon::Question: return SDL_MESSAGEBOX_INFORMATION;
    case BoxIcon::None: break;
    }
    return 0;
}

} // namespace

Answer SdlDialogs::messageBox(std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon,
                              bool ownedByStageWindow)
{
    const std::string message = cp1251ToUtf8(text);
    const std::string title = cp1251ToUtf8(caption);
    SDL_Window* parent = ownedByStageWindow ? window_.handle() : nullptr;
    // A box cannot show over a full-screen window.
    if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(parent, 0);
    }
    const ButtonSet set = buttonsFor(buttons);
    const SDL_MessageBoxData box{iconFlag(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, parent, title.c_str(),
                                 message.c_str(), set.count, set.buttons.data(), nullptr};
    int pressed = -1;
    window_.beginBox();
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    window_.endBox();
    if (shown != 0) {
        std::fprintf(stderr, "%s\n%s\n", title.c_str(), message.c_str());
        std::fflush(stderr);
        return safeAnswer(buttons);
    }
    // Closing the box without a button gives the safe answer, as Escape would.
    if (pressed < 0) {
        return safeAnswer(buttons);
    }
    return static_cast<Answer>(pressed);
}

} // namespace plat::real
