/*
 * Checks how paths are joined, the File stream, and the functions that handle whole files and
 * folders. Reading looks in the install folder first and then on the disc; writing stays in the
 * install folder. New contents go to a temporary file that replaces the old one at the end, so a
 * failed write leaves the old file in place. The tests cause such failures through
 * backend.fileFaults, which stays in force until it is reset.
 */
#include "temp_tree.h"
#include "tests/support/save_faults.h"

#include "engine/files/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ombrel::File;

// Null and empty parts count the same and bring no separator with them. The dot appears as soon as
// something stands before the extension, so "audio" with "wv6" gives "audio.wv6", while "dat"
// alone gets none.
TEST(FilePath, FourPartsJoinWithoutEmptyOnes)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* subFolder;
        const char* file;
        const char* extension;
        const char* path;
    };
    const Case cases[] = {
        {"all four", "data", "levels", "LunchRoomData", "dat", "data\\levels\\LunchRoomData.dat"},
        {"no folder or sub-folder", "", "", "grumkins", "dat", "grumkins.dat"},
        {"folder and name only", "keycards", nullptr, "MailRoom", nullptr, "keycards\\MailRoom"},
        {"null folder", nullptr, "Movies", "intro", "mov", "Movies\\intro.mov"},
        {"empty name", "audio", "", "", "wv6", "audio.wv6"},
        {"extension alone", nullptr, nullptr, nullptr, "dat", "dat"},
        {"nothing", nullptr, "", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const File file(c.folder, c.subFolder, c.file, c.extension);
        EXPECT_STREQ(file.name(), c.path);
        EXPECT_FALSE(file.isOpen());
    }
}

class FileTest : public TempTree {};

