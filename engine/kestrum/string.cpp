/*
 * Holds byte text either in a small array inside the object or in a heap buffer, and edits,
 * searches and parses it there. Either the pointer is null with length and capacity 0, or the
 * capacity exceeds the length and a zero byte follows the last character. Setting the whole text
 * goes through setBytes and growing in place through resize; both replace the buffer only when it
 * is too small, while clear gives it up. Source text may lie in the string being changed, so such
 * bytes are copied before their buffer is freed.
 */
#include "engine/kestrum/string.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

namespace Kestrum {

String String::fieldResult;

namespace {

constexpr int formatBufferSize = 32000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters toInt passes over before the number.
bool isNumberPrefix(char c)
{
    return isBlank(c) || c == '#' || c == '$' || c == '%' || c == '(' || c == '*' || c == '0'
        || c == '@';
}

// ASCII letters only, so code page 1251 letters and the locale play no part.
int upper(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

// A heap buffer of len + 1 bytes, zero-filled when zero.
// formatArgs for a result of more than the small buffer; apart, so that the
// large buffer is not taken on the stack for every short result.
[[gnu::noinline]] void formatLong(String& out, const char* text, std::va_list args)
{
    char buffer[formatBufferSize];
    int n = std::vsnprintf(buffer, sizeof buffer, text, args);
    if (n <= 0) {
        out.clear();
        return;
    }
    // vsnprintf returns the length the full text would need, not what it wrote, so 32000 or more
    // is cut to the 31999 characters that fit beside the zero byte.
    if (n >= formatBufferSize) {
        n = formatBufferSize - 1;
    }
    out.assign(buffer, n);
}

char* newBuffer(int len, bool zero = true)
{
    // The capacity is len + 1 and is kept in an int, so INT_MAX itself is refused.
    if (len >= INT_MAX) {
        throw std::bad_alloc();
    }
    const std::size_t size = static_cast<std::size_t>(len) + 1;
    return zero ? new char[size]() : new char[size];
}

} // namespace

String::String(const char* text)
{
    if (text != nullptr) {
        setBytes(text, static_cast<int>(std::strlen(text)));
    }
}

String::String(int count, const char* text)
{
    if (count < 1) {
        return;
    }
    // Zero-filled because the length is count whatever text holds: String(5, "ab") has length 5,
    // namely a, b and three zero bytes.
    takeBuffer(count, true);
    length_ = count;
    if (text != nullptr) {
        std::memcpy(chars_, text, ::strnlen(text, static_cast<std::size_t>(count)));
    }
}

String::String(const String& other) { setBytes(other.chars_, other.length_); }

String::String(String&& other) noexcept { swap(other); }

String& String::operator=(const String& other)
{
    copyFrom(other);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        clear();
        swap(other);
    }
    return *this;
}

String::~String() { freeBuffer(); }

char String::at(int pos) const { return pos >= 0 && pos < length_ ? chars_[pos] : '\0'; }

char String::setAt(int pos, char c)
{
    if (pos < 0) {
        return '\0';
    }
    if (pos >= length_) {
        if (pos == INT_MAX) {
            throw std::bad_alloc();
        }
        const int old = length_;
        // With "abc", setAt(5, 'x') grows to 6 characters, turns positions 3 to 5 into spaces and
        // then puts the x at 5. This comes before the 0xFF test, so a read past the end grows the
        // string too and returns a space.
        resize(pos + 1, true, false);
        std::memset(chars_ + old, ' ', static_cast<std::size_t>(pos + 1 - old));
    }
    if (static_cast<unsigned char>(c) != 0xFF) {
        chars_[pos] = c;
    }
    return chars_[pos];
}

void String::clear()
{
    freeBuffer();
    chars_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

int String::resize(int len, bool keep, bool zero)
{
    if (len < 1) {
        return length_;
    }
    // The buffer needs len + 1 bytes, so a capacity equal to len is too small. Heap buffers have
    // at least 17 bytes, hence a len below 16 never meets one in this branch.
    if (capacity_ <= len) {
        if (len < inlineSize) {
            // The buffer was inline or none: the characters kept are in place.
            const int kept = keep ? length_ : 0;
            std::memset(inline_ + kept, 0, static_cast<std::size_t>(len + 1 - kept));
            chars_ = inline_;
        } else {
            char* buffer = newBuffer(len);
            if (keep && length_ > 0) {
                std::memcpy(buffer, chars_, static_cast<std::size_t>(length_));
            }
            freeBuffer();
            chars_ = buffer;
        }
        capacity_ = len + 1;
    }
    // With keep, bytes between the old length and len in a reused buffer are not cleared; setAt
    // and append write them right after the call.
    if (zero) {
        const int from = keep ? len : 0;
        std::memset(chars_ + from, 0, static_cast<std::size_t>(capacity_ - from));
    }
    length_ = len;
    chars_[len] = '\0';
    return length_;
}

void String::assign(const char* text, int count, int start)
{
    if (text == nullptr || start < 0 || count < 0) {
        clear();
        return;
    }
    const std::size_t size = std::strlen(text);
    if (static_cast<std::size_t>(start) >= size) {
        clear();
        return;
    }
    const std::size_t rest = size - static_cast<std::size_t>(start);
    const std::size_t n = count == 0 || static_cast<std::size_t>(count) > rest
        ? rest
        : static_cast<std::size_t>(count);
    if (n >= INT_MAX) {
        throw std::bad_alloc();
    }
    setBytes(text + start, static_cast<int>(n));
}

void String::append(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return;
    }
    const std::size_t n = std::strlen(text);
    if (n >= static_cast<std::size_t>(INT_MAX - length_)) {
        throw std::bad_alloc();
    }
    const int len = length_ + static_cast<int>(n);
    if (holds(text) && capacity_ <= len) {
        // Growing frees the buffer text lies in, so build the result apart.
        String joined;
        joined.resize(len, false, false);
        std::memcpy(joined.chars_, chars_, static_cast<std::size_t>(length_));
        std::memcpy(joined.chars_ + length_, text, n);
        swap(joined);
        return;
    }
    // From here text lies either outside the buffer or inside one that stays in place, so the
    // pointer remains good after resize.
    const int old = length_;
    resize(len, true, false);
    std::memmove(chars_ + old, text, n);
}

void String::truncate(int n)
{
    // Dropping more characters than there are changes nothing. For "abcdef", 2 leaves "abcd" and
    // -2 leaves "cdef"; the buffer keeps its size.
    if (n > 0 && length_ >= n) {
        length_ -= n;
        chars_[length_] = '\0';
    } else if (n < 0 && n >= -length_) {
        const int drop = -n;
        std::memmove(chars_, chars_ + drop, static_cast<std::size_t>(length_ - drop));
        length_ -= drop;
        chars_[length_] = '\0';
    }
}

void String::replaceChar(char from, char to)
{
    for (int i = 0; i < length_; ++i) {
        if (chars_[i] == from) {
            chars_[i] = to;
        }
    }
}

void String::format(const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    formatArgs(text, args);
    va_end(args);
}

void String::formatArgs(const char* text, std::va_list args)
{
    if (text == nullptr) {
        clear();
        return;
    }
    // Most results are short: a small buffer first, the large one only for more.
    char small[256];
    std::va_list again;
    // vsnprintf uses up args, so the second pass in formatLong needs a copy taken beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, text, args);
    if (n <= 0) {
        clear();
    } else if (n < static_cast<int>(sizeof small)) {
        // The result was built apart, so the arguments may point into this string. assign measures
        // with strlen, so a zero byte written by %c ends the text.
        assign(small, n);
    } else {
        formatLong(*this, text, again);
    }
    va_end(again);
}

int String::compare(const char* text, int n) const
{
    if (text == nullptr) {
        text = emptyString;
    }
    return n > 0 ? std::strncmp(chars(), text, static_cast<std::size_t>(n))
                 : std::strcmp(chars(), text);
}

int String::compare(const String& other, int n) const { return compare(other.chars(), n); }

int String::compareNoCase(const char* text, int n) const
{
    if (n <= 0) {
        return Kestrum::compareNoCase(chars(), text);
    }
    if (text == nullptr) {
        text = emptyString;
    }
    const char* own = chars();
    for (int i = 0; i < n; ++i) {
        const int a = upper(own[i]);
        const int b = upper(text[i]);
        if (a != b) {
            return a - b;
        }
        // Both strings ended together; going on would read past their zero bytes.
        if (a == 0) {
            break;
        }
    }
    return 0;
}

int String::find(const char* text, int start) const
{
    if (text == nullptr || *text == '\0' || start < 0 || start >= length_) {
        return 0;
    }
    const std::string_view needle(text);
    const std::size_t at = std::string_view(chars_, static_cast<std::size_t>(length_))
                               .find(needle, static_cast<std::size_t>(start));
    // Searching "abcd" for "cd" matches at 2 and gives 2 + 2 = 4. The needle is not empty here, so
    // a hit is at least 1 and cannot be mistaken for 0.
    return at == std::string_view::npos ? 0 : static_cast<int>(at + needle.size());
}

int String::findChar(char c, int start) const
{
    if (start < 0 || start >= length_) {
        return 0;
    }
    const void* hit = std::memchr(chars_ + start, c, static_cast<std::size_t>(length_ - start));
    // Being 1-based, the result is also the 0-based place just after the hit, which field passes
    // back as the next start.
    return hit == nullptr ? 0 : static_cast<int>(static_cast<const char*>(hit) - chars_) + 1;
}

String String::substring(int start, int count) const
{
    String result;
    if (start < 0 || start > length_ || count < 0) {
        return result;
    }
    const int rest = length_ - start;
    result.setBytes(chars() + start, count == 0 || count > rest ? rest : count);
    return result;
}

int String::trim(int mode)
{
    if (length_ == 0) {
        return 0;
    }
    int begin = 0;
    int end = length_;
    if (mode <= 0) {
        while (begin < end && isBlank(chars_[begin])) {
            ++begin;
        }
    }
    if (mode >= 0) {
        while (end > begin && isBlank(chars_[end - 1])) {
            --end;
        }
    }
    if (begin > 0) {
        std::memmove(chars_, chars_ + begin, static_cast<std::size_t>(end - begin));
    }
    length_ = end - begin;
    chars_[length_] = '\0';
    return length_;
}

// Takes prefix, sign and digits in that order, and the first character that fits none of them ends
// the number: "$1,250.75" gives 1250, "0-5" gives -5 because the 0 counts as prefix, and "- 5"
// gives 0.
int String::toInt() const
{
    const char* p = chars();
    const char* const end = p + length_;
    while (p < end && isNumberPrefix(*p)) {
        ++p;
    }
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // Unsigned, so a long run of digits wraps as 32-bit arithmetic does.
    std::uint32_t value = 0;
    for (; p < end; ++p) {
        if (*p == ',') {
            continue;
        }
        if (*p < '0' || *p > '9') {
            break;
        }
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

void String::setInt(int v)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, v);
    setBytes(digits, static_cast<int>(end.ptr - digits));
}

// Steps from separator to separator, with previous and start bounding the current field. In
// "a,b,c" with n = 1 they go from 0 and 2 to 2 and 4, giving "b,", whose comma trim leaves. n = 2
// ends at the length and gives "c"; a larger n gives an empty string.
String& String::field(int n, char separator) const
{
    int start = 0;
    int previous = 0;
    for (int i = 0; i <= n; ++i) {
        int p = findChar(separator, start);
        if (p == 0) {
            // Without a separator, field 0 is the whole text as it stands, outer blanks included.
            if (n == 0) {
                fieldResult.copyFrom(*this);
                return fieldResult;
            }
            p = length_;
        }
        previous = start;
        start = p;
    }
    // A count of 0 means the rest of the text, which is empty or the field.
    const int count = start - previous;
    fieldResult.setBytes(chars() + previous, count == 0 ? length_ - previous : count);
    fieldResult.trim(0);
    return fieldResult;
}

void String::copyFrom(const String& other)
{
    if (this == &other) {
        return;
    }
    if (other.length_ == 0) {
        clear();
        return;
    }
    setBytes(other.chars_, other.length_);
}

void String::setBytes(const char* bytes, int n)
{
    if (n < 1) {
        if (chars_ != nullptr) {
            length_ = 0;
            chars_[0] = '\0';
        }
        return;
    }
    if (holds(bytes)) {
        // Copy first: resizing would end the string inside the source bytes.
        String copy;
        copy.setBytes(bytes, n);
        swap(copy);
        return;
    }
    // Every byte of a new buffer is written here, so it is not cleared first.
    if (capacity_ <= n) {
        takeBuffer(n, false);
    }
    std::memcpy(chars_, bytes, static_cast<std::size_t>(n));
    chars_[n] = '\0';
    length_ = n;
}

void String::takeBuffer(int len, bool zero)
{
    char* buffer = inline_;
    if (len >= inlineSize) {
        buffer = newBuffer(len, zero);
    } else if (zero) {
        std::memset(inline_, 0, static_cast<std::size_t>(len) + 1);
    }
    freeBuffer();
    chars_ = buffer;
    capacity_ = len + 1;
}

// Leaves chars_ pointing at the freed memory; clear, resize and takeBuffer set it anew right
// after.
void String::freeBuffer() noexcept
{
    if (chars_ != inline_) {
        delete[] chars_;
    }
}

bool String::holds(const char* p) const
{
    // std::less orders pointers into unrelated buffers, for which a plain < is unspecified. The
    // whole capacity counts, not only the characters in use.
    const std::less<const char*> before;
    return chars_ != nullptr && !before(p, chars_) && before(p, chars_ + capacity_);
}

// An inline pointer refers to its own object, so exchanging the pointers alone would leave each
// string using the other's array.
void String::swap(String& other) noexcept
{
    // Heap buffers change hands; inline characters are copied across.
    const bool mineInline = chars_ == inline_;
    const bool theirsInline = other.chars_ == other.inline_;
    char mine[inlineSize];
    if (mineInline) {
        std::memcpy(mine, inline_, static_cast<std::size_t>(capacity_));
    }
    if (theirsInline) {
        std::memcpy(inline_, other.inline_, static_cast<std::size_t>(other.capacity_));
    }
    if (mineInline) {
        std::memcpy(other.inline_, mine, static_cast<std::size_t>(capacity_));
    }
    char* const theirs = theirsInline ? inline_ : other.chars_;
    other.chars_ = mineInline ? other.inline_ : chars_;
    chars_ = theirs;
    // Exchanged last, because the copies above take their sizes from the old capacities.
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
}

// A null pointer counts as empty text. Letters compare as upper case, so "a" goes before "_" (65 -
// 95 = -30), although its own byte, 97, is the larger.
int compareNoCase(const char* a, const char* b)
{
    if (a == nullptr) {
        a = emptyString;
    }
    if (b == nullptr) {
        b = emptyString;
    }
    for (;; ++a, ++b) {
        const int x = upper(*a);
        const int y = upper(*b);
        if (x != y) {
            return x - y;
        }
        if (x == 0) {
            return 0;
        }
    }
}

int roundToInt(double x)
{
    const double rounded = std::floor(x + 0.5);
    // A negated test, so that NaN, for which the comparison is false, lands here and becomes 0.
    // The limits come before the cast because converting an out-of-range double is undefined.
    if (!(rounded > INT_MIN)) {
        return std::isnan(rounded) ? 0 : INT_MIN;
    }
    if (rounded >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(rounded);
}

} // namespace Kestrum
