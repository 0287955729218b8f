/*
 * Checks the export and import of key-card files, moving files, finding the Desktop, and the
 * organiser screen that puts export and import behind buttons. KeyCardTest models two machines:
 * play() switches the working folder and the backend's Desktop together, so calls made afterwards
 * act on the machine chosen last. OrganiserTest builds on that fixture with a screen, a signed-in
 * player and a picture archive, and drives the organiser by setting the global mouse state and
 * sending it a notification. Results are judged by the files left on disk as well as by the
 * returned lists, since a refused file must stay where it was with its bytes unchanged.
 */
#include "engine/core/service.h"
#include "engine/files/file.h"
#include "engine/input/input_events.h"
#include "game/activity_tables.h"
#include "game/key_card_file.h"
#include "game/organiser.h"
#include "game/player_profile.h"
#include "tests/game/game_assets.h"
#include "tests/game/organiser_pictures.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>
#include <platform/user_folders.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ZibTest::readFile;
using ZibTest::writeFile;

// Two players' machines in one temporary folder: each an installation (the working
// folder while it plays) and a Desktop.
class KeyCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        for (const char* folder : {"a/install", "a/Desktop", "b/install", "b/Desktop"}) {
            fs::create_directories(root / folder);
        }
        // Remembered before play() changes it: the working folder belongs to the whole process,
        // and later tests would otherwise start in a folder that no longer exists.
        previousFolder = fs::current_path();
        play("a");
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time that folder is removed.
    void TearDown() override { fs::current_path(previousFolder); }

    // Makes the machine's installation the working folder and its Desktop the user's.
    void play(const std::string& machine)
    {
        fs::current_path(root / machine / "install");
        // Paths looked up under the previous working folder must not answer for the new one.
        Ombrel::forgetPathCache();
        backend.desktopFolder = (root / machine / "Desktop").string();
    }
    fs::path desktop(const std::string& machine) const { return root / machine / "Desktop"; }
    // Accepted files end up here, below the machine's working folder. SetUp does not create the
    // folder, which lets a test put a symbolic link in its place.
    fs::path kept(const std::string& machine) const { return root / machine / "install" / "keycards"; }

    // Declared first, so it is constructed before the other members and destroyed after them,
    // those of derived fixtures included.
    plat::headless::Backend backend;
    ZibTest::TempFolder tempFolder{"keycards"};     // goes with the fixture
    fs::path root;
    fs::path previousFolder;
};

// Follows one card through the whole exchange: export on machine a, a plain file copy between the
// Desktops, then import on machine b, which moves the file into b's keycards folder and adds the
// card to the taker's record.
TEST_F(KeyCardTest, ACardSavedOnOneDesktopIsReceivedOnAnotherMachine)
{
    PlayerProfile giver;
    giver.selectPlayer(grumkinNames[0]);
    // The call is not given a profile. The giver has only just signed in and was never handed
    // LunchRoom here, yet the file is written.
    ASSERT_EQ(exportKeyCard("LunchRoom", desktopFolder().chars()), KeyCardExport::written);
    const std::string written = readFile(desktop("a") / "LunchRoom.zib");
    EXPECT_EQ(written, "[Cards]\r\nLunchRoom\r\n\r\n");

    // Saved again: the file stays as it is, even after it was changed by hand.
    writeFile(desktop("a") / "LunchRoom.zib", "[Cards]\r\nLunchRoom\r\n\r\n; mine\r\n");
    EXPECT_EQ(exportKeyCard("LunchRoom", desktopFolder().chars()), KeyCardExport::alreadyThere);
    // The extra last line makes the file differ from a fresh export, so writing the same card over
    // it would show up here.
    EXPECT_EQ(readFile(desktop("a") / "LunchRoom.zib"), "[Cards]\r\nLunchRoom\r\n\r\n; mine\r\n");

    // The child carries the file to another machine's Desktop.
    fs::copy_file(desktop("a") / "LunchRoom.zib", desktop("b") / "LunchRoom.zib");
    play("b");
    PlayerProfile taker;
    taker.selectPlayer(grumkinNames[1]);
    // Taken before the import, so the check below can ask for exactly one card more without
    // relying on what a new player starts with.
    const std::vector<Kestrum::String> before = taker.cardList();
    const KeyCardImport got = importKeyCards(taker, desktopFolder().chars());
    EXPECT_TRUE(got.desktopKnown);
    // The lists answer different questions: moved names the files taken off the Desktop, added the
    // cards new to this player. Here both hold LunchRoom, but a held card is moved without being
    // added, and a file kept earlier can be added without a move. The size is asserted because the
    // next line reads element 0.
    ASSERT_EQ(got.moved.size(), 1u);
    EXPECT_STREQ(got.moved[0].chars(), "LunchRoom");
    ASSERT_EQ(got.added.size(), 1u);
    EXPECT_STREQ(got.added[0].chars(), "LunchRoom");
    EXPECT_TRUE(got.refused.empty());
    EXPECT_FALSE(fs::exists(desktop("b") / "LunchRoom.zib"));
    // The hand-written line arrives too, which shows that the import moves the file itself and
    // does not write a new one.
    EXPECT_EQ(readFile(kept("b") / "LunchRoom.zib"), "[Cards]\r\nLunchRoom\r\n\r\n; mine\r\n");
    EXPECT_EQ(taker.cardList().size(), before.size() + 1);

    // The record was saved: read afresh, the card is there.
    PlayerProfile reread;
    reread.selectPlayer(grumkinNames[1]);
    bool held = false;
    for (const Kestrum::String& card : reread.cardList()) {
        held = held || std::string(card.chars()) == "LunchRoom";
    }
    EXPECT_TRUE(held);
}

