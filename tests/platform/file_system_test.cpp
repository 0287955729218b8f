/*
 * Tests the file system that plat::files() gives, first on a real temporary folder and then on the
 * headless backend's files in memory. The backend object also carries state the tests share with
 * the code under test: injected write faults and the last error code. Much turns on openReplace,
 * whose writes go to a temporary file beside the target; close puts that file in the target's
 * place, or reports failure and leaves the old bytes. The disk tests lay down their files with the
 * standard library, so faults and error codes come from the calls being tested.
 */
#include "tests/support/temp_folder.h"

#include <platform/file_system.h>
#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tempFolder.path();
    }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller goes on.
    static void put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Reads through the file system under test. A file that does not open gives a marker text, so
    // the caller's comparison fails with a readable value.
    std::string read(const std::string& path)
    {
        plat::FileStream* stream = files.openRead(path);
        if (stream == nullptr) {
            return "(cannot open)";
        }
        std::string bytes(static_cast<std::size_t>(files.size(stream)), '\0');
        // Cut to the count really read, so a short read shows as missing bytes and not as trailing
        // zeros.
        bytes.resize(files.read(stream, bytes.data(), bytes.size()));
        files.close(stream);
        return bytes;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> list;
        EXPECT_TRUE(files.listDirectory(folder.string(), list));
        std::sort(list.begin(), list.end());
        return list;
    }

    // Has to stay above files: members are initialised in the order of declaration, and the next
    // one calls plat::files(), which needs the backend in place.
    plat::headless::Backend backend;
    plat::FileSystem& files = plat::files();
    ZibTest::TempFolder tempFolder{"posix-files"};    // goes with the fixture
    fs::path folder;
};

TEST_F(FileSystemTest, AReplacementGoesInPlaceWholeOnlyWhenClosed)
{
    put(at("grumkins.dat"), "old");
    ::chmod(at("grumkins.dat").c_str(), 0440);
    // Opened before the replacement, this stream stays with the old file: a rename gives the name
    // to a new file but does not touch the one already open.
    plat::FileStream* reader = files.openRead(at("grumkins.dat"));
    ASSERT_NE(reader, nullptr);

    plat::FileStream* writer = files.openReplace(at("grumkins.dat"));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(files.write(writer, "new bytes", 9), 9u);
    EXPECT_EQ(files.size(writer), 9);
    EXPECT_EQ(read(at("grumkins.dat")), "old");
    EXPECT_EQ(names().size(), 2u);      // the target and the temporary file
    EXPECT_TRUE(files.close(writer));

    EXPECT_EQ(read(at("grumkins.dat")), "new bytes");
    EXPECT_EQ(names(), std::vector<std::string>{"grumkins.dat"});
    struct stat st {};
    ASSERT_EQ(::stat(at("grumkins.dat").c_str(), &st), 0);
    // The replacement takes over the old mode and adds write permission for the owner: 0440 | 0200
    // = 0640. The mask drops the file type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A reader of the old file keeps reading the old bytes.
    char old[3] = {};
    EXPECT_EQ(files.read(reader, old, 3), 3u);
    EXPECT_EQ(std::string(old, 3), "old");
    EXPECT_TRUE(files.close(reader));
}

