#pragma once
#include <string_view>

namespace plat {

enum class Buttons { Ok, RetryCancel, YesNo };
enum class Answer { Ok, Retry, Cancel, Yes, No };
enum class BoxIcon { None, Error, Warning, Information, Question };

// Modal message boxes. Texts are code page 1251. A box that cannot be shown
// returns the safe answer: Ok, Cancel or No.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                              BoxIcon icon, bool ownedByStageWindow) = 0;
};

// The answer a box gets when nobody can answer it.
Answer safeAnswer(Buttons buttons);

} // namespace plat
