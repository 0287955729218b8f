#pragma once
#include <cstdarg>

namespace Kestrum {

// The text every accessor hands out for an empty string, never null.
inline constexpr char emptyString[1] = {0};

// The engine's string: a byte buffer of code page 1251 text that owns its
// characters and is copied by value. Positions are 0-based unless stated.
// A buffer of up to inlineSize bytes lies inside the string itself, so short
// texts (names and values of database entries) take no allocation; capacity
// and contents behave the same either way.
class String {
public:
    constexpr String() noexcept = default;
    String(const char* text);
    // A string of count characters holding up to count characters of text;
    // the rest are zero bytes.
    String(int count, const char* text);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String();

    int length() const { return length_; }
    int capacity() const { return capacity_; }
    const char* chars() const { return chars_ != nullptr ? chars_ : emptyString; }

    // The character at pos, 0 when pos is outside the string.
    char at(int pos) const;
    // Stores c at pos, first growing the string with spaces up to pos. The
    // byte 0xFF only reads. Returns the character now at pos (0 for pos < 0).
    char setAt(int pos, char c);

    void clear();
    // Makes the string len characters long. A new buffer of exactly len + 1
    // bytes is taken when the old one is too small; keep copies the old
    // characters over, zero clears the buffer from len (keep) or from 0.
    // len < 1 changes nothing. Returns the length.
    int resize(int len, bool keep, bool zero);

    // count characters of text from start; count 0 takes the rest of text.
    void assign(const char* text, int count = 0, int start = 0);
    // Sets the characters to the n bytes at bytes (zero bytes included), which
    // may lie in this string's own buffer. n < 1 leaves an empty string that
    // keeps its buffer.
    void setBytes(const char* bytes, int n);
    void append(const char* text);
    // n > 0 drops n characters at the end, n < 0 drops -n at the start.
    void truncate(int n);
    void replaceChar(char from, char to);

    // printf-style; results are cut at 31999 characters.
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void format(const char* text, ...);
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 0)))
#endif
    void formatArgs(const char* text, std::va_list args);

    // Byte order comparisons; n > 0 compares only the first n characters.
    int compare(const char* text, int n = 0) const;
    int compare(const String& other, int n = 0) const;
    int compareNoCase(const char* text, int n = 0) const;

    // The position just past the end of the first text at or after start
    // (0-based start of the match + its length); 0 when none.
    int find(const char* text, int start = 0) const;
    // The 1-based position of the first c at or after start; 0 when none.
    int findChar(char c, int start = 0) const;
    // count 0 takes the rest of the string.
    String substring(int start, int count = 0) const;

    // Strips blanks: mode 0 at both ends, mode > 0 at the end, mode < 0 at the
    // start. Returns the new length.
    int trim(int mode = 0);

    // Skips leading blanks and any of "#$%(*0@", takes an optional "-", then
    // reads decimal digits, skipping commas.
    int toInt() const;
    void setInt(int v);

    // The n-th field of the text split at separator, trimmed. The separator
    // that closes a field stays in it when it is not a blank. The result is
    // fieldResult, which the next call overwrites.
    String& field(int n, char separator) const;
    static String fieldResult;

    void copyFrom(const String& other);

private:
    friend class Archive;

    static constexpr int inlineSize = 16;

    // Points chars_ at a buffer of exactly len + 1 bytes, zero-filled when zero,
    // the old one freed (its characters are not kept).
    void takeBuffer(int len, bool zero);
    void freeBuffer() noexcept;
    bool holds(const char* p) const;
    void swap(String& other) noexcept;

    int length_ = 0;
    int capacity_ = 0;       // bytes of the buffer; inline while at most inlineSize
    char* chars_ = nullptr;  // inline_, a heap buffer or null
    char inline_[inlineSize];
};

// Case-insensitive for ASCII letters only; other bytes compare by value.
// Returns the difference of the first differing upper-cased bytes.
int compareNoCase(const char* a, const char* b);

// floor(x + 0.5), held within the range of int.
int roundToInt(double x);

} // namespace Kestrum