// Separates taking a file from gaining a card. The first player holds Dispatch already, so the
// file moves and the card list stays the same. The second player does not, and gains the card from
// the file the first import left in keycards.
TEST_F(KeyCardTest, AFileForACardAlreadyHeldIsTakenAndAddsNothing)
{
    PlayerProfile player;
    player.selectPlayer(grumkinNames[2]);
    ASSERT_TRUE(player.addKeyCard("Dispatch"));
    const std::size_t held = player.cardList().size();
    // Any content that reads as a text database names the card by the file's name.
    writeFile(desktop("a") / "Dispatch.zib", "[Whatever]\r\nSomething=else\r\n");
    const KeyCardImport got = importKeyCards(player, desktopFolder().chars());
    ASSERT_EQ(got.moved.size(), 1u);
    EXPECT_TRUE(got.added.empty());
    EXPECT_EQ(player.cardList().size(), held);
    EXPECT_TRUE(fs::exists(kept("a") / "Dispatch.zib"));

    // A second file of the same name stays on the Desktop; the kept one still counts.
    writeFile(desktop("a") / "Dispatch.zib", "[Cards]\r\nDispatch\r\n");
    PlayerProfile other;
    // Both players use the same installation and so the same keycards folder. The new Desktop file
    // cannot replace the kept one, so moved is empty, while the kept file still yields one added
    // card.
    other.selectPlayer(grumkinNames[3]);
    const KeyCardImport again = importKeyCards(other, desktopFolder().chars());
    EXPECT_TRUE(again.moved.empty());
    ASSERT_EQ(again.added.size(), 1u);
    EXPECT_STREQ(again.added[0].chars(), "Dispatch");
    EXPECT_EQ(readFile(desktop("a") / "Dispatch.zib"), "[Cards]\r\nDispatch\r\n");
}

TEST_F(KeyCardTest, TheImportOfOneActivityTakesOnlyItsFile)
{
    PlayerProfile player;
    player.selectPlayer(grumkinNames[4]);
    writeFile(desktop("a") / "Dispatch.zib", "[Cards]\r\nDispatch\r\n");
    writeFile(desktop("a") / "LunchRoom.zib", "[Cards]\r\nLunchRoom\r\n");
    // The import takes the activity's index, not its name. Both files are good, so Dispatch.zib
    // staying behind is due to the index alone.
    const KeyCardImport got = importKeyCard(player, desktopFolder().chars(), activityIndex("LunchRoom"));
    ASSERT_EQ(got.moved.size(), 1u);
    EXPECT_STREQ(got.moved[0].chars(), "LunchRoom");
    ASSERT_EQ(got.added.size(), 1u);
    EXPECT_STREQ(got.added[0].chars(), "LunchRoom");
    EXPECT_TRUE(fs::exists(desktop("a") / "Dispatch.zib"));
    // No activity of that number: nothing moves.
    EXPECT_TRUE(importKeyCard(player, desktopFolder().chars(), activityCount).moved.empty());
    EXPECT_TRUE(fs::exists(desktop("a") / "Dispatch.zib"));
}

