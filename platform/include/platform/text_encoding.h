#pragma once
#include <string>
#include <string_view>

namespace plat {

// Code page 1251 to UTF-8. Every byte has a meaning; the one unassigned byte (0x98)
// becomes U+FFFD.
std::string cp1251ToUtf8(std::string_view text);

// The Unicode code point of a code page 1251 byte (U+FFFD for 0x98).
char32_t cp1251CodePoint(unsigned char byte);

// UTF-8 to code page 1251; characters without a code page 1251 byte become '?'.
// Malformed sequences become '?' too.
std::string utf8ToCp1251(std::string_view text);

} // namespace plat
