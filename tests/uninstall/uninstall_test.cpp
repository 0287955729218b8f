/*
 * Drives the clean-up library through its two calls. uninstInitialize asks a question and, after a
 * Yes, derives the installation folder from the command line and deletes the saved files there;
 * uninstUnInitialize removes the listed registry keys that are empty. The headless backend
 * supplies arguments and answers, records the boxes shown and holds the registry, while the files
 * are real ones below a temporary root. Much of the checking concerns what must stay: other
 * folders, the targets of links, and keys still in use. The final test runs the built library in a
 * separate process.
 */
#include "uninstall/zib_remove.h"

#include "platform/headless/backend.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable; the test that spawns the host filters
// it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The three texts are spelled as single bytes so that the comparison does not depend on how this
// source is encoded. A \x escape takes in all hex digits that follow it, so a digit or a letter
// from a to f must not be put directly after one.
const std::string askText = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC \xF4\xE0\xE9\xEB\xFB \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9?";
const std::string doneText = "\xD4\xE0\xE9\xEB\xFB \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9 \xF3\xE4\xE0\xEB\xE5\xED\xFB";
const std::string caption = "\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xFB";

using ZibTest::readFile;

// Creates the missing parent folders too, and can be repeated on an existing file, which lets a
// test restore what an earlier round deleted.
void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

class Uninstall : public testing::Test {
protected:
    void SetUp() override
    {
        // No "-" in the name: the folder is found after the last "-c" of the command line.
        std::string pattern = (fs::temp_directory_path() / "zib_uninstall_XXXXXX").string();
        // mkdtemp writes the final name over the X's in the string itself, so pattern holds the
        // real folder afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    // remove_all deletes links without following them, so the links that some tests create do not
    // lead it elsewhere.
    void TearDown() override { fs::remove_all(root); }

    // An installation with key cards, a sub-folder of them, the records and their copies.
    fs::path install(const std::string& name)
    {
        const fs::path folder = root / name;
        // Besides the files that should go, the list has near misses: a letter where the copies
        // have a digit, a further extension after ".dat", and a card one folder deeper. May be
        // called again for the same folder to fill it up.
        for (const char* file : {"keycards/mailroom.zib", "keycards/daycare.zib", "keycards/notes",
                                 "keycards/old/lunchroom.zib", "grumkins.dat", "grumkins1.bad",
                                 "grumkins9.bad", "grumkinsX.bad", "grumkins.dat.txt", "zib", "data/a.wad"}) {
            touch(folder / file);
        }
        return folder;
    }

    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : backend.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    fs::path root;
    plat::headless::Backend backend;
};

TEST_F(Uninstall, answeringNoDeletesNothingAndShowsNothingMore)
{
    const fs::path folder = install("game");
    // The option and the path form one argument with no blank between them.
    backend.arguments = {"-c" + (folder / "uninst.exe").string()};
    backend.answers = {plat::Answer::No};
    EXPECT_EQ(ZibRemove::uninstInitialize(), 0);
    // Exactly one box: after a No even the closing message is left out. The call returns 0 as it
    // does after a Yes, so the result does not tell the two apart.
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, askText);
    EXPECT_EQ(backend.boxes[0].caption, caption);
    EXPECT_EQ(backend.boxes[0].buttons, plat::Buttons::YesNo);
    EXPECT_TRUE(fs::exists(folder / "grumkins.dat"));
    EXPECT_TRUE(fs::exists(folder / "keycards/mailroom.zib"));
}

// The second "-c" names the folder; the files in "keycards", the records and their
// copies go; the folders, files in sub-folders and other files stay.
TEST_F(Uninstall, yesDeletesTheSavedFilesOfTheLastNamedFolder)
{
    const fs::path first = install("first");
    const fs::path second = install("second");
    backend.arguments = {"-c" + (first / "uninst.exe").string(), "-f", "-c" + (second / "zib_remove.so").string()};
    backend.answers = {plat::Answer::Yes};
    EXPECT_EQ(ZibRemove::uninstInitialize(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{askText, doneText}));
    EXPECT_EQ(backend.boxes[1].buttons, plat::Buttons::Ok);
    EXPECT_EQ(backend.boxes[1].caption, caption);

    for (const char* gone : {"keycards/mailroom.zib", "keycards/daycare.zib", "keycards/notes", "grumkins.dat",
                             "grumkins1.bad", "grumkins9.bad"}) {
        // Both installations hold the same files, so the check on the first one shows that just
        // the last "-c" counts and that the earlier folder is not cleaned as well.
        EXPECT_FALSE(fs::exists(second / gone)) << gone;
        EXPECT_TRUE(fs::exists(first / gone)) << gone;
    }
    for (const char* kept : {"keycards", "keycards/old", "keycards/old/lunchroom.zib", "grumkinsX.bad",
                             "grumkins.dat.txt", "zib", "data/a.wad"}) {
        EXPECT_TRUE(fs::exists(second / kept)) << kept;
    }
}

