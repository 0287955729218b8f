/*
 * Exercises the engine's string class: construction, copies and moves, resizing, editing,
 * comparing, searching, splitting and number conversion. Most tests run a table of cases, each on
 * a fresh string, and compare both characters and length, since a string may contain zero bytes.
 * Two themes return throughout: short texts lie inside the object while longer ones have a buffer,
 * and many operations may be handed the string's own characters. Searches give positions counted
 * so that 0 can mean nothing was found. Fields are returned through one shared static string,
 * which the next split overwrites.
 */
#include "engine/kestrum/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

using Kestrum::String;

// Uses the stored length instead of looking for the terminator, so zero bytes inside the string
// take part in the comparison.
std::string bytesOf(const String& s) { return std::string(s.chars(), static_cast<std::size_t>(s.length())); }

// The string holds exactly the text: its characters and its length.
void expectHolds(const String& s, const char* expected)
{
    EXPECT_STREQ(expected, s.chars());
    EXPECT_EQ(static_cast<int>(std::strlen(expected)), s.length());
}

// A string holding text with room for spare more characters, so that changes
// which fit happen inside the buffer.
String withSpare(const char* text, int spare)
{
    String s(text);
    if (spare > 0) {
        const int len = s.length();
        // Growing to the larger length with the text kept makes the buffer big enough. truncate
        // then cuts the added characters from the end but leaves the capacity, so the length is
        // back at the original value.
        s.resize(len + spare, true, false);
        s.truncate(spare);
        EXPECT_EQ(len, s.length());
    }
    return s;
}