TEST_F(FileSystemTest, AFaultLeavesTheTargetAsItWas)
{
    struct Case {
        const char* name;
        std::int64_t budget;
        bool stopBeforeRename;
        std::size_t written;
        std::uint32_t error;
        std::size_t filesLeft;
    };
    // A budget of 4 lets four of the nine bytes through, then the disk counts as full; -1 sets no
    // limit. After a full disk only the target is left, the temporary file being gone once close
    // returns. A stop before the rename leaves both, as a real kill would.
    const Case cases[] = {
        {"disk full at once", 0, false, 0, ENOSPC, 1},
        {"disk full within the write", 4, false, 4, ENOSPC, 1},
        {"killed before the rename", -1, true, 9, EINTR, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty folder keeps files of the previous case out of the count in
        // filesLeft.
        fs::remove_all(folder);
        fs::create_directory(folder);
        put(at("card.zib"), "old");
        backend.fileFaults.byteBudget = c.budget;
        backend.fileFaults.stopBeforeRename = c.stopBeforeRename;
        backend.lastErrorCode = 0;

        plat::FileStream* writer = files.openReplace(at("card.zib"));
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(files.write(writer, "new bytes", 9), c.written);
        // close fails even where the trouble came in write, so a caller that checks close alone
        // still learns of it.
        EXPECT_FALSE(files.close(writer));
        EXPECT_EQ(backend.lastErrorCode, c.error);
        EXPECT_EQ(read(at("card.zib")), "old");
        EXPECT_EQ(names().size(), c.filesLeft);
    }
}

TEST_F(FileSystemTest, TheFirstReplacementInAFolderRemovesTheTemporaryFilesOfProcessesGone)
{
    // A child that ends at once supplies the id of a process that is gone. _exit leaves without
    // running exit handlers or flushing buffers copied from the parent, and waitpid is needed
    // because an ended child keeps its id until it is collected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    const fs::path outside = folder / "outside";
    fs::create_directory(outside);
    put((outside / "kept.dat").string(), "canary");
    fs::create_directory(folder / "inst");
    const auto inInst = [&](const std::string& name) { return (folder / "inst" / name).string(); };
    const std::vector<std::string> stale = {".zib-" + dead + "-0.tmp", ".zib-" + dead + "-17.tmp"};
    // Each name fails at least one condition for removal: the process is gone, both numbers are
    // plain digits, and the name starts with .zib- and ends in .tmp. Process 1 is always there, so
    // its file counts as in use.
    const std::vector<std::string> kept = {
        ".zib-" + self + "-5.tmp",      // this process's own
        ".zib-1-2.tmp",                 // a process that is there
        ".zib-" + dead + "-x.tmp",      // not the pattern
        ".zib-" + dead + "-3.tmp.bak",
        "zib-" + dead + "-3.tmp",
        ".zib--3.tmp",
        "grumkins.dat",
    };
    for (const std::string& name : stale) {
        put(inInst(name), "left by a kill");
    }
    for (const std::string& name : kept) {
        put(inInst(name), "stays");
    }
    const std::string link = ".zib-" + dead + "-4.tmp";   // a link, never followed nor removed
    fs::create_symlink(outside / "kept.dat", folder / "inst" / link);
    // A folder whose name fits the pattern must stay too.
    fs::create_directory(folder / "inst" / (".zib-" + dead + "-5.tmp"));

    plat::FileStream* writer = files.openReplace(inInst("grumkins.dat"));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(files.write(writer, "new", 3), 3u);
    EXPECT_TRUE(files.close(writer));

    for (const std::string& name : stale) {
        EXPECT_FALSE(fs::exists(inInst(name))) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(inInst(name))) << name;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "inst" / link));
    EXPECT_TRUE(fs::is_directory(folder / "inst" / (".zib-" + dead + "-5.tmp")));
    EXPECT_EQ(read((outside / "kept.dat").string()), "canary");
    EXPECT_EQ(read(inInst("grumkins.dat")), "new");

    // Once per folder: a file left later waits for the next run.
    put(inInst(stale[0]), "left later");
    writer = files.openReplace(inInst("grumkins.dat"));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(files.close(writer));
    EXPECT_TRUE(fs::exists(inInst(stale[0])));
}

