/*
 * Writes objects, strings and raw blocks to a file in a temporary folder, checks the exact bytes
 * and reads them back through the same calls. The mode of the archive decides whether a call
 * stores or loads, so reading has to repeat the order of writing. A file that ends too early
 * throws and closes the archive, whereas an archive with no open file just returns false. The
 * fixture installs a real file system for this and removes it after each test.
 */
#include "engine/kestrum/archive.h"
#include "engine/kestrum/object.h"
#include "tests/support/temp_folder.h"

#include <platform/services.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using Kestrum::Archive;
using Kestrum::String;

// The last error that the file system records on a failure.
class ErrorOnly : public plat::Debug {
public:
    void output(std::string_view) override {}
    std::uint32_t lastError() override { return error_; }
    // Kept in a member so that lastError() can give it back; output and error texts are dropped.
    void setLastError(std::uint32_t code) override { error_ = code; }
    std::string errorText(std::uint32_t) override { return ""; }

private:
    std::uint32_t error_ = 0;
};

class KestrumArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (folder / "archive.bin").string();
        // The archive reads and writes through the platform's file system.
        plat::Services services;
        // Just the file system and the error store are filled in, so code under test must get by
        // with these two services.
        services.files = files.get();
        services.debug = &debug;
        plat::install(services);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the platform does not keep pointers to a file
        // system and a debug object that are gone.
        plat::uninstall();
    }

    std::unique_ptr<plat::FileSystem> files = plat::makePosixFileSystem();
    ErrorOnly debug;

    void writeBytes(const std::string& bytes) { ZibTest::writeFile(path, bytes); }
    std::string readBytes() { return ZibTest::readFile(path); }

    // Expects place to throw the read error and close the archive.
    template <typename Place>
    void expectBadRead(Archive& archive, Place place)
    {
        try {
            place();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // The exact text is compared, and an exception of a type not derived from
            // std::runtime_error passes through and fails the test.
            EXPECT_STREQ("Kestrum::Archive::place bad read", e.what());
        }
        EXPECT_FALSE(archive.isOpen());
    }

    ZibTest::TempFolder folder{"archive"};     // goes with the fixture
    std::string path;
};

TEST_F(KestrumArchive, WrittenObjectsAndStringsReadBack)
{
    {
        // The inner block ends the archive's life, which closes the file before its bytes are
        // read.
        Archive out(path.c_str(), Archive::Mode::write);
        ASSERT_TRUE(out.isOpen());
        Kestrum::Object named("Door \xC0");
        named.archive(out);
        String text("hello");
        String empty;
        EXPECT_TRUE(out.placeString(text));
        EXPECT_TRUE(out.placeString(empty));
        std::int32_t number = -5;
        EXPECT_TRUE(out.place(&number, sizeof number));
    }
    // A string is a 4 byte length, low byte first, and then its characters without a closing zero:
    // 4 + 6, 4 + 5 and 4 + 0 bytes, with 4 more for -5, make 27. The explicit size is needed
    // because the literal has zeros inside.
    EXPECT_EQ(std::string("\x06\0\0\0Door \xC0\x05\0\0\0hello\0\0\0\0\xFB\xFF\xFF\xFF", 27), readBytes());

    Archive in(path.c_str(), Archive::Mode::read);
    Kestrum::Object named;
    named.archive(in);
    EXPECT_STREQ("Door \xC0", named.name());
    String text;
    // Starts with characters in it, to show that a stored length of 0 empties the string.
    String empty("not empty");
    EXPECT_TRUE(in.placeString(text));
    EXPECT_TRUE(in.placeString(empty));
    std::int32_t number = 0;
    EXPECT_TRUE(in.place(&number, sizeof number));
    EXPECT_STREQ("hello", text.chars());
    EXPECT_EQ(0, empty.length());
    EXPECT_STREQ("", empty.chars());
    EXPECT_EQ(-5, number);
    // The file is used up here, yet a block of no bytes succeeds, as there is nothing to fall
    // short of.
    EXPECT_TRUE(in.place(&number, 0));
}

// The length comes from the file and can be anything: 0x00100000 announces 1048576 characters
// where 3 follow, and 0xFFFFFFFF reads as -1. Each must end in the same read error as a plain
// short block.
TEST_F(KestrumArchive, ShortReadsThrowAndClose)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool asString;
    };
    // One literal is split before "abc" because those letters are hexadecimal digits and would
    // become part of the escape in front of them.
    const Case cases[] = {
        {"block past the end", std::string("\x01\x02", 2), false},
        {"length cut short", std::string("\x01\x02", 2), true},
        {"characters cut short", std::string("\x05\0\0\0abc", 7), true},
        {"length far beyond the file", std::string("\0\0\x10\0abc", 7), true},
        {"length beyond any string", std::string("\xFF\xFF\xFF\x7F" "abc", 7), true},
        {"negative length", std::string("\xFF\xFF\xFF\xFF" "abc", 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.bytes);
        Archive in(path.c_str(), Archive::Mode::read);
        ASSERT_TRUE(in.isOpen());
        if (c.asString) {
            String text;
            expectBadRead(in, [&] { in.placeString(text); });
        } else {
            char block[4];
            expectBadRead(in, [&] { in.place(block, sizeof block); });
        }
        char byte = 0;
        // After the error the archive is closed, so a further read returns false and does not
        // throw again.
        EXPECT_FALSE(in.place(&byte, 1));
    }
}

// Covers an archive that was given no file and one whose folder does not exist. Neither throws,
// and the string keeps its "x", so callers have to look at the result.
TEST_F(KestrumArchive, WithoutAFileNothingIsPlaced)
{
    char byte = 'x';
    String text("x");
    Archive reader;
    EXPECT_FALSE(reader.place(&byte, 1));
    EXPECT_FALSE(reader.placeString(text));
    Archive writer("/nonexistent-folder/archive.bin", Archive::Mode::write);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_FALSE(writer.place(&byte, 1));
    EXPECT_FALSE(writer.writeBlock(&byte, 1));
    EXPECT_FALSE(writer.placeString(text));
    EXPECT_STREQ("x", text.chars());
}

TEST_F(KestrumArchive, EmptyBlockIsWritten)
{
    Archive out(path.c_str(), Archive::Mode::write);
    // A null pointer is accepted with a size of 0, so an empty buffer needs no special case in the
    // caller.
    EXPECT_TRUE(out.writeBlock(nullptr, 0));
    EXPECT_TRUE(out.place(nullptr, 0));
}

} // namespace