TEST(KestrumString, ConstructionGivesTheTextOrEmpty)
{
    struct Case {
        const char* name;
        String value;
        std::string bytes;
    };
    const Case cases[] = {
        {"default", String(), ""},
        {"null text", String(nullptr), ""},
        {"empty text", String(""), ""},
        {"text", String("abc"), "abc"},
        {"count longer than text pads with zeros", String(5, "ab"), std::string("ab\0\0\0", 5)},
        {"count shorter than text cuts it", String(2, "abcdef"), "ab"},
        {"count without text is zeros", String(3, nullptr), std::string(3, '\0')},
        {"count 0 is empty", String(0, "abc"), ""},
        {"negative count is empty", String(-4, "abc"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.value.chars(), nullptr);
        EXPECT_EQ(c.bytes, bytesOf(c.value));
        // The terminator stands just behind the counted length, even where the string itself
        // contains zero bytes.
        EXPECT_EQ(c.value.chars()[c.value.length()], '\0');
    }
    // Empty strings give out one common address instead of null, so the result can be passed to C
    // functions without a check.
    EXPECT_EQ(String(nullptr).chars(), Kestrum::emptyString);
    EXPECT_EQ(String("").chars(), Kestrum::emptyString);
}

TEST(KestrumString, CopiesAreIndependentAndKeepEveryByte)
{
    String original(5, "ab");
    String copy(original);
    // Changes the copy only. If both shared a buffer, the X would show in the original as well.
    copy.setAt(0, 'X');
    EXPECT_EQ(std::string("ab\0\0\0", 5), bytesOf(original));
    EXPECT_EQ(std::string("Xb\0\0\0", 5), bytesOf(copy));

    String assigned("something longer");
    assigned = original;
    EXPECT_EQ(bytesOf(original), bytesOf(assigned));

    assigned = String();
    EXPECT_EQ(0, assigned.length());
    EXPECT_STREQ("", assigned.chars());
}

TEST(KestrumString, AtIsZeroOutsideTheString)
{
    // Reading outside the string gives zero on either side, so a loop can look one character ahead
    // without checking the length.
    const String s("ab");
    EXPECT_EQ('a', s.at(0));
    EXPECT_EQ('b', s.at(1));
    EXPECT_EQ('\0', s.at(2));
    EXPECT_EQ('\0', s.at(-1));
    EXPECT_EQ('\0', String().at(0));
}

TEST(KestrumString, SetAt)
{
    struct Case {
        const char* name;
        const char* text;
        int pos;
        char c;
        const char* expected;
        char returned;
    };
    // Writing past the end grows the string: position 5 of "ab" fills 2 to 4 with blanks and gives
    // six characters. The character 0xFF asks for a read and leaves existing text alone, but past
    // the end the string still grows, so position 3 of "ab" returns the blank just put there.
    const Case cases[] = {
        {"inside", "abc", 1, 'Z', "aZc", 'Z'},
        {"past the end fills with spaces", "ab", 5, 'X', "ab   X", 'X'},
        {"just past the end", "ab", 2, 'c', "abc", 'c'},
        {"on an empty string", "", 0, 'Q', "Q", 'Q'},
        {"0xFF only reads", "abc", 1, '\xFF', "abc", 'b'},
        {"0xFF past the end leaves a space", "ab", 3, '\xFF', "ab  ", ' '},
        {"negative position does nothing", "ab", -1, 'X', "ab", '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.text);
        EXPECT_EQ(c.returned, s.setAt(c.pos, c.c));
        EXPECT_EQ(std::string(c.expected), bytesOf(s));
        EXPECT_EQ('\0', s.chars()[s.length()]);
    }
}

TEST(KestrumString, ResizeBelowOneChangesNothing)
{
    String s("abc");
    // A length below 1 is refused and the current length comes back, so resize cannot be used to
    // empty a string, even with clearing asked for.
    EXPECT_EQ(3, s.resize(0, false, true));
    EXPECT_EQ(3, s.resize(-5, false, true));
    EXPECT_STREQ("abc", s.chars());
}

TEST(KestrumString, ResizeTakesAnExactBufferOnlyWhenTooSmall)
{
    String s("abc");
    // The capacity includes the terminator: three characters need 4 bytes, and six need 7.
    EXPECT_EQ(4, s.capacity());
    EXPECT_EQ(6, s.resize(6, true, false));
    EXPECT_EQ(7, s.capacity());
    EXPECT_EQ(std::string("abc\0\0\0", 6), bytesOf(s));

    // Shrinking keeps the buffer; growing within it takes no new one.
    s.resize(2, true, false);
    EXPECT_EQ(7, s.capacity());
    EXPECT_STREQ("ab", s.chars());
    s.resize(5, true, false);
    // Five characters and the terminator need 6 bytes, which the 7 already there can hold.
    EXPECT_EQ(7, s.capacity());
}

TEST(KestrumString, ResizeWithoutKeepOrZeroGivesZeroBytesInANewBuffer)
{
    String s;
    s.resize(8, false, false);
    EXPECT_EQ(std::string(8, '\0'), bytesOf(s));
}

TEST(KestrumString, ResizeZeroClearsFromLenWhenKeepingElseAll)
{
    String kept("abcdef");
    // Keeps "abc" and clears the rest of the old text. Without that, growing back to 6 in the same
    // buffer would bring "def" into view again.
    kept.resize(3, true, true);
    kept.resize(6, true, false);
    EXPECT_EQ(std::string("abc\0\0\0", 6), bytesOf(kept));

    String cleared("abcdef");
    // With nothing to keep, clearing starts at the first character, so all three bytes are zero.
    cleared.resize(3, false, true);
    EXPECT_EQ(std::string(3, '\0'), bytesOf(cleared));
}

TEST(KestrumString, Assign)
{
    struct Case {
        const char* name;
        const char* text;
        int count;
        int start;
        const char* expected;
    };
    // A count of 0 means up to the end of the text, and a larger count is cut there: 10 characters
    // from position 3 of "hello" give "lo". Null text and a start or count out of range leave an
    // empty string.
    const Case cases[] = {
        {"whole text", "hello", 0, 0, "hello"},
        {"count", "hello", 3, 0, "hel"},
        {"start", "hello", 0, 2, "llo"},
        {"count and start", "hello", 2, 1, "el"},
        {"count cut at the end", "hello", 10, 3, "lo"},
        {"start at the end", "hello", 0, 5, ""},
        {"start beyond the end", "hello", 0, 6, ""},
        {"null text", nullptr, 0, 0, ""},
        {"empty text", "", 0, 0, ""},
        {"negative start", "hello", 0, -1, ""},
        {"negative count", "hello", -2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with other text, so a refused argument that merely left the string alone would
        // not pass as empty.
        String s("previous");
        s.assign(c.text, c.count, c.start);
        expectHolds(s, c.expected);
    }
}

TEST(KestrumString, AppendAddsTextAndIgnoresNullOrEmpty)
{
    String s("ab");
    s.append("cd");
    EXPECT_STREQ("abcd", s.chars());
    s.append(nullptr);
    s.append("");
    EXPECT_STREQ("abcd", s.chars());
    String empty;
    empty.append("x");
    EXPECT_STREQ("x", empty.chars());
}

// Operations handed the string's own characters, with and without room to
// spare in the buffer.
TEST(KestrumString, OwnCharactersAsSource)
{
    struct Case {
        const char* name;
        // With no room to spare an append needs a larger buffer while its source still points into
        // the old one. With room, the new text is written over the very terminator that ends the
        // source, so the source length has to be known before copying.
        int spare;
        std::function<void(String&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"assign own tail", 0, [](String& s) { s.assign(s.chars() + 2); }, "cdef"},
        {"assign own middle", 0, [](String& s) { s.assign(s.chars(), 3, 1); }, "bcd"},
        {"assign own tail with spare room", 10, [](String& s) { s.assign(s.chars() + 2); }, "cdef"},
        {"append itself", 0, [](String& s) { s.append(s.chars()); }, "abcdefabcdef"},
        {"append own tail", 0, [](String& s) { s.append(s.chars() + 4); }, "abcdefef"},
        {"append itself with spare room", 10, [](String& s) { s.append(s.chars()); }, "abcdefabcdef"},
        {"append own middle with spare room", 10, [](String& s) { s.append(s.chars() + 2); }, "abcdefcdef"},
        {"copy assignment to itself", 0,
            [](String& s) {
                const String& same = s;
                s = same;
            },
            "abcdef"},
        {"copyFrom itself", 0, [](String& s) { s.copyFrom(s); }, "abcdef"},
        {"format with itself", 0, [](String& s) { s.format("%s-%s", s.chars(), s.chars()); }, "abcdef-abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source pointers are taken inside the change function, after the buffer has been
        // enlarged, so they point into the current buffer.
        String s = withSpare("abcdef", c.spare);
        c.change(s);
        expectHolds(s, c.expected);
    }
}

TEST(KestrumString, Truncate)
{
    struct Case {
        const char* name;
        int n;
        const char* expected;
    };
    // A positive number cuts from the end and a negative one from the start. A cut longer than the
    // text is refused as a whole and removes nothing. INT_MIN needs care because its positive
    // counterpart does not fit into an int.
    const Case cases[] = {
        {"end", 2, "abcd"},
        {"end, all", 6, ""},
        {"end, more than all", 7, "abcdef"},
        {"start", -2, "cdef"},
        {"start, all", -6, ""},
        {"start, more than all", -7, "abcdef"},
        {"zero", 0, "abcdef"},
        {"most negative", INT_MIN, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s("abcdef");
        s.truncate(c.n);
        expectHolds(s, c.expected);
    }
}

TEST(KestrumString, ReplaceCharReplacesEveryOccurrence)
{
    String s("a,b,,c");
    s.replaceChar(',', ';');
    EXPECT_STREQ("a;b;;c", s.chars());
}

TEST(KestrumString, FormatAndSetInt)
{
    String s;
    s.format("%s%03d", "Level", 7);
    EXPECT_STREQ("Level007", s.chars());
    // An empty result has to replace the earlier text, not leave "Level007" standing.
    s.format("%s", "");
    EXPECT_EQ(0, s.length());
    EXPECT_STREQ("", s.chars());

    s.setInt(-17);
    EXPECT_STREQ("-17", s.chars());
    s.setInt(INT_MIN);
    EXPECT_STREQ("-2147483648", s.chars());
}

TEST(KestrumString, FormatCutsLongResultsAt31999Characters)
{
    struct Case {
        const char* name;
        std::size_t size;
        int expected;
    };
    const Case cases[] = {
        {"just fits", 31999, 31999},
        {"one too many", 32000, 31999},
        {"far too many", 100000, 31999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is as long as the case says, so the formatted result has the same length before
        // any cut. Comparing it with the first characters of the text shows that only the end is
        // lost.
        const std::string text(c.size, 'x');
        String s;
        s.format("%s", text.c_str());
        EXPECT_EQ(c.expected, s.length());
        EXPECT_EQ(text.substr(0, static_cast<std::size_t>(c.expected)), bytesOf(s));
    }
}

// Results just within and past the short first buffer, with arguments after the
// long one that the second attempt must read again.
TEST(KestrumString, FormatOfLongerResultsKeepsEveryArgument)
{
    // The remaining arguments add eight characters, so the results are 258, 259, 260 and 4008
    // long. An argument list that has been read once cannot simply be read again, and -42 or "end"
    // would come out wrong if a second attempt did so.
    for (const std::size_t size : {std::size_t{250}, std::size_t{251}, std::size_t{252}, std::size_t{4000}}) {
        SCOPED_TRACE(size);
        const std::string text(size, 'y');
        String s;
        s.format("%s|%d|%s", text.c_str(), -42, "end");
        EXPECT_EQ(text + "|-42|end", bytesOf(s));
    }
}

// Short texts lie inside the string, longer ones in a buffer of their own: moves,
// swaps and copies between any two of them keep every byte and the capacity.
TEST(KestrumString, MovesAndCopiesKeepTextsOfEveryLength)
{
    // The lengths are 0, 1, 15, 16 and 40. With the terminator, the two in the middle need 16 and
    // 17 bytes. Every text is combined with every other, itself included.
    const std::string texts[] = {"", "a", "fifteen chars..", "sixteen chars...", std::string(40, 'L')};
    for (const std::string& from : texts) {
        for (const std::string& into : texts) {
            SCOPED_TRACE(from + " into " + into);
            String source(from.c_str());
            // Read before the move, since the source gives its buffer away and can no longer tell.
            const int capacity = source.capacity();
            String moved(std::move(source));
            EXPECT_EQ(from, bytesOf(moved));
            EXPECT_EQ(capacity, moved.capacity());
            // A moved-from string has to be empty and usable. The standard promises less for its
            // own string, so this is a rule of this class.
            EXPECT_EQ(0, source.length());
            EXPECT_STREQ("", source.chars());

            String target(into.c_str());
            // The target already holds a text, so the assignment has to let go of a buffer, of
            // characters inside the object, or of neither, depending on the pair.
            target = std::move(moved);
            EXPECT_EQ(from, bytesOf(target));
            EXPECT_EQ(capacity, target.capacity());
            EXPECT_EQ(0, moved.length());

            String copy(into.c_str());
            copy = target;
            // Changes the original after the copy was made, and an empty one grows to one
            // character. The copy must still hold the first text.
            target.setAt(0, 'Z');
            EXPECT_EQ(from, bytesOf(copy));
            EXPECT_EQ('\0', copy.chars()[copy.length()]);
        }
    }
}

// The string's own characters as the source where the result moves out of the
// string's inside buffer or back into it.
TEST(KestrumString, OwnCharactersAcrossTheInsideBuffer)
{
    String growing("abcdefghij");
    // Ten characters become twenty, so the text changes its place while it is also the source.
    growing.append(growing.chars());
    expectHolds(growing, "abcdefghijabcdefghij");

    String shrinking("abcdefghijklmnopqrstuvwxyz");
    // The last six characters are taken from the long text they belong to. The old buffer may not
    // be released before they are copied.
    shrinking.assign(shrinking.chars() + 20);
    expectHolds(shrinking, "uvwxyz");
    shrinking.append(shrinking.chars());
    expectHolds(shrinking, "uvwxyzuvwxyz");
}

TEST(KestrumString, SetBytesKeepsZeroBytes)
{
    String s("old text");
    // The count decides how much is taken, so the zero in the middle does not end the text. With a
    // count of 0 the string becomes empty whatever the pointer leads to.
    s.setBytes("a\0b", 3);
    EXPECT_EQ(std::string("a\0b", 3), bytesOf(s));
    s.setBytes("x", 0);
    EXPECT_EQ(0, s.length());
    EXPECT_STREQ("", s.chars());
}

// Reduces a comparison result to -1, 0 or 1, because the tests using it rely on the direction and
// not on the size of the difference.
int sign(int v) { return (v > 0) - (v < 0); }

// Two texts compared in their first n characters (0: all), and the sign of the result.
struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    int n;
    int sign;
};

TEST(KestrumString, CompareIsCaseSensitiveByUnsignedBytes)
{
    // Bytes count as unsigned: 0xE0 is 224 and lies above the letter a at 97, while as a signed
    // char it would be negative and come first.
    const CompareCase cases[] = {
        {"equal", "abc", "abc", 0, 0},
        {"less", "abc", "abd", 0, -1},
        {"prefix is less", "ab", "abc", 0, -1},
        {"case counts", "a", "A", 0, 1},
        {"first n only", "abX", "abY", 2, 0},
        {"high byte above ASCII", "\xE0", "a", 0, 1},
        {"null is empty", "", nullptr, 0, 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sign, sign(String(c.a).compare(c.b, c.n)));
        // Null can only be passed as a plain pointer. For the other cases the overload taking a
        // String has to agree with the one taking characters.
        if (c.b != nullptr) {
            EXPECT_EQ(c.sign, sign(String(c.a).compare(String(c.b), c.n)));
        }
    }
}

TEST(KestrumString, CompareNoCaseFoldsAsciiLettersOnly)
{
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        int expected;
    };
    // The exact difference is expected, taken after folding to upper case. This matters for
    // characters between the two alphabets: "[" is 91 and lies 26 above "A", but would lie below a
    // lower-case a. Where one text ends first its terminator counts as 0, so "ab" against "a"
    // gives the value of "B".
    const Case cases[] = {
        {"different case", "Hello", "hELLO", 0},
        {"difference of upper-cased letters", "b", "A", 1},
        {"a longer text is greater", "ab", "a", 'B'},
        {"a shorter text is less", "", "a", -'A'},
        {"punctuation against a folded letter", "[", "a", '[' - 'A'},
        {"cyrillic letters are not folded", "\xE0", "\xC0", 0x20},
        {"high bytes are above ASCII", "\xE0", "a", 0xE0 - 'A'},
        {"null is empty", nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Kestrum::compareNoCase(c.a, c.b));
        EXPECT_EQ(c.expected, String(c.a).compareNoCase(c.b));
    }
}

TEST(KestrumString, CompareNoCaseWithCountComparesTheFirstCharacters)
{
    // A text that ends within the first n characters is compared with its terminator. So "ab" and
    // "AB" are equal for 5, but "ab" is less than "abc".
    const CompareCase cases[] = {
        {"prefix matches", "HELlo", "helium", 3, 0},
        {"differs within n", "HELlo", "helium", 4, 1},
        {"one letter", "ab", "AC", 1, 0},
        {"shorter than n", "ab", "AB", 5, 0},
        {"ends within n", "ab", "abc", 5, -1},
        {"high byte within n", "a\xE0", "A\xC0", 2, 1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sign, sign(String(c.a).compareNoCase(c.b, c.n)));
    }
}

TEST(KestrumString, FindGivesThePositionJustPastTheMatch)
{
    struct Case {
        const char* name;
        const char* text;
        int start;
        int expected;
    };
    const String hay("hello world");
    // The result is the index behind the match and can serve as the next start: "o" at index 4
    // gives 5, a search from 5 finds the one at index 7 and gives 8, and from 8 on there is none.
    // A real match ends at 1 or later, so 0 is free to mean not found.
    const Case cases[] = {
        {"one character", "o", 0, 5},
        {"word at the end", "world", 0, 11},
        {"word at the start", "hello", 0, 5},
        {"from a later start", "o", 5, 8},
        {"start past the last match", "o", 8, 0},
        {"missing", "xyz", 0, 0},
        {"negative start", "o", -1, 0},
        {"start at the end", "d", 11, 0},
        {"empty text", "", 0, 0},
        {"null text", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, hay.find(c.text, c.start));
    }
}

TEST(KestrumString, FindCharGivesOneBasedPositions)
{
    struct Case {
        const char* name;
        char c;
        int start;
        int expected;
    };
    const String s("a,b,,c");
    // The separators lie at indexes 1, 3 and 4 and are reported as 2, 4 and 5. Passing each result
    // back as the start goes on behind that separator, until 0 ends the walk.
    const Case cases[] = {
        {"first character", 'a', 0, 1},
        {"first separator", ',', 0, 2},
        {"from the previous result", ',', 2, 4},
        {"adjacent separator", ',', 4, 5},
        {"none after start", ',', 5, 0},
        {"missing", 'x', 0, 0},
        {"negative start", ',', -1, 0},
        {"start at the end", 'c', 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, s.findChar(c.c, c.start));
    }
}

TEST(KestrumString, Substring)
{
    struct Case {
        const char* name;
        int start;
        int count;
        const char* expected;
    };
    const String s("hello");
    // As with assign, a count of 0 takes the rest and a count that is too large is cut. A start
    // outside the text gives an empty string.
    const Case cases[] = {
        {"middle", 1, 3, "ell"},
        {"count 0 takes the rest", 1, 0, "ello"},
        {"count cut at the end", 2, 10, "llo"},
        {"start at the end", 5, 0, ""},
        {"start past the end", 6, 0, ""},
        {"negative start", -1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.expected, s.substring(c.start, c.count).chars());
    }
}

TEST(KestrumString, Trim)
{
    struct Case {
        const char* name;
        const char* text;
        int mode;
        const char* expected;
    };
    // Mode 0 strips both ends, 1 the end only and -1 the start only. Blanks between other
    // characters stay, and a text of blanks alone becomes empty.
    const Case cases[] = {
        {"both ends keep the inner blank", "  a b  ", 0, "a b"},
        {"end only", "  a b  ", 1, "  a b"},
        {"start only", "  a b  ", -1, "a b  "},
        {"every kind of blank", "\t\r\n\v\fx\f \n", 0, "x"},
        {"only blanks", " \t ", 0, ""},
        {"nothing to strip", "ab", 0, "ab"},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.text);
        // The new length is returned, so a caller can see at once whether anything is left.
        const int length = s.trim(c.mode);
        expectHolds(s, c.expected);
        EXPECT_EQ(length, s.length());
    }
}

TEST(KestrumString, ToInt)
{
    struct Case {
        const char* name;
        const char* text;
        int expected;
    };
    // Blanks, zeros, commas and a few signs are skipped before the first digit, and commas also
    // between digits. A plus is not among them and ends the reading at 0. Values too large keep
    // their low 32 bits: 99999999999 less 23 times 4294967296 is 1215752191.
    const Case cases[] = {
        {"blanks and zeros before the digit", " 0 \t007", 7},
        {"digits then letters", "12ab", 12},
        {"lone minus", "-", 0},
        {"empty", "", 0},
        {"commas are skipped", "1,234", 1234},
        {"skipped prefix characters", "#$%(*0@5", 5},
        {"negative", "-42", -42},
        {"negative with blanks and commas", "  -1,000", -1000},
        {"zeros after the minus", "-007", -7},
        {"stops at a blank", "12 34", 12},
        {"plus is not a sign", "+5", 0},
        {"letters first", "a12", 0},
        {"largest int", "2147483647", INT_MAX},
        {"one past the largest wraps", "2147483648", INT_MIN},
        {"most negative", "-2147483648", INT_MIN},
        {"long digit run wraps at 32 bits", "99999999999", 1215752191},
        {"2^32 + 1 wraps to 1", "4294967297", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, String(c.text).toInt());
    }
}

TEST(KestrumString, Field)
{
    struct Case {
        const char* name;
        const char* text;
        char separator;
        int n;
        const char* expected;
    };
    // Fields count from 0, and a field keeps the separator that ends it before its blanks are
    // trimmed. A blank separator therefore disappears, while a comma stays: field 1 of "12, 34,
    // 56" is "34,". If the separator does not occur at all, field 0 is the whole text, untrimmed.
    const Case cases[] = {
        {"blank separated, first", "10 20 30", ' ', 0, "10"},
        {"blank separated, middle", "10 20 30", ' ', 1, "20"},
        {"blank separated, last", "10 20 30", ' ', 2, "30"},
        {"blank separated, past the end", "10 20 30", ' ', 3, ""},
        {"comma stays on the field", "12,34", ',', 0, "12,"},
        {"last comma field", "12,34", ',', 1, "34"},
        {"comma field past the end", "12,34", ',', 2, ""},
        {"comma field trimmed", "12, 34, 56", ',', 1, "34,"},
        {"empty comma field", "a,,b", ',', 1, ","},
        {"no separator, field 0 is the whole text untrimmed", "  whole  ", ',', 0, "  whole  "},
        {"no separator, field 1", "  whole  ", ',', 1, ""},
        {"leading blank gives an empty first field", " 10 20", ' ', 0, ""},
        {"empty text", "", ',', 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.expected, String(c.text).field(c.n, c.separator).chars());
    }
}

TEST(KestrumString, FieldIsOneSharedResult)
{
    const String line("12,34");
    String& first = line.field(0, ',');
    EXPECT_EQ(&String::fieldResult, &first);
    // The comma still on the field does no harm here, because the number ends with the last digit.
    EXPECT_EQ(12, first.toInt());
    // Overwrites the shared result, so the reference taken before now reads "34". A caller that
    // needs two fields at once has to copy the first.
    line.field(1, ',');
    EXPECT_STREQ("34", first.chars());

    // Splitting the shared result itself.
    String::fieldResult = String("a b c");
    // Source and result are the same object here, so the field has to be found before the old text
    // is replaced.
    EXPECT_STREQ("b", String::fieldResult.field(1, ' ').chars());
    // Set again because the split before left only "b" in it. This time the separator does not
    // occur, and the text is assigned to itself.
    String::fieldResult = String("a b c");
    EXPECT_STREQ("a b c", String::fieldResult.field(0, ',').chars());
}

TEST(KestrumString, RoundToInt)
{
    struct Case {
        const char* name;
        double x;
        int expected;
    };
    // Halves go up towards positive infinity, not away from zero: 2.5 gives 3, but -1.5 gives -1.
    // Values outside the int range stop at its ends and a NaN gives 0, since C++ leaves a plain
    // conversion of these undefined.
    const Case cases[] = {
        {"half rounds up", 0.5, 1},
        {"negative half rounds up", -0.5, 0},
        {"below half", 1.49, 1},
        {"negative one and a half", -1.5, -1},
        {"two and a half", 2.5, 3},
        {"too large", 1e12, INT_MAX},
        {"too small", -1e12, INT_MIN},
        {"not a number", std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Kestrum::roundToInt(c.x));
    }
}

} // namespace
