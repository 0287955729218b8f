/*
 * Converts text between the one-byte code page 1251 and UTF-8. Both directions go through a code
 * point: decodeByte and appendUtf8 turn bytes into UTF-8, while utf8ToCp1251 gathers a code point
 * that encodeCodePoint maps back to a byte. The table upperHalf serves both ways, so a changed
 * entry alters both. What has no byte in the code page becomes '?' instead of an error.
 */
#include "platform/text_encoding.h"

#include <array>
#include <cstdint>

namespace plat {
namespace {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char32_t, 64> upperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char32_t decodeByte(unsigned char byte)
{
    if (byte < 0x80) {
        return byte;
    }
    if (byte >= 0xC0) {
        // Byte 0xC6 gives 0x0410 + 6 = U+0416.
        return 0x0410 + (byte - 0xC0);
    }
    return upperHalf[byte - 0x80];
}

// Three bytes are the longest form needed here, because decodeByte yields nothing above U+FFFD.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char encodeCodePoint(char32_t c)
{
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (c >= 0x0410 && c <= 0x044F) {
        return static_cast<char>(0xC0 + (c - 0x0410));
    }
    for (std::size_t i = 0; i < upperHalf.size(); ++i) {
        // U+FFFD fills the table slot of byte 0x98, which has no character. Without the second
        // test a U+FFFD in the text would come out as 0x98 instead of '?'.
        if (upperHalf[i] == c && c != 0xFFFD) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

char32_t cp1251CodePoint(unsigned char byte) { return decodeByte(byte); }

std::string cp1251ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char byte : text) {
        appendUtf8(out, decodeByte(static_cast<unsigned char>(byte)));
    }
    return out;
}

std::string utf8ToCp1251(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // The whole sequence must lie inside the text, which is settled before the loop reads the
        // following bytes. D0 96 gives 0x10 from the lead, then (0x10 << 6) | 0x16 = U+0416,
        // written as 0xC6.
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                c = (c << 6) | (next & 0x3F);
            }
        }
        // Only the lead byte is skipped, so the bytes after it are looked at again: D0 41 gives
        // '?' and then 'A'.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += encodeCodePoint(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace plat