TEST_F(Uninstall, theFinalBoxComesEvenWhenNothingCouldBeDeleted)
{
    // The path is well formed but leads nowhere. This differs from a command line without a usable
    // folder, where the final box does not appear.
    backend.arguments = {"-c" + (root / "missing" / "uninst.exe").string()};
    backend.answers = {plat::Answer::Yes};
    EXPECT_EQ(ZibRemove::uninstInitialize(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{askText, doneText}));
}

// Without a usable folder the call ends silently after the question.
TEST_F(Uninstall, aCommandLineWithoutAFolderEndsSilently)
{
    const fs::path folder = install("game");
    // In the last case the earlier option names a real installation, but the last one decides even
    // when it is unusable; there is no falling back.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-f" + (folder / "uninst.isu").string()},
        {"-cuninst.exe"},
        {"-c", "uninst.exe"},
        {"-c", (folder / "uninst.exe").string()},   // the blank stays: a relative folder
        {"-c" + (folder / "uninst.exe").string(), "-cuninst.exe"},
    };
    for (const auto& arguments : cases) {
        // One backend serves every round, so the boxes of the round before must go or the
        // comparison below would count them too.
        backend.boxes.clear();
        backend.arguments = arguments;
        backend.answers = {plat::Answer::Yes};
        EXPECT_EQ(ZibRemove::uninstInitialize(), 0);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{askText}) << testing::PrintToString(arguments);
        // This matters for the cases whose arguments do mention the installation: reading any of
        // them as usable would delete this file.
        EXPECT_TRUE(fs::exists(folder / "grumkins.dat"));
    }
}

