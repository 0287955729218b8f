/*
 * Accepts a link only if it begins with "http:" or "https:" in any letter case and holds no
 * control characters.
 */
#include "platform/dialog_window.h"

namespace plat {
namespace {

// The prefix must be lower case, since only the text is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isWebLink(std::string_view link)
{
    if (!startsWithNoCase(link, "http:") && !startsWithNoCase(link, "https:")) {
        return false;
    }
    for (const char c : link) {
        // Where char is signed, UTF-8 bytes would otherwise be negative and fail the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace plat