TEST_F(FileSystemTest, FailuresRecordTheSystemError)
{
    fs::create_directory(folder / "Movies");
    struct Case {
        const char* name;
        std::function<bool()> call;     // true when it succeeded
        std::uint32_t error;
    };
    // A plain read-only open() of a folder succeeds on POSIX systems, so EISDIR in the first case
    // takes a check by openRead itself.
    const Case cases[] = {
        {"a folder does not open for reading", [&] { return files.openRead(at("Movies")) != nullptr; }, EISDIR},
        {"a missing file", [&] { return files.openRead(at("none.dat")) != nullptr; }, ENOENT},
        {"a folder is not replaced", [&] { return files.openReplace(at("Movies")) != nullptr; }, EISDIR},
        {"nor a file in a missing folder", [&] { return files.openReplace(at("no/such")) != nullptr; }, ENOENT},
        {"an existing folder is not made", [&] { return files.makeDirectory(at("Movies")); }, EEXIST},
        {"a missing folder is not listed", [&] {
             std::vector<std::string> list;
             return files.listDirectory(at("none"), list);
         }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the code compared below has to come from this call and not from an
        // earlier case.
        backend.lastErrorCode = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(backend.lastErrorCode, c.error);
    }
}

TEST_F(FileSystemTest, StatusListingAndPermissions)
{
    put(at("ten.bin"), "0123456789");
    fs::create_directory(folder / "audio");
    const plat::FileStatus file = files.status(at("ten.bin"));
    EXPECT_TRUE(file.exists);
    EXPECT_FALSE(file.directory);
    EXPECT_EQ(file.size, 10);
    EXPECT_TRUE(files.status(at("audio")).directory);
    EXPECT_FALSE(files.status(at("none")).exists);
    EXPECT_EQ(names(), (std::vector<std::string>{"audio", "ten.bin"}));

    ::chmod(at("ten.bin").c_str(), 0444);
    // Adds write permission for the owner alone: 0444 | 0200 = 0644.
    EXPECT_TRUE(files.makeWritable(at("ten.bin")));
    struct stat st {};
    ASSERT_EQ(::stat(at("ten.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    EXPECT_EQ(files.workingDirectory(), fs::current_path().string());
}

TEST_F(FileSystemTest, SeekFromEachOrigin)
{
    put(at("ten.bin"), "0123456789");
    plat::FileStream* stream = files.openRead(at("ten.bin"));
    ASSERT_NE(stream, nullptr);
    char byte = 0;
    // Each read moves the position on by one: reading '7' leaves it at 8, -3 leads to 5, and
    // reading '5' leaves it at 6. From the end, -1 leads to 9; after that byte the position is 10
    // and a read gives nothing. Going back 20 from there would pass the start, so seek refuses.
    EXPECT_TRUE(files.seek(stream, 7, plat::SeekFrom::Start));
    EXPECT_EQ(files.read(stream, &byte, 1), 1u);
    EXPECT_EQ(byte, '7');
    EXPECT_TRUE(files.seek(stream, -3, plat::SeekFrom::Current));
    EXPECT_EQ(files.read(stream, &byte, 1), 1u);
    EXPECT_EQ(byte, '5');
    EXPECT_TRUE(files.seek(stream, -1, plat::SeekFrom::End));
    EXPECT_EQ(files.read(stream, &byte, 1), 1u);
    EXPECT_EQ(byte, '9');
    EXPECT_EQ(files.read(stream, &byte, 1), 0u);
    EXPECT_FALSE(files.seek(stream, -20, plat::SeekFrom::Current));
    files.close(stream);
}

TEST(MemoryFileSystem, KeepsFilesAndFoldersAsTheDiskWouldWithoutTouchingIt)
{
    plat::headless::Backend backend(plat::headless::Backend::Files::memory);
    plat::FileSystem* files = &plat::files();
    EXPECT_EQ(files->workingDirectory(), "/memory");
    // Files are made through openReplace here, since this test must not touch the disk. The result
    // is that of close, which also tells of a failed write.
    const auto put = [&](const std::string& path, const std::string& bytes) {
        plat::FileStream* out = files->openReplace(path);
        if (out == nullptr) {
            return false;
        }
        files->write(out, bytes.data(), bytes.size());
        return files->close(out);
    };
    const auto get = [&](const std::string& path) {
        plat::FileStream* in = files->openRead(path);
        if (in == nullptr) {
            return std::string("(cannot open)");
        }
        std::string bytes(static_cast<std::size_t>(files->size(in)), '\0');
        bytes.resize(files->read(in, bytes.data(), bytes.size()));
        files->close(in);
        return bytes;
    };
    EXPECT_TRUE(put("grumkins.dat", "old"));
    EXPECT_EQ(get("/memory/grumkins.dat"), "old");
    EXPECT_FALSE(put("keycards/a.zib", "x")) << "no folder yet";
    EXPECT_TRUE(files->makeDirectory("keycards"));
    // Once the path is resolved, ./keycards is the folder just made, so making it again fails.
    EXPECT_FALSE(files->makeDirectory("./keycards"));
    EXPECT_TRUE(put("keycards/a.zib", "card"));
    // Moving a file in has to raise the folder's change stamp strictly, though the two calls
    // follow each other at once.
    const std::int64_t before = files->status("keycards").changed;
    EXPECT_TRUE(files->moveFile("grumkins.dat", "keycards/b.zib"));
    EXPECT_FALSE(files->moveFile("keycards/a.zib", "keycards/b.zib")) << "never replaces";
    EXPECT_GT(files->status("keycards").changed, before);
    std::vector<std::string> names;
    EXPECT_TRUE(files->listDirectory("keycards", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.zib", "b.zib"}));
    EXPECT_EQ(get("keycards/../keycards/b.zib"), "old");
    EXPECT_FALSE(files->status("grumkins.dat").exists);
    EXPECT_EQ(files->openRead("keycards"), nullptr);
    EXPECT_FALSE(files->removeDirectory("keycards")) << "not empty";

    const std::unique_ptr<plat::OpenFolder> folder = files->openFolder("/memory");
    ASSERT_NE(folder, nullptr);
    const std::unique_ptr<plat::OpenFolder> cards = folder->openFolder("keycards");
    ASSERT_NE(cards, nullptr);
    // An open folder gives no way up to its parent, although a path given to openRead may contain
    // .. as above.
    EXPECT_EQ(folder->openFolder(".."), nullptr);
    std::vector<plat::FolderEntry> found;
    // The pattern ignores case: A.* finds a.zib but not b.zib.
    EXPECT_TRUE(cards->findEntries("A.*", found));
    ASSERT_EQ(found.size(), 1u);
    // Both files go first because a folder that still holds something is not removed.
    EXPECT_TRUE(cards->removeFile("a.zib"));
    EXPECT_TRUE(cards->removeFile("b.zib"));
    EXPECT_TRUE(folder->removeDirectory("keycards"));
    EXPECT_FALSE(files->status("keycards").exists);
}

} // namespace
