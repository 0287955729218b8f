/*
 * Maps a button set to its refusing answer: Cancel, No, or else Ok.
 */
#include "platform/dialogs.h"

namespace plat {

Answer safeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

} // namespace plat
