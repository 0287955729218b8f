/*
 * Walks the focus through a dialog's buttons in control order and turns a key press into a button
 * id, 0 meaning no button is pressed.
 */
#include "platform/dialog_window.h"
#include "platform/keys.h"

namespace plat {

DialogFocus::DialogFocus(const DialogSpec& spec) : cancelId_(spec.cancelId)
{
    for (const DialogControl& control : spec.controls) {
        if (control.kind == ControlKind::Button) {
            if (control.id == spec.defaultId) {
                focus_ = buttons_.size();
            }
            buttons_.push_back(control.id);
        }
    }
}

int DialogFocus::focusedId() const { return buttons_.empty() ? 0 : buttons_[focus_]; }

int DialogFocus::keyDown(int code, bool shift)
{
    switch (code) {
    case vk::Tab:
        if (!buttons_.empty()) {
            // Adding the size before taking 1 keeps the unsigned index from wrapping: with 3
            // buttons, back from 0 gives (0 + 3 - 1) % 3 = 2.
            focus_ = shift ? (focus_ + buttons_.size() - 1) % buttons_.size() : (focus_ + 1) % buttons_.size();
        }
        return 0;
    case vk::Space:
    case vk::Return: return focusedId();
    case vk::Escape: return cancelId_;
    default: return 0;
    }
}

} // namespace plat