TEST_F(KeyCardTest, ADamagedFileStaysOnTheDesktopAndGivesNoCard)
{
    struct Case {
        const char* what;
        std::string bytes;      // empty with folder set: a folder of the file's name
        bool folder;
        // A syntaxError is compared with the status in the refusal. The value missing only selects
        // the check of the message text further down.
        Ombrel::LoadStatus status;
    };
    // The last case gives its length explicitly: one bracket, three binary bytes, a line end of
    // two bytes and three tabs make 9. The empty file and the folder share the status missing, so
    // both are expected to be reported as if there were no file.
    const Case cases[] = {
        {"a topic without its bracket", "[Cards\r\nLunchRoom\r\n", false, Ombrel::LoadStatus::syntaxError},
        {"entries nested too deep", "[Cards]\r\n\t\tLunchRoom\r\n", false, Ombrel::LoadStatus::syntaxError},
        {"an empty file", "", false, Ombrel::LoadStatus::missing},
        {"a folder", "", true, Ombrel::LoadStatus::missing},
        {"binary bytes", std::string("[\xff\x01\x02\r\n\t\t\t", 9), false, Ombrel::LoadStatus::syntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kept("a"));
        // A refused item stays on the Desktop, so the previous case has left a file or a folder of
        // this name. remove_all clears either, and also accepts that nothing is there on the first
        // round.
        fs::remove_all(desktop("a") / "DoorVault.zib");
        if (c.folder) {
            fs::create_directory(desktop("a") / "DoorVault.zib");
        } else {
            writeFile(desktop("a") / "DoorVault.zib", c.bytes);
        }
        PlayerProfile player;
        player.selectPlayer(grumkinNames[4]);
        const std::size_t held = player.cardList().size();
        const KeyCardImport got = importKeyCards(player, desktopFolder().chars());
        EXPECT_TRUE(got.moved.empty());
        EXPECT_TRUE(got.added.empty());
        ASSERT_EQ(got.refused.size(), 1u);
        EXPECT_STREQ(got.refused[0].activity.chars(), "DoorVault");
        if (c.status == Ombrel::LoadStatus::syntaxError) {
            EXPECT_EQ(got.refused[0].reason.status, c.status);
            EXPECT_NE(std::string(got.refused[0].reason.message.chars()).find("DoorVault"), std::string::npos);
        }
        // Files are named as the system names them, with one kind of separator.
        const std::string shownPath = (desktop("a") / "DoorVault.zib").string();
        EXPECT_EQ(std::string(got.refused[0].reason.message.chars()).find('\\'), std::string::npos);
        EXPECT_NE(backend.debugText().find("Key card " + shownPath + " is not a key-card file"), std::string::npos);
        if (c.status == Ombrel::LoadStatus::missing) {
            EXPECT_STREQ(got.refused[0].reason.message.chars(), ("Database DoorVault: no file " + shownPath).c_str());
        }
        EXPECT_EQ(player.cardList().size(), held);
        // The refused file must not reach keycards, because a kept file counts for each player who
        // imports later.
        EXPECT_FALSE(fs::exists(kept("a") / "DoorVault.zib"));
        if (!c.folder) {
            EXPECT_EQ(readFile(desktop("a") / "DoorVault.zib"), c.bytes);
        }
        // Saving that card does not replace what is there either.
        if (!c.bytes.empty()) {
            // Reached only by the cases with bytes of their own; the empty file and the folder are
            // left out of this check.
            EXPECT_EQ(exportKeyCard("DoorVault", desktopFolder().chars()), KeyCardExport::alreadyThere);
            EXPECT_EQ(readFile(desktop("a") / "DoorVault.zib"), c.bytes);
        }
    }
}

TEST_F(KeyCardTest, AKeyCardFolderThatIsALinkTakesNothingThroughIt)
{
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile(elsewhere / "DayCare.zib", "[Cards]\r\nDayCare\r\n");     // behind the link already
    fs::create_directory_symlink(elsewhere, kept("a"));
    writeFile(desktop("a") / "Dispatch.zib", "[Cards]\r\nDispatch\r\n");
    PlayerProfile player;
    player.selectPlayer(grumkinNames[2]);
    const std::size_t held = player.cardList().size();

    const KeyCardImport got = importKeyCards(player, desktopFolder().chars());
    // The flag tells the caller why nothing moved: the Dispatch file itself is well formed and
    // would be accepted with an ordinary folder. The good DayCare file behind the link would add a
    // card if the import read through it, which the unchanged card count rules out.
    EXPECT_TRUE(got.folderIsLink);
    EXPECT_TRUE(got.moved.empty());
    EXPECT_TRUE(got.added.empty());
    ASSERT_EQ(got.refused.size(), 1u);
    EXPECT_STREQ(got.refused[0].activity.chars(), "Dispatch");
    EXPECT_STREQ(got.refused[0].reason.message.chars(),
                 ((desktop("a") / "Dispatch.zib").string() + " stays on the Desktop: keycards is a symbolic link").c_str());
    EXPECT_EQ(readFile(desktop("a") / "Dispatch.zib"), "[Cards]\r\nDispatch\r\n");
    EXPECT_FALSE(fs::exists(elsewhere / "Dispatch.zib"));
    EXPECT_EQ(player.cardList().size(), held) << "nothing behind the link counts";
    EXPECT_TRUE(fs::is_symlink(kept("a")));
}