TEST(InstallationFolder, isTheTextAfterTheLastOptionCutAtItsLastSeparator)
{
    // The arguments are joined with blanks, the text after the last option is taken, and it is cut
    // at its last separator. So "-c/opt/my" and "games/zib/x" become "/opt/my games/zib/x" and
    // then "/opt/my games/zib". An option counts only at the start of an argument, backslashes
    // count as separators and come out as "/", and a result that is not absolute is empty. Dots
    // are refused only as a whole component, so "zib..ok" passes.
    const struct {
        std::vector<std::string> arguments;
        const char* folder;
    } cases[] = {
        {{"-c/opt/zib/uninst.exe"}, "/opt/zib"},
        {{"-f/x/y.isu", "-c/opt/zib/uninst.exe"}, "/opt/zib"},
        {{"-c/a/b", "-c/opt/zib/"}, "/opt/zib"},
        {{"-c/opt/my", "games/zib/x"}, "/opt/my games/zib"},    // the rest of the command line
        {{"-c/opt/my games/zib/x"}, "/opt/my games/zib"},
        {{"-c/opt\\zib\\uninst.exe"}, "/opt/zib"},
        {{"-c/uninst.exe"}, ""},                  // the root alone: cut to nothing
        {{"-c/opt/zib-cards/x"}, "/opt/zib-cards"}, // a "-c" inside the path is no option
        {{"-c/opt/zib-c/srv/other/x"}, "/opt/zib-c/srv/other"},
        {{"-c/opt/games", "-c/srv/x"}, "/srv"},
        {{"-c/opt/games -c/srv/x"}, "/opt/games -c/srv"}, // one argument: its blank begins nothing
        {{"x-c/srv/x"}, ""},
        {{"-c", "\"/opt/zib/x\""}, ""},
        {{"-cC:\\Games\\zib\\uninst.exe"}, ""},
        {{"-c/opt/zib/../etc/x"}, ""},            // "." and ".." components are refused
        {{"-c/opt/zib/./x"}, ""},
        {{"-c/opt/zib/..\\x"}, ""},
        {{"-c/../x"}, ""},
        {{"-c/opt/zib..ok/x"}, "/opt/zib..ok"},
        {{"/opt/zib/uninst.exe"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZibRemove::installationFolder(c.arguments), c.folder) << testing::PrintToString(c.arguments);
    }
}

// Hostile command lines: only the one folder that was checked loses its saved
// files; canaries outside it stay.
TEST_F(Uninstall, onlyTheCheckedFolderLosesItsSavedFiles)
{
    const fs::path inst = install("inst");
    const fs::path outside = install("outside");
    // Since the string has no leading slash, this makes a folder such as
    // root/zib-c/tmp/.../outside. Were the "-c" inside the path taken for an option, the text
    // after it would be exactly the path of the outside folder.
    const fs::path dashed = install("zib-c" + root.string() + "/outside");   // holds "-c" and a path
    const fs::path real = install("real");
    fs::create_directory_symlink(real, root / "link");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<fs::path> emptied;      // installations whose saved files go
    };
    const Case cases[] = {
        {"a .. component", {"-c" + inst.string() + "/../outside/x"}, {}},
        {"a . component", {"-c" + inst.string() + "/./x"}, {}},
        {"a path holding -c", {"-c" + dashed.string() + "/uninst.exe"}, {dashed}},
        {"a folder reached through a link", {"-c" + (root / "link").string() + "/uninst.exe"}, {real}},
        {"the folder itself", {"-c" + inst.string() + "/uninst.exe"}, {inst}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round deletes files, so all four installations are filled up again first. install()
        // puts root in front of its argument, hence the path relative to root.
        for (const fs::path& folder : {inst, outside, dashed, real}) {
            install(fs::relative(folder, root).string());
        }
        backend.arguments = c.arguments;
        backend.answers = {plat::Answer::Yes};
        ZibRemove::uninstInitialize();
        for (const fs::path& folder : {inst, outside, dashed, real}) {
            // Everything not listed for the case must be untouched, so an empty list stands for a
            // command line that deletes nothing.
            const bool emptied = std::find(c.emptied.begin(), c.emptied.end(), folder) != c.emptied.end();
            EXPECT_EQ(fs::exists(folder / "grumkins.dat"), !emptied) << folder;
            EXPECT_EQ(fs::exists(folder / "grumkins1.bad"), !emptied) << folder;
            EXPECT_EQ(fs::exists(folder / "keycards" / "mailroom.zib"), !emptied) << folder;
            // What the rules never name stays everywhere.
            EXPECT_TRUE(fs::exists(folder / "keycards" / "old" / "lunchroom.zib")) << folder;
            EXPECT_TRUE(fs::exists(folder / "grumkinsX.bad")) << folder;
            EXPECT_TRUE(fs::exists(folder / "data" / "a.wad")) << folder;
        }
        // Going through a link is allowed for the installation folder itself: the files in its
        // target are deleted, but the link stays.
        EXPECT_TRUE(fs::is_symlink(root / "link"));
    }
}

// Links are removed themselves; a "keycards" that is a link is not followed.
TEST_F(Uninstall, linksNeverLeadOutOfTheFolder)
{
    const fs::path outside = root / "outside";
    touch(outside / "precious.txt");
    touch(outside / "cards" / "other.zib");
    // This installation is an ordinary folder whose "keycards" is a link to cards elsewhere. Its
    // record goes, but neither the link nor what lies behind it is touched.
    const fs::path linked = root / "linked";
    touch(linked / "grumkins.dat");
    fs::create_directory_symlink(outside / "cards", linked / "keycards");
    // Here "keycards" is a real folder that contains links, one to a file and one to a folder.
    // Both are entries to be deleted like files, while their targets must survive.
    const fs::path plain = root / "plain";
    touch(plain / "keycards" / "a.zib");
    fs::create_symlink(outside / "precious.txt", plain / "keycards" / "link.zib");
    fs::create_directory_symlink(outside, plain / "keycards" / "folder");

    for (const fs::path& folder : {linked, plain}) {
        backend.arguments = {"-c" + (folder / "uninst.exe").string()};
        backend.answers = {plat::Answer::Yes};
        ZibRemove::uninstInitialize();
    }
    EXPECT_TRUE(fs::exists(outside / "cards" / "other.zib"));
    EXPECT_FALSE(fs::exists(linked / "grumkins.dat"));
    EXPECT_TRUE(fs::is_symlink(linked / "keycards"));
    EXPECT_FALSE(fs::exists(plain / "keycards" / "a.zib"));
    // is_symlink looks at the entry itself. exists follows a link, so it could not tell a removed
    // link from one whose target is gone.
    EXPECT_FALSE(fs::is_symlink(plain / "keycards" / "link.zib"));
    EXPECT_FALSE(fs::is_symlink(plain / "keycards" / "folder"));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}

// Folder mode: matched folders lose the files directly in them, then go when empty.
TEST_F(Uninstall, folderRulesEmptyAndRemoveMatchedFolders)
{
    const fs::path folder = root / "game";
    touch(folder / "saves" / "one" / "a.sav");
    touch(folder / "saves" / "two" / "deep" / "b.sav");
    touch(folder / "saves" / "loose.sav");
    fs::create_directory_symlink(folder / "saves" / "one", folder / "saves" / "three");
    ZibRemove::PathTable paths;
    paths[0] = folder.string();
    // Of the entries in "saves" that "*" matches, "one" holds only a file and disappears. "two"
    // keeps its sub-folder and so is not empty, "loose.sav" is not a folder, and "three" is a
    // link, which is not treated as a matched folder.
    ZibRemove::DeleteByRule(paths, {9, 3, "saves", "*"});
    EXPECT_FALSE(fs::exists(folder / "saves" / "one"));
    EXPECT_TRUE(fs::exists(folder / "saves" / "two" / "deep" / "b.sav"));
    EXPECT_TRUE(fs::exists(folder / "saves" / "loose.sav"));
    // The link points to "one", which no longer exists, so exists would be false here although the
    // link is still in place.
    EXPECT_TRUE(fs::is_symlink(folder / "saves" / "three"));

    // An empty base does nothing.
    paths[0].clear();
    touch(folder / "grumkins.dat");
    ZibRemove::DeleteByRule(paths, {0, 0, "", "grumkins.dat"});
    EXPECT_TRUE(fs::exists(folder / "grumkins.dat"));
}

TEST_F(Uninstall, specialFoldersComeFromTheUserFolders)
{
    const fs::path documents = root / "Documents";
    touch(documents / "grumkins.dat");
    backend.specialFolders[plat::SpecialFolder::Personal] = documents.string();
    ZibRemove::PathTable paths;
    paths[3] = backend.specialFolders[plat::SpecialFolder::Personal];
    // The pattern is in capitals and the file in small letters: names must match without regard to
    // case even on a file system that tells them apart.
    ZibRemove::DeleteByRule(paths, {3, 0, "", "GRUMKINS.DAT"});
    EXPECT_FALSE(fs::exists(documents / "grumkins.dat"));
}

// Every key of the list, as the uninstaller leaves them: empty.
void addAllKeys(plat::Registry& registry)
{
    // The list ends at an entry with a null path. A failed ASSERT leaves only this helper and not
    // the test that called it, so a test that depends on all the keys should count them
    // afterwards.
    for (const ZibRemove::KeyEntry* entry = ZibRemove::EmptyKeyList; entry->path != nullptr; ++entry) {
        ASSERT_TRUE(registry.createKey(entry->root, entry->path));
    }
}

// Works for any registry and changes nothing, so it can be used before and after the clean-up.
int countListedKeys(plat::Registry& registry)
{
    int count = 0;
    for (const ZibRemove::KeyEntry* entry = ZibRemove::EmptyKeyList; entry->path != nullptr; ++entry) {
        count += registry.openKey(entry->root, entry->path) ? 1 : 0;
    }
    return count;
}

TEST_F(Uninstall, oneCallRemovesAllTwentyOneEmptyKeys)
{
    addAllKeys(backend.registry);
    ASSERT_EQ(countListedKeys(backend.registry), 21);
    // This key is not in the list and is just as empty as the others, so being empty alone must
    // not be enough to be removed.
    backend.registry.createKey(plat::RegistryRoot::CurrentUser, "SOFTWARE\\Other");
    EXPECT_EQ(ZibRemove::uninstUnInitialize(), 0);
    // A key with sub-keys cannot be deleted, so for one call to suffice the nested keys have to go
    // before their parents.
    EXPECT_EQ(countListedKeys(backend.registry), 0);
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::ClassesRoot, ".zib"));
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard"));
    EXPECT_TRUE(backend.registry.openKey(plat::RegistryRoot::CurrentUser, "SOFTWARE\\Other"));
    // Nothing left to do: a second call changes nothing and fails silently.
    EXPECT_EQ(ZibRemove::uninstUnInitialize(), 0);
}

