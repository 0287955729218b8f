#include "platform/real/posix.h"

#include "platform/text_encoding.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unistd.h>

namespace plat::real {

bool StderrDebug::wanted()
{
    const char* value = std::getenv("ZIB_DEBUG");
    return value != nullptr && value[0] != 0 && std::string_view(value) != "0";
}

// The engine's texts are code page 1251; the terminal reads UTF-8.
void StderrDebug::output(std::string_view cp1251)
{
    if (!toTerminal_) {
        return;
    }
    const std::string utf8 = cp1251ToUtf8(cp1251);
    std::string_view text = utf8;
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string StderrDebug::errorText(std::uint32_t code)
{
    if (code == 0) {
        return {};
    }
    // The C locale keeps the texts English whatever the user's language. A system
    // text ends with a line break, so that a message that follows starts afresh.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (cLocale == locale_t{}) {
        return std::string(std::strerror(static_cast<int>(code))) + "\r\n";
    }
    return std::string(strerror_l(static_cast<int>(code), cLocale)) + "\r\n";
}

} // namespace plat::real