TEST_F(KeyCardTest, OnlyActivityNamesMakePathsAndAnUnknownDesktopTouchesNothing)
{
    // The name becomes part of a path, so it has to match an activity exactly. Joined to the
    // Desktop, "../LunchRoom" would give a/LunchRoom.zib, the file looked for after the loop. The
    // last entry shows that case matters here as well.
    for (const char* name : {"../LunchRoom", "..\\..\\grumkins", "Lunch/Room", "", "lunchroom"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exportKeyCard(name, desktopFolder().chars()), KeyCardExport::notAnActivity);
    }
    EXPECT_TRUE(fs::is_empty(desktop("a")));
    EXPECT_FALSE(fs::exists(root / "a" / "LunchRoom.zib"));

    writeFile(desktop("a") / "Dispatch.zib", "[Cards]\r\nDispatch\r\n");
    // With no Desktop path the export answers noDesktop. The activity name is a valid one this
    // time, so the answer comes from the folder and not from the name.
    backend.desktopFolder.clear();
    EXPECT_EQ(exportKeyCard("Dispatch", desktopFolder().chars()), KeyCardExport::noDesktop);
    PlayerProfile player;
    player.selectPlayer(grumkinNames[5]);
    const KeyCardImport got = importKeyCards(player, desktopFolder().chars());
    // This is what distinguishes an unknown Desktop from one that merely holds no key cards; the
    // moved list is empty in both situations.
    EXPECT_FALSE(got.desktopKnown);
    EXPECT_TRUE(got.moved.empty());
    EXPECT_TRUE(fs::exists(desktop("a") / "Dispatch.zib"));
}

TEST(MoveFile, NeverReplacesAndMovesOnlyRegularFiles)
{
    plat::headless::Backend backend;
    const ZibTest::TempFolder folder("move");
    const fs::path& root = folder.path();
    writeFile(root / "a", "one");
    writeFile(root / "b", "two");
    plat::FileSystem& files = plat::files();
    // A plain POSIX rename replaces an existing target, so this refusal has to come from moveFile.
    // Both files must keep their contents.
    EXPECT_FALSE(files.moveFile((root / "a").string(), (root / "b").string()));
    EXPECT_EQ(readFile(root / "a"), "one");
    EXPECT_EQ(readFile(root / "b"), "two");
    EXPECT_TRUE(files.moveFile((root / "a").string(), (root / "c").string()));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_EQ(readFile(root / "c"), "one");
    fs::create_symlink(root / "b", root / "link");
    fs::create_directory(root / "folder");
    // The link points to the regular file b, so a check that followed it would let the move
    // through. The link itself is what gets judged.
    EXPECT_FALSE(files.moveFile((root / "link").string(), (root / "d").string()));
    EXPECT_FALSE(files.moveFile((root / "folder").string(), (root / "e").string()));
    EXPECT_FALSE(files.moveFile((root / "missing").string(), (root / "f").string()));
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    EXPECT_FALSE(fs::exists(root / "d"));
    // Onto another file system when /dev/shm is one: copied, then the original removed.
    if (fs::is_directory("/dev/shm")) {
        // Borrowing the temporary folder's name keeps this folder apart from other entries in the
        // shared /dev/shm.
        const fs::path other = fs::path("/dev/shm") / root.filename();
        fs::create_directory(other);
        EXPECT_TRUE(files.moveFile((root / "c").string(), (other / "c").string()));
        EXPECT_EQ(readFile(other / "c"), "one");
        EXPECT_FALSE(fs::exists(root / "c"));
        writeFile(root / "g", "three");
        // The refusal to replace has to hold on this route too, where the contents are copied
        // instead of the entry being renamed.
        EXPECT_FALSE(files.moveFile((root / "g").string(), (other / "c").string()));
        EXPECT_EQ(readFile(root / "g"), "three");
        EXPECT_EQ(readFile(other / "c"), "one");
        // This folder lies outside the temporary one, so nothing else removes it.
        fs::remove_all(other);
    }
}