TEST_F(Uninstall, aKeyWithAValueStaysAndSoDoItsParents)
{
    addAllKeys(backend.registry);
    const char* command = "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell\\open\\command";
    // The value sits in the innermost key. That key must stay because of it, and then "open",
    // "shell" and the key above them stay because each still has a sub-key. MemoryRegistry would
    // delete a key that has values, so the library has to look for them before it deletes.
    backend.registry.setValue(plat::RegistryRoot::LocalMachine, command, "", "zib.exe \"%1\"");
    // An empty sub-key that is not removed has the same effect as a value: it keeps "ZIb.exe" in
    // place while its sibling "shell" goes.
    backend.registry.createKey(plat::RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\SupportedTypes");
    ZibRemove::uninstUnInitialize();
    for (const char* kept : {command, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell\\open",
                             "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell", "SOFTWARE\\Classes\\zibDureduvuRoKeyCard"}) {
        EXPECT_TRUE(backend.registry.openKey(plat::RegistryRoot::LocalMachine, kept)) << kept;
    }
    // A key that stays does not end the work: its empty siblings and the other branches are still
    // removed.
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::LocalMachine,
                                          "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\DefaultIcon"));
    EXPECT_TRUE(backend.registry.openKey(plat::RegistryRoot::ClassesRoot, "Applications\\ZIb.exe"));
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\shell"));
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::ClassesRoot, ".zib"));
    EXPECT_FALSE(backend.registry.openKey(plat::RegistryRoot::CurrentUser, "SOFTWARE\\Quenmarl Interactive"));
}

