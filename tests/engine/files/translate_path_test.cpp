/*
 * Checks how translatePath turns a game path, with backslashes, drive letters and careless case,
 * into the spelling found on a disk that tells upper from lower case. The fixture lays down a
 * small tree; one test compares a table of spellings, and the others change the tree between
 * lookups. Results are remembered from call to call, so the order within a test matters: a path
 * that was looked up before its file existed must still resolve once the file is there.
 */
#include "temp_tree.h"

#include "engine/files/database.h"
#include "engine/files/file.h"

#include <chrono>
#include <string>

namespace {

using Ombrel::translatePath;

class TranslatePathTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // The twins differ only in case, so the tree needs a file system that keeps both. The last
        // name is not valid UTF-8 and has to pass through as plain bytes.
        for (const char* file : {"audio/x.wv6", "vo/vo4aMD_001.wv6", "vo/vo4amd_002.wv6", "Movies/Intro.mov",
                                 "twins/wobbletonMirror", "twins/WobbletonMirror", "\xC8\xE3\xF0\xE0.dat"}) {
            put(local(file), "x");
        }
        put(onDisc("Data/LunchRoomData.dat"), "x");
    }
};

TEST_F(TranslatePathTest, ComponentsTakeTheCaseOnDisk)
{
    enum Base { relative, discFolder, rootFolder };
    struct Case {
        const char* name;
        const char* path;
        Base base;
        const char* linux;
    };
    // Only ASCII letters are matched across case: 0xE8 does not find 0xC8, while .DAT finds .dat.
    // When no twin matches exactly, 'W' (0x57) sorts before 'w' (0x77), so WobbletonMirror is
    // chosen.
    const Case cases[] = {
        {"upper case finds lower case", "AUDIO\\X.WV6", relative, "audio/x.wv6"},
        {"one mixed-case name", "vo\\vo4amd_001.wv6", relative, "vo/vo4aMD_001.wv6"},
        {"its neighbour", "VO\\VO4AMD_002.WV6", relative, "vo/vo4amd_002.wv6"},
        {"exact names stay", "vo\\vo4aMD_001.wv6", relative, "vo/vo4aMD_001.wv6"},
        {"an exact match wins", "twins\\wobbletonMirror", relative, "twins/wobbletonMirror"},
        {"so does the other", "twins\\WobbletonMirror", relative, "twins/WobbletonMirror"},
        {"no exact match: the first in byte order", "TWINS\\WOBBLETONMIRROR", relative, "twins/WobbletonMirror"},
        {"a missing last component keeps its case", "Audio\\New.WV6", relative, "audio/New.WV6"},
        {"missing middle components keep theirs", "Saves\\Slot1\\Game.dat", relative, "Saves/Slot1/Game.dat"},
        {"slashes too", "movies/intro.MOV", relative, "Movies/Intro.mov"},
        {"doubled separators", "audio\\\\x.wv6", relative, "audio/x.wv6"},
        {"a trailing separator", "AUDIO\\", relative, "audio/"},
        {"dot components", ".\\AUDIO\\..\\Audio\\X.wv6", relative, "./audio/../audio/x.wv6"},
        {"code page 1251 bytes match only themselves", "\xE8\xE3\xF0\xE0.DAT", relative, "\xE8\xE3\xF0\xE0.DAT"},
        {"code page 1251 bytes found", "\xC8\xE3\xF0\xE0.DAT", relative, "\xC8\xE3\xF0\xE0.dat"},
        {"a drive root", "E:\\SETUP\\GAME\\data\\lunchroomdata.DAT", discFolder, "setup/game/Data/LunchRoomData.dat"},
        {"a drive letter in lower case", "e:\\Setup", discFolder, "setup"},
        {"a drive alone", "E:", discFolder, ""},
        {"an unknown drive stays", "Q:\\Data", relative, "Q:/Data"},
        {"a Linux path", "/INSTALL/Audio/X.wv6", rootFolder, "install/audio/x.wv6"},
        {"nothing", "", relative, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        std::string expected = c.linux;
        // The temporary folders are known only at run time, so their paths are joined on here.
        // "E:" with an empty expectation therefore becomes the disc folder plus a slash.
        if (c.base == discFolder) {
            expected = disc.string() + "/" + expected;
        } else if (c.base == rootFolder) {
            path = root.string() + path;
            expected = root.string() + "/" + expected;
        }
        EXPECT_EQ(translatePath(path.c_str()), expected);
        // The second time comes from the cache, with the same result.
        EXPECT_EQ(translatePath(path.c_str()), expected);
    }
}

TEST_F(TranslatePathTest, WhatTheEngineMakesIsFoundAtOnce)
{
    // Neither the folder nor the file exists yet, so both keep the case asked for. This miss also
    // gives the later steps a remembered answer to overcome.
    EXPECT_EQ(translatePath("Keycards\\LunchRoom.zib"), "Keycards/LunchRoom.zib");
    ASSERT_TRUE(Ombrel::makeDir("keycards"));
    // Now the folder exists and takes its case from disk, while the missing file keeps the
    // caller's.
    EXPECT_EQ(translatePath("KEYCARDS\\lunchroom.ZIB"), "keycards/lunchroom.ZIB");
    // The length is 9 because "[Cards]" has 7 bytes and the line end 2; fileSize() must report the
    // same number through another spelling.
    ASSERT_TRUE(Ombrel::writeWholeFile("Keycards\\LunchRoom.zib", "[Cards]\r\n", 9));
    EXPECT_TRUE(std::filesystem::exists(local("keycards/LunchRoom.zib")));
    EXPECT_EQ(translatePath("KEYCARDS\\lunchroom.ZIB"), "keycards/LunchRoom.zib");
    EXPECT_EQ(Ombrel::fileSize("keycards\\LUNCHROOM.zib"), 9);

    // Writing under another case replaces the same file.
    ASSERT_TRUE(Ombrel::writeWholeFile("KEYCARDS\\LUNCHROOM.ZIB", "new", 3));
    EXPECT_EQ(contents(local("keycards/LunchRoom.zib")), "new");
    EXPECT_EQ(strayFiles(local("keycards"), "LunchRoom.zib"), 0);

    // So does a database saved into a folder it makes.
    Ombrel::Database* records = Ombrel::Database::open("Options", "dat");
    records->setDirectory("Saves");
    ASSERT_TRUE(records->save());
    EXPECT_EQ(translatePath("SAVES\\OPTIONS.DAT"), "Saves/Options.dat");
}

TEST_F(TranslatePathTest, FilesMadeByOthersTurnUpWhenTheirFolderChanged)
{
    // The lookup must miss before the file is put there, or the second one would have no outdated
    // answer to replace.
    EXPECT_EQ(translatePath("audio\\Y.WV6"), "audio/Y.WV6");
    put(local("audio/y.wv6"), "y");
    // Folder times can be coarse; make the change show.
    const auto folder = local("audio");
    std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) + std::chrono::seconds(2));
    EXPECT_EQ(translatePath("audio\\Y.WV6"), "audio/y.wv6");
}

} // namespace