TEST(XdgDesktop, FollowsTheUserDirsRules)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string userDirs;   // the text of user-dirs.dirs, "" when there is none
        const char* desktop;
    };
    // The order of choice is an absolute XDG_DESKTOP_DIR variable, then the entry in
    // user-dirs.dirs, then Desktop below the home folder, then an empty string without a home. A
    // trailing slash is dropped, so "/srv/desk/" gives "/srv/desk". An entry has to be absolute or
    // start with $HOME as a whole word; "Desk" and "$HOMEX/d" both fall through to
    // /home/kid/Desktop.
    const Case cases[] = {
        {"the variable wins", {{"XDG_DESKTOP_DIR", "/srv/desk/"}, {"HOME", "/home/kid"}},
         "XDG_DESKTOP_DIR=\"$HOME/Other\"\n", "/srv/desk"},
        {"user-dirs.dirs under $HOME", {{"HOME", "/home/kid"}},
         "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n",
         "/home/kid/Рабочий стол"},
        {"an absolute entry with escapes", {{"HOME", "/home/kid"}},
         "XDG_DESKTOP_DIR = \"/data/my \\\"desk\\\"\"\n", "/data/my \"desk\""},
        {"$HOME alone is the home folder", {{"HOME", "/home/kid"}}, "XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/kid"},
        {"a relative entry is ignored", {{"HOME", "/home/kid"}}, "XDG_DESKTOP_DIR=\"Desk\"\n", "/home/kid/Desktop"},
        {"$HOMEX is not $HOME", {{"HOME", "/home/kid"}}, "XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", "/home/kid/Desktop"},
        {"no file", {{"HOME", "/home/kid"}}, "", "/home/kid/Desktop"},
        {"a relative variable is ignored", {{"XDG_DESKTOP_DIR", "desk"}, {"HOME", "/home/kid"}}, "",
         "/home/kid/Desktop"},
        {"no home and no variable", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string asked;
        const std::string got = plat::xdgDesktopFolder(
            [&](const char* name) {
                const auto found = c.environment.find(name);
                // An unset variable reads as an empty string, so the function under test cannot
                // tell unset from empty.
                return found != c.environment.end() ? found->second : std::string();
            },
            [&](const std::string& path) {
                asked = path;
                return c.userDirs;
            });
        EXPECT_EQ(got, c.desktop);
        // The path is checked only where the file has to be consulted: a home is known and no
        // variable is set. Each such case uses the home /home/kid, so one expected path is enough.
        if (c.environment.count("HOME") != 0 && c.environment.count("XDG_DESKTOP_DIR") == 0) {
            EXPECT_EQ(asked, "/home/kid/.config/user-dirs.dirs");
        }
    }
}

// The organiser over a screen of its own, with the pictures of its archive.
class OrganiserTest : public KeyCardTest {
protected:
    // The base SetUp has to come first, because it makes a/install the working folder and "data"
    // and the player's records are relative to that.
    void SetUp() override
    {
        KeyCardTest::SetUp();
        fs::create_directories("data");
        Assets::writeFile("data/dadidiri.wad", GameTest::organiserArchive());
        profile.selectPlayer(grumkinNames[0]);
        organiser.profile = &profile;
        organiser.setClient(&client);
        organiser.attach();
    }
    void TearDown() override
    {
        // Detached while profile, screen and client still exist. Members are destroyed in reverse
        // order, so client goes before organiser.
        organiser.detach();
        KeyCardTest::TearDown();
    }

    // A mouse event at stage coordinates, as the input dispatch delivers it.
    void mouseAt(int x, int y, bool down)
    {
        // The notification carries only its sender, so position and button have to be in the
        // globals before onNotify is called.
        Ombrel::mouseX = x;
        Ombrel::mouseY = y;
        Ombrel::mouseDown = down ? 1 : 0;
        organiser.onNotify(&organiser.mouse);
    }
    // The icons stand in one row, 32 units apart: index 0 is at -150, index 3 at -150 + 96 = -54.
    static int iconX(int i) { return -150 + 32 * i; }

