#include "platform/file_system.h"
#include "platform/headless/backend.h"
#include "platform/registry.h"
#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using plat::RegistryRoot;

namespace {

using ZibTest::readFile;

// Follows one small tree from creation to removal. Key names compare without regard to case, so
// "ZIb.exe", "zib.exe" and "ZIB.EXE" are one key, and the counts below find the sub-key and the
// value together in it.
TEST(MemoryRegistry, keysCountAndDeleteAsInWindows)
{
    plat::MemoryRegistry registry;
    ASSERT_TRUE(registry.createKey(RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\shell"));
    ASSERT_TRUE(registry.setValue(RegistryRoot::ClassesRoot, "Applications\\zib.exe", "FriendlyName", "zib"));
    EXPECT_TRUE(registry.openKey(RegistryRoot::ClassesRoot, "APPLICATIONS\\ZIB.EXE"));
    // An empty path means the root itself. It opens once something has been created under that
    // root, which is why CurrentUser still fails.
    EXPECT_TRUE(registry.openKey(RegistryRoot::ClassesRoot, ""));
    EXPECT_FALSE(registry.openKey(RegistryRoot::CurrentUser, ""));
    // Two backslashes in a row make an empty key name, which is not skipped over but refused.
    EXPECT_FALSE(registry.openKey(RegistryRoot::ClassesRoot, "Applications\\\\ZIb.exe"));
    plat::RegistryKeyCounts counts;
    ASSERT_TRUE(registry.countEntries(RegistryRoot::ClassesRoot, "Applications\\zib.exe", counts));
    EXPECT_EQ(counts.subKeys, 1u);
    EXPECT_EQ(counts.values, 1u);
    // A key with sub-keys cannot be deleted; one with values can.
    EXPECT_FALSE(registry.deleteKey(RegistryRoot::ClassesRoot, "Applications", "zib.exe"));
    // The last argument must be a single name directly below the given key; a path is refused even
    // where it leads to an existing, empty key.
    EXPECT_FALSE(registry.deleteKey(RegistryRoot::ClassesRoot, "Applications", "zib.exe\\shell"));
    EXPECT_FALSE(registry.deleteKey(RegistryRoot::ClassesRoot, "Applications", "other"));
    EXPECT_TRUE(registry.deleteKey(RegistryRoot::ClassesRoot, "Applications\\zib.exe", "SHELL"));
    // The key still holds FriendlyName at this point. Values do not prevent deletion, so a caller
    // that wants to spare keys with values has to count the entries first.
    EXPECT_TRUE(registry.deleteKey(RegistryRoot::ClassesRoot, "Applications", "zib.exe"));
    EXPECT_FALSE(registry.openKey(RegistryRoot::ClassesRoot, "Applications\\ZIb.exe"));
}

TEST(MemoryRegistry, textRoundTripsEveryByte)
{
    plat::MemoryRegistry registry;
    // The characters that carry meaning in the text form are all here: "=" and "]" in a key, "="
    // in a value name, and line breaks, "]", "=" and "%" in the data.
    registry.setValue(RegistryRoot::LocalMachine, "SOFTWARE\\a=b]c", "na=me\\", "line\nbreak\r]=\\ \"q\" 100%");
    registry.setValue(RegistryRoot::LocalMachine, "SOFTWARE\\a=b]c", "", "");
    registry.createKey(RegistryRoot::CurrentUser, "x");
    const std::string text = registry.text();
    // Characters with a meaning in the format are written as "%" and two hex digits, so "%" itself
    // becomes %25; backslashes, quotes and blanks stand as they are. An empty name with empty data
    // leaves a bare "=". The roots come out sorted, not in the order they were filled, and an
    // unused root is not written.
    EXPECT_EQ(text, "[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\x]\n[HKEY_LOCAL_MACHINE]\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\a%3Db%5Dc]\n=\n"
                    "na%3Dme\\=line%0Abreak%0D%5D%3D\\ \"q\" 100%25\n");
    plat::MemoryRegistry copy;
    // A true result alone would not show that anything was restored; writing the copy out again
    // and comparing does.
    ASSERT_TRUE(copy.parse(text));
    EXPECT_EQ(copy.text(), text);
}

// A header names its key by the whole path; one that begins as the last one did
// reaches the same keys however it goes on.
TEST(MemoryRegistry, headersInAnyOrderReachTheirKeys)
{
    plat::MemoryRegistry registry;
    ASSERT_TRUE(registry.parse("[HKEY_CURRENT_USER\\ab\\c]\nv=1\n"
                               "[HKEY_CURRENT_USER\\abc]\nv=2\n"      // a longer name, not a sub-key
                               "[HKEY_CURRENT_USER\\AB\\d]\nv=3\n"   // the same key in other letters
                               "[HKEY_CURRENT_USER\\ab]\nv=4\n"        // back up
                               "[HKEY_LOCAL_MACHINE\\ab\\c]\nv=5\n"  // another root
                               "[HKEY_CURRENT_USER\\ab\\c\\e]\nv=6\n"
                               "[HKEY_CURRENT_USER\\a]\nv=7\n"));
    // Keys come out sorted with each parent before its sub-keys, so v=4 stands before ab\c
    // although it was read later. The key first spelled "ab" keeps that spelling when "AB\d" adds
    // to it, and the ab below HKEY_LOCAL_MACHINE appears without ever having had a header of its
    // own.
    EXPECT_EQ(registry.text(), "[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\a]\nv=7\n"
                               "[HKEY_CURRENT_USER\\ab]\nv=4\n[HKEY_CURRENT_USER\\ab\\c]\nv=1\n"
                               "[HKEY_CURRENT_USER\\ab\\c\\e]\nv=6\n[HKEY_CURRENT_USER\\ab\\d]\nv=3\n"
                               "[HKEY_CURRENT_USER\\abc]\nv=2\n"
                               "[HKEY_LOCAL_MACHINE]\n[HKEY_LOCAL_MACHINE\\ab]\n[HKEY_LOCAL_MACHINE\\ab\\c]\nv=5\n");
}

TEST(MemoryRegistry, aBadTextChangesNothing)
{
    const char* bad[] = {
        "name=value\n",                       // a value before any key
        "[HKEY_USERS\\x]\n",                  // unknown root
        "[HKEY_CURRENT_USER\\a\\\\b]\n",      // empty name
        "[HKEY_CURRENT_USER\\a\n",            // unclosed
        "[HKEY_CURRENT_USER\\a]x\n",
        "[HKEY_CURRENT_USER\\a]\nnovalue\n",  // no "="
        "[HKEY_CURRENT_USER\\a]\nn=%4\n",     // short escape
        "[HKEY_CURRENT_USER\\a]\nn=%zz\n",    // not hex
        "[HKEY_CURRENT_USER\\]\n",
    };
    // The loop runs from 0 to 512 inclusive, which gives 513 names below the root, one more than
    // allowed.
    std::string deep = "[HKEY_CURRENT_USER";   // 513 keys deep
    for (int n = 0; n <= 512; ++n) {
        deep += "\\k";
    }
    deep += "]\n";
    std::vector<std::string> texts(std::begin(bad), std::end(bad));
    texts.push_back(deep);
    // Below a key of the line before: an empty name, one key too deep.
    texts.push_back("[HKEY_CURRENT_USER\\a\\b]\n[HKEY_CURRENT_USER\\a\\b\\]\n");
    texts.push_back("[HKEY_CURRENT_USER\\a\\b]\n[HKEY_CURRENT_USER\\a\\b\\\\c]\n");
    // The first header is at the limit and valid, so the failure can come only from the second,
    // which goes one key below it. The depth has to be counted from the root even when a header
    // continues the previous one.
    std::string almost = "[HKEY_CURRENT_USER";     // 512 keys deep, then one more
    for (int n = 0; n < 512; ++n) {
        almost += "\\k";
    }
    texts.push_back(almost + "]\n" + almost + "\\k]\n");
    // Each text meets a fresh registry that already holds .zib. Some texts start with valid lines,
    // so refusing is not enough: what was there before must still be there.
    for (const std::string& text : texts) {
        plat::MemoryRegistry registry;
        registry.createKey(RegistryRoot::ClassesRoot, ".zib");
        EXPECT_FALSE(registry.parse(text)) << text;
        EXPECT_TRUE(registry.openKey(RegistryRoot::ClassesRoot, ".zib")) << text;
    }
}

TEST(MemoryRegistry, keysLieAtMost512LevelsDeep)
{
    // The path starts with one name and the loop adds 511, so it lies exactly at the limit of 512.
    std::string path = "k";
    for (int n = 1; n < 512; ++n) {
        path += "\\k";
    }
    plat::MemoryRegistry registry;
    EXPECT_TRUE(registry.createKey(RegistryRoot::CurrentUser, path));
    EXPECT_FALSE(registry.createKey(RegistryRoot::CurrentUser, path + "\\k"));
    plat::MemoryRegistry copy;
    // The limit must be the same for createKey and parse; otherwise a registry could write a text
    // that it could not read back.
    EXPECT_TRUE(copy.parse(registry.text()));
    EXPECT_TRUE(copy.openKey(RegistryRoot::CurrentUser, path));
}

class RegistryFile : public testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        // The folders "config" and "zib" are not made here, so the first write has to create them
        // itself.
        path = root / "config" / "zib" / "registry";
    }
        plat::headless::Backend backend;
    std::unique_ptr<plat::FileSystem> files = plat::makePosixFileSystem();
    ZibTest::TempFolder tempFolder{"registry"};    // goes with the fixture
    fs::path root;
    fs::path path;
};

TEST_F(RegistryFile, everyChangeIsWrittenAndReadBack)
{
    {
        auto registry = plat::makeFileRegistry(*files, path.string());
        // A missing file counts as an empty registry and not as an error, so the changes below
        // succeed.
        EXPECT_FALSE(registry->openKey(RegistryRoot::ClassesRoot, ".zib"));
        ASSERT_TRUE(registry->setValue(RegistryRoot::ClassesRoot, ".zib", "", "zibDureduvuRoKeyCard"));
        ASSERT_TRUE(registry->createKey(RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\shell"));
        // The file is read while the registry is still alive, which shows that changes are written
        // at once and not when the object goes.
        EXPECT_EQ(readFile(path), "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\.zib]\n=zibDureduvuRoKeyCard\n"
                                 "[HKEY_CLASSES_ROOT\\zibDureduvuRoKeyCard]\n"
                                 "[HKEY_CLASSES_ROOT\\zibDureduvuRoKeyCard\\shell]\n");
    }
    // The first registry has gone out of scope, so what this one knows can come only from the
    // file.
    auto again = plat::makeFileRegistry(*files, path.string());
    EXPECT_TRUE(again->openKey(RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\shell"));
    EXPECT_TRUE(again->deleteKey(RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard", "shell"));
    EXPECT_EQ(readFile(path), "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\.zib]\n=zibDureduvuRoKeyCard\n"
                             "[HKEY_CLASSES_ROOT\\zibDureduvuRoKeyCard]\n");
    // No temporary file stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(RegistryFile, aDamagedFileIsNeverOverwritten)
{
    fs::create_directories(path.parent_path());
    // The first key is well formed and only the last header lacks its "]". The whole file is
    // refused all the same, so .zib must not open either.
    const std::string damaged = "[HKEY_CLASSES_ROOT\\.zib]\n=x\n[HKEY_CLASSES_ROOT\\broken\n";
    std::ofstream(path, std::ios::binary) << damaged;
    auto registry = plat::makeFileRegistry(*files, path.string());
    EXPECT_FALSE(registry->openKey(RegistryRoot::ClassesRoot, ".zib"));
    // Accepting the change would mean writing a file without the keys that could not be read, so
    // the registry refuses changes from then on.
    EXPECT_FALSE(registry->createKey(RegistryRoot::ClassesRoot, "new"));
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_NE(backend.debugText().find("cannot be read"), std::string::npos);
}

TEST_F(RegistryFile, aFailedWriteKeepsTheOldFile)
{
    auto registry = plat::makeFileRegistry(*files, path.string());
    ASSERT_TRUE(registry->createKey(RegistryRoot::ClassesRoot, ".zib"));
    const std::string before = readFile(path);
    plat::WriteFaults faults;
    // The new content is stopped before it takes the place of the old file. The second registry
    // reads the file normally and fails only when it tries to write its deletion.
    faults.stopBeforeRename = true;
    auto faulty = plat::makePosixFileSystem(&faults);
    auto second = plat::makeFileRegistry(*faulty, path.string());
    // The empty path names the root as the parent of the key.
    EXPECT_FALSE(second->deleteKey(RegistryRoot::ClassesRoot, "", ".zib"));
    EXPECT_EQ(readFile(path), before);
}

TEST(RegistryFilePath, followsTheXdgConfigFolder)
{
    // An absolute XDG_CONFIG_HOME wins; an empty or relative one falls back to .config in HOME. A
    // slash at the end of HOME is not doubled, so "/h/" and "/" both give clean paths, and without
    // either variable there is no path at all.
    const struct {
        const char* config;
        const char* home;
        const char* path;
    } cases[] = {
        {"/c", "/h", "/c/zib/registry"},
        {"", "/h", "/h/.config/zib/registry"},
        {"relative", "/h/", "/h/.config/zib/registry"},
        {"", "", ""},
        {"", "/", "/.config/zib/registry"},
    };
    for (const auto& c : cases) {
        const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", c.config}, {"HOME", c.home}};
        // at() throws for a name that is not in the map, so asking for any variable besides these
        // two would fail the test.
        EXPECT_EQ(plat::registryFilePath([&](const char* name) { return env.at(name); }), c.path) << c.config;
    }
}

TEST(WildcardMatch, actsAsWindowsPatterns)
{
    // "*.*" matches names without a dot as well, while "?" stands for exactly one character, so
    // "grumkins?.bad" does not take "grumkins.bad". A pattern must cover the whole name, which is
    // why "*.zib" refuses "a.zib.txt".
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "mailroom.zib", true},   {"*.*", "noextension", true},  {"*.*", ".hidden", true},
        {"*", "x", true},                {"grumkins.dat", "GRUMKINS.DAT", true},
        {"grumkins.dat", "grumkins.da", false}, {"grumkins.dat", "grumkins.dat2", false},
        {"grumkins?.bad", "grumkins1.bad", true}, {"grumkins?.bad", "grumkins.bad", false},
        {"*.zib", "a.zib", true},        {"*.zib", "a.zib.txt", false}, {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},      {"", "", true},                {"", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

TEST(XdgSpecialFolder, mapsTheWindowsFolders)
{
    const std::map<std::string, std::string> env = {{"HOME", "/home/kid"}, {"XDG_CONFIG_HOME", ""},
                                                    {"XDG_DOCUMENTS_DIR", ""}, {"XDG_DATA_HOME", ""},
                                                    {"XDG_DATA_DIRS", "rel:/usr/share:/x"}};
    const auto lookup = [&](const char* name) { return env.at(name); };
    // Answers for one path only, so finding "Docs" also shows that an empty XDG_CONFIG_HOME led to
    // .config in HOME.
    const auto files = [](const std::string& path) {
        return path == "/home/kid/.config/user-dirs.dirs" ? std::string("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n")
                                                          : std::string();
    };
    using plat::SpecialFolder;
    // With XDG_DOCUMENTS_DIR empty the entry in user-dirs.dirs decides, and its $HOME is replaced
    // by the value of HOME. When that file gives nothing, as in the last check, the result is
    // Documents in HOME.
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::Personal, lookup, files), "/home/kid/Docs");
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::AppData, lookup, files), "/home/kid/.local/share");
    // The list "rel:/usr/share:/x" yields its first absolute entry; the relative one before it is
    // passed over.
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::CommonAppData, lookup, files), "/usr/share");
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::Windows, lookup, files), "");
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::System, lookup, files), "");
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::CommonDocuments, lookup, files), "");
    EXPECT_EQ(plat::xdgSpecialFolder(SpecialFolder::Personal, lookup, [](const std::string&) { return std::string(); }),
              "/home/kid/Documents");
}

} // namespace