#ifdef ZIB_REMOVE_HOST
// The built library, loaded by a stand-in uninstaller without a display: the question
// gets the safe answer No on standard error, the registry file loses its empty keys.
TEST_F(Uninstall, theLibraryWorksLoadedByAnotherProgram)
{
    const fs::path folder = install("game");
    const fs::path config = root / "config";
    {
        plat::headless::Backend own;  // a file registry needs the debug service
        auto files = plat::makePosixFileSystem();
        auto registry = plat::makeFileRegistry(*files, (config / "zib" / "registry").string());
        addAllKeys(*registry);
        // The value gives the spawned process something it must leave alone, and the file compared
        // at the end shows it unchanged.
        registry->setValue(plat::RegistryRoot::CurrentUser, "SOFTWARE\\Kept", "v", "1");
    }
    const std::string output = (root / "out.txt").string();
    const std::string xdg = "XDG_CONFIG_HOME=" + config.string();
    const std::string library = ZIB_REMOVE_LIBRARY;
    const std::string host = ZIB_REMOVE_HOST;
    const std::string option = "-c" + (folder / "zib_remove.so").string();
    // The host opens argv[1] as the library and leaves the option after it for the library to
    // read. posix_spawn wants an array of char* closed by a null pointer, and the strings behind
    // these pointers must live until it returns.
    std::vector<char*> argv = {const_cast<char*>(host.c_str()), const_cast<char*>(library.c_str()),
                               const_cast<char*>(option.c_str()), nullptr};
    // The environment is built anew instead of copied, so that the child uses the registry file
    // and home folder of this test and not those of the person running it.
    std::vector<std::string> environment = {xdg, "HOME=" + root.string(), "SDL_VIDEODRIVER=offscreen"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // Passed on are only the variables of the dynamic loader and of the sanitizers, and PATH;
        // the built library may not load without the first of these.
        if (entry.starts_with("LD_") || entry.starts_with("ASAN_") || entry.starts_with("UBSAN_")
            || entry.starts_with("PATH=")) {
            environment.emplace_back(entry);
        }
    }
    // The pointers are collected only after the last string has been added, because a growing
    // vector moves its strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to the file. The question is printed on standard error, so it does
    // not mix with the two numbers compared below.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    // posix_spawn reports failure by returning an error number, not by -1 and errno.
    ASSERT_EQ(posix_spawn(&child, host.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The host returns 2 without arguments, 3 when the library does not load and 4 when an export
    // is missing, so another status points to the cause.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The host prints the results of the two exports, and both must be 0.
    EXPECT_EQ(readFile(output), "0 0\n");
    EXPECT_TRUE(fs::exists(folder / "grumkins.dat"));

    // The keys left over, such as "Applications" and "SOFTWARE\Classes", came into being as
    // parents of the listed keys. They are not in the list themselves, so they stay although they
    // are empty now.
    EXPECT_EQ(readFile(config / "zib" / "registry"), "[HKEY_CLASSES_ROOT]\n[HKEY_CLASSES_ROOT\\Applications]\n[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\SOFTWARE]\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Kept]\nv=1\n[HKEY_LOCAL_MACHINE]\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Applications]\n");
}
#endif

} // namespace