    // Takes the place of the locker that owns the organiser. It counts the notifications it gets,
    // so a test can see whether the locker was told of new cards.
    struct Client : Ombrel::Service {
        Kestrum::Node& managerList() override { return list; }
        void onNotify(Ombrel::Service*) override { ++notified; }
        Kestrum::Node list;
        int notified = 0;
    };

    PlayerProfile profile;
    Ombrel::Screen screen{0, 0, 0, 640, 480, true, true};
    // Takes the address of screen, which therefore has to be declared before it.
    DadIdiri organiser{&screen};
    Client client;
};

TEST_F(OrganiserTest, OpeningTakesTheInputAndClosingGivesItBack)
{
    EXPECT_EQ(Ombrel::exclusiveClient, nullptr);
    EXPECT_FALSE(organiser.body.visible);
    organiser.open();
    EXPECT_EQ(Ombrel::exclusiveClient, &organiser);
    EXPECT_TRUE(organiser.mouse.isActive());
    EXPECT_TRUE(organiser.body.visible);
    EXPECT_TRUE(organiser.dimmer.visible);
    // A new player holds the mail room's card from the start, and the mail room is activity 0, so
    // this icon shows at once.
    EXPECT_TRUE(organiser.cardIcons[0].visible);
    EXPECT_EQ(organiser.selectedCard, -1);

    // The close button's press closes it and hands the input back.
    mouseAt(150, 120, true);
    EXPECT_FALSE(organiser.isOpen);
    EXPECT_EQ(Ombrel::exclusiveClient, nullptr);
    EXPECT_FALSE(organiser.mouse.isActive());
    EXPECT_FALSE(organiser.body.visible);
    for (int i = 0; i < activityCount; ++i) {
        EXPECT_FALSE(organiser.cardIcons[i].visible) << i;
    }
}

TEST_F(OrganiserTest, PickingACardAndSavingItWritesTheFile)
{
    ASSERT_TRUE(profile.addKeyCard("LunchRoom"));
    const int lunch = activityIndex("LunchRoom");
    organiser.open();
    EXPECT_TRUE(organiser.cardIcons[lunch].visible);
    // The save button does nothing before a card is picked; the mail room's cannot be.
    mouseAt(0, 120, true);
    EXPECT_TRUE(fs::is_empty(desktop("a")));
    // A pick is sent as two events at one place, a move with the button up and then a press. The
    // mail room's icon is visible, yet the selection stays at -1, the value for no card.
    mouseAt(iconX(0), -100, false);
    mouseAt(iconX(0), -100, true);
    EXPECT_EQ(organiser.selectedCard, -1);
    // A card not held has no icon to pick.
    mouseAt(iconX(activityIndex("Dispatch")), -100, false);
    mouseAt(iconX(activityIndex("Dispatch")), -100, true);
    EXPECT_EQ(organiser.selectedCard, -1);

    mouseAt(iconX(lunch), -100, false);
    // The highlight comes from the move alone, before any press.
    EXPECT_TRUE(organiser.cardHighlights[lunch].visible);
    mouseAt(iconX(lunch), -100, true);
    EXPECT_EQ(organiser.selectedCard, lunch);
    mouseAt(0, 120, true);
    EXPECT_EQ(readFile(desktop("a") / "LunchRoom.zib"), "[Cards]\r\nLunchRoom\r\n\r\n");
    EXPECT_STREQ(organiser.voice.name(), "vo2aMP_005");
}

TEST_F(OrganiserTest, ReceivingShowsTheNewCardAndTellsTheLocker)
{
    writeFile(desktop("a") / "SimulationRoom.zib", "[Cards]\r\nSimulationRoom\r\n");
    const int room = activityIndex("SimulationRoom");
    organiser.open();
    EXPECT_FALSE(organiser.cardIcons[room].visible);
    mouseAt(-150, 120, true);
    // The icon appears while the organiser stays open, so receiving updates the row of cards
    // itself.
    EXPECT_TRUE(organiser.cardIcons[room].visible);
    EXPECT_EQ(client.notified, 1);
    EXPECT_STREQ(organiser.voice.name(), "vo2aMP_004");
    EXPECT_TRUE(fs::exists(kept("a") / "SimulationRoom.zib"));

    // Again, with every card already held: nothing is said and the locker is not told.
    organiser.playVoice("vo2aMP_003");
    mouseAt(-150, 120, true);
    EXPECT_EQ(client.notified, 1);
    EXPECT_STREQ(organiser.voice.name(), "vo2aMP_003");
}

} // namespace