// The steps share one open file, and each starts where the read of the step before it ended, so
// their order matters.
TEST_F(FileTest, SeekOrigins)
{
    put(local("digits.bin"), "0123456789");
    File file("digits.bin");
    ASSERT_TRUE(file.openRead());
    EXPECT_EQ(file.length(), 10);

    struct Step {
        const char* name;
        int origin;
        int offset;
        // 0 for success or a negative code; it is not the new position.
        int result;
        char next;      // the byte read after the seek
    };
    // Traced through the ten digits: seek to 3 and read '3', now at 4; 2 further is 6, read '6'; 2
    // before the end is 8, read '8', now at 9. Origin 2 leaves it there, so '9' is read. Origin 7
    // leaves it at the end, where read returns 0 and the byte stays 0.
    const Step steps[] = {
        {"from the start", -1, 3, 0, '3'},
        {"from the current position", 0, 2, 0, '6'},
        {"from the end", 1, -2, 0, '8'},
        {"origin 2 does not move", 2, -8, -666, '9'},
        {"any other origin does not move", 7, -8, -666, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(file.seek(s.origin, s.offset), s.result);
        char byte = 0;
        EXPECT_EQ(file.read(&byte, 1), s.next != 0 ? 1 : 0);
        EXPECT_EQ(byte, s.next);
    }
    // A target before the start of the file fails with -1, a different code from that of an
    // unknown origin.
    EXPECT_EQ(file.seek(-1, -5), -1);
}

TEST_F(FileTest, OperationsOnAClosedFileAreFatal)
{
    File file("keycards\\MailRoom.zib");
    // Nothing by this name exists, so the open fails and the object stays closed for the four
    // calls below.
    EXPECT_FALSE(file.openRead());
    char byte = 0;
    struct Case {
        const char* operation;
        std::string text;
    };
    const Case cases[] = {
        {"read", fatalText([&] { file.read(&byte, 1); })},
        {"write", fatalText([&] { file.write(&byte, 1); })},
        {"length", fatalText([&] { file.length(); })},
        {"seek", fatalText([&] { file.seek(-1, 0); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // The message shows the path with "/", although it was given with a backslash.
        EXPECT_EQ(c.text, std::string("File::") + c.operation + " on keycards/MailRoom.zib failed!");
    }
}

TEST_F(FileTest, ReadingFallsBackToTheDisc)
{
    struct Case {
        const char* name;
        const char* localBytes;     // null: no such file here
        const char* discBytes;      // null: none on the disc
        bool discRoot;
        const char* read;           // null: does not open
    };
    const Case cases[] = {
        {"installed only", "here", nullptr, true, "here"},
        {"disc only", nullptr, "disc", true, "disc"},
        {"both: the installed one", "here", "disc", true, "here"},
        {"disc only without a disc root", nullptr, "disc", false, nullptr},
        {"nowhere", nullptr, nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is created in lower case and opened below in upper case with a backslash, so
        // each case that opens also checks that the lookup ignores letter case.
        arrange("audio/fx00.wv6", c.localBytes, c.discBytes, c.discRoot);

        File file("AUDIO\\FX00.WV6");
        // Must stop the test on a mismatch, since reading from a closed file is a fatal error.
        ASSERT_EQ(file.openRead(), c.read != nullptr);
        if (c.read != nullptr) {
            char bytes[8] = {};
            // Asks for 8 bytes where the file holds 4; read returns the number it got, and the
            // zeros left in the buffer end the string.
            EXPECT_EQ(file.read(bytes, sizeof bytes), static_cast<int>(std::strlen(c.read)));
            EXPECT_STREQ(bytes, c.read);
        }
    }
}

// For a folder fileExists is true although openRead fails and fileSize is 0. That something exists
// does not mean that it can be read.
TEST_F(FileTest, AFolderDoesNotOpenAsAFile)
{
    std::filesystem::create_directories(local("Movies"));
    File file("Movies");
    EXPECT_FALSE(file.openRead());
    EXPECT_EQ(Ombrel::fileSize("Movies"), 0);
    EXPECT_TRUE(Ombrel::fileExists("movies"));
}

// A file of the same name lies on the disc, which reading would fall back to. Writing must create
// a new one in the install folder instead.
TEST_F(FileTest, WritesNeverGoToTheDisc)
{
    put(onDisc("LunchRoom.zib"), "from the disc");
    File file("LunchRoom.zib");
    ASSERT_TRUE(file.openWrite());
    EXPECT_EQ(file.write("mine", 4), 4);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(contents(local("LunchRoom.zib")), "mine");
    EXPECT_EQ(contents(onDisc("LunchRoom.zib")), "from the disc");

    EXPECT_TRUE(Ombrel::writeWholeFile("Other.zib", "x", 1));
    EXPECT_TRUE(std::filesystem::exists(local("Other.zib")));
    EXPECT_FALSE(std::filesystem::exists(onDisc("Other.zib")));
}

// The new file takes over the group and other access of the old one and gains write access for the
// owner. Here the old file is readable by owner and group; afterwards the owner can also write,
// the group can still read and others still cannot.
TEST_F(FileTest, AReadOnlyFileIsReplaced)
{
    put(local("grumkins.dat"), "old records");
    std::filesystem::permissions(local("grumkins.dat"), std::filesystem::perms::owner_read
                                                            | std::filesystem::perms::group_read);
    ASSERT_TRUE(Ombrel::writeWholeFile("grumkins.dat", "new", 3));
    EXPECT_EQ(contents(local("grumkins.dat")), "new");
    const auto perms = std::filesystem::status(local("grumkins.dat")).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    EXPECT_NE(perms & std::filesystem::perms::group_read, std::filesystem::perms::none);
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

// fileSize gives 0 for an empty file and for a missing one alike; fileExists tells them apart.
TEST_F(FileTest, AnEmptyFileIsWrittenAndCountsAsMissing)
{
    EXPECT_TRUE(Ombrel::writeWholeFile("empty.dat", "", 0));
    EXPECT_TRUE(std::filesystem::exists(local("empty.dat")));
    EXPECT_EQ(Ombrel::fileSize("empty.dat"), 0);
    EXPECT_EQ(Ombrel::fileSize("missing.dat"), 0);
    EXPECT_TRUE(Ombrel::fileExists("EMPTY.DAT"));
    EXPECT_FALSE(Ombrel::fileExists("missing.dat"));
}

// The call succeeds only if all n bytes arrive. Asking for 4 of 10 is fine, 11 of 10 fails, and so
// does asking for 0.
TEST_F(FileTest, ReadWholeFileNeedsEveryByte)
{
    put(local("ten.bin"), "0123456789");
    put(onDisc("disc.bin"), "abc");
    struct Case {
        const char* name;
        const char* path;
        int n;
        // False limits the search to the install folder.
        bool fallback;
        bool ok;
    };
    const Case cases[] = {
        {"the whole file", "ten.bin", 10, true, true},
        {"its start", "ten.bin", 4, true, true},
        {"more than it holds", "ten.bin", 11, true, false},
        {"nothing asked", "ten.bin", 0, true, false},
        {"missing", "none.bin", 1, true, false},
        {"on the disc", "disc.bin", 3, true, true},
        {"on the disc, without the fallback", "disc.bin", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds more than the largest n in the table, which is 11.
        char buffer[16] = {};
        EXPECT_EQ(Ombrel::readWholeFile(c.path, buffer, c.n, c.fallback), c.ok);
    }
}

// A save cut short anywhere (disk full at any byte, or the process gone before the
// rename) leaves the previous file as it was.
TEST_F(FileTest, AnInterruptedSaveKeepsThePreviousFile)
{
    const std::string previous = "[Player]\r\nLevel=12\r\n\r\n";
    const std::string next(5000, 'n');
    std::vector<ZibTest::SaveFault> cases = ZibTest::saveFaults(next.size());
    // Adds a cut right after the first byte to the common list of faults.
    cases.push_back({"disk full after one byte", {1, false}});
    for (const ZibTest::SaveFault& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so every save starts from the same old file.
        put(local("grumkins.dat"), previous);
        backend.fileFaults = c.faults;
        EXPECT_FALSE(Ombrel::writeWholeFile("grumkins.dat", next.data(), static_cast<int>(next.size())));
        EXPECT_EQ(contents(local("grumkins.dat")), previous);
        // Only a killed process leaves its temporary file behind.
        EXPECT_EQ(strayFiles(install, "grumkins.dat"), c.faults.stopBeforeRename ? 1 : 0);
        // Removes what the case left behind, so that the next count of stray files starts from
        // zero.
        for (const auto& entry : std::filesystem::directory_iterator(install)) {
            if (entry.path().filename() != "grumkins.dat") {
                std::filesystem::remove(entry.path());
            }
        }
    }
    // With the faults gone the same save goes through, which shows that the failures above came
    // from the faults.
    backend.fileFaults = {};
    EXPECT_TRUE(Ombrel::writeWholeFile("grumkins.dat", next.data(), static_cast<int>(next.size())));
    EXPECT_EQ(contents(local("grumkins.dat")), next);
}

TEST_F(FileTest, AStreamCutShortDoesNotReplaceTheFile)
{
    put(local("LunchRoomErrors.dat"), "old");
    // Room for 6 bytes: the first write takes 5, so of the 9 bytes in the second one fits and
    // write returns 1.
    backend.fileFaults.byteBudget = 6;
    File file("LunchRoomErrors.dat");
    ASSERT_TRUE(file.openWrite());
    EXPECT_EQ(file.write("[Miss", 5), 5);
    EXPECT_EQ(file.write("ingFoods]", 9), 1);
    EXPECT_EQ(backend.lastErrorCode, static_cast<std::uint32_t>(ENOSPC));
    // close reports the failed write and gives up the replacement: the old file stays and the
    // temporary one is gone.
    EXPECT_FALSE(file.close());
    EXPECT_EQ(contents(local("LunchRoomErrors.dat")), "old");
    EXPECT_EQ(strayFiles(install, "LunchRoomErrors.dat"), 0);
}

// makeDir is true only when it created the folder. One that already exists, in whatever letter
// case, gives false, and so does a missing parent.
TEST_F(FileTest, FoldersAndTheWorkingFolder)
{
    EXPECT_TRUE(Ombrel::makeDir("keycards"));
    EXPECT_FALSE(Ombrel::makeDir("keycards"));
    EXPECT_FALSE(Ombrel::makeDir("KEYCARDS"));
    EXPECT_FALSE(Ombrel::makeDir("no\\such\\parent"));
    EXPECT_TRUE(std::filesystem::is_directory(local("keycards")));
    EXPECT_TRUE(Ombrel::fileExists("Keycards"));

    EXPECT_EQ(std::string(Ombrel::currentDirectory(true)), std::filesystem::current_path().string());
    // With false only the last part of the path is returned.
    EXPECT_STREQ(Ombrel::currentDirectory(false), "install");
}

TEST_F(FileTest, AFileStillOpenWhenThePlatformHasGoneIsDroppedQuietly)
{
    // As a static scene's streamed sound is destroyed at exit, after the backend.
    put(local("music.bin"), "tune");
    // The optional lets the test end this second backend at a chosen moment, while the file is
    // still open.
    std::optional<plat::headless::Backend> late;
    late.emplace();
    auto file = std::make_unique<File>("music.bin");
    ASSERT_TRUE(file->openRead());
    late.reset();
    ASSERT_FALSE(plat::installed());
    // With no platform left there is nothing to close through, yet close must succeed and mark the
    // file as closed.
    EXPECT_TRUE(file->close());
    EXPECT_FALSE(file->isOpen());
    file.reset();
}

TEST_F(FileTest, AFailedOpenRecordsTheSystemError)
{
    // Set to zero first, so that the ENOENT below can only come from this open.
    backend.lastErrorCode = 0;
    File file("nowhere.dat");
    // Without a disc root the install folder is the only place searched.
    Ombrel::fileDiscRoot.clear();
    EXPECT_FALSE(file.openRead());
    EXPECT_EQ(backend.lastErrorCode, static_cast<std::uint32_t>(ENOENT));
}

} // namespace
