// The door vault's level data: the keys of a level topic, their defaults and
// carried-over values, the door layout, and levels the vault cannot build.
#include "activities/doorvault/vault_level.h"

#include "engine/files/database.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A level topic parsed from text; the database is shared by name, so each test
// replaces its tree.
Kestrum::Node* levelOf(const std::string& text, const char* topic = "Level1")
{
    // The node returned below sits in this shared database's tree, so use it before the next call,
    // which parses new text over that tree.
    Ombrel::Database* db = Ombrel::Database::open("DoorVaultLevelTest", "dat");
    const Ombrel::LoadResult r = db->tryParse(text.c_str());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this helper has to
    // return a node. A failed parse is recorded and the lookup still runs.
    EXPECT_TRUE(r.ok()) << r.message.chars();
    return db->topic(nullptr)->find(topic);
}

// Three tracks of 4, 5 and 6 doors; every door leads to door 0 of the next track.
const std::string threeTracks = "Tracks\r\n"
                                "\tTop\r\n"
                                "\t\tyellow=1,0\r\n\t\tred=1,0\r\n\t\tgreen=1,0\r\n\t\tbubble=1,0\r\n"
                                "\tMiddle\r\n"
                                "\t\tyellow=2,0\r\n\t\tnolight=2,0\r\n\t\tyellow=2,0\r\n\t\tyellow=2,0\r\n\t\tbubble=2,0\r\n"
                                "\tBottom\r\n"
                                "\t\tyellow=0,0\r\n\t\tyellow=0,0\r\n\t\tyellow=0,0\r\n"
                                "\t\tyellow=0,0\r\n\t\tyellow=0,0\r\n\t\tgreen=0,3\r\n";

TEST(DoorVaultLevel, readsEveryKey)
{
    // Most values here differ from what a level gets when it leaves the key out, so an ignored key
    // shows up as a failed check. SeeBubbles stands without a value and still counts as true.
    // SockSpeed and QVRSpeed must not make the read fail.
    Kestrum::Node* level = levelOf("[Level1]\r\nSpeed=4\r\nSkarle=medium\r\nPlayPimGiggleOnlyWhenOnHerRow=false\r\n"
                                   "hobbinaxSockTime=25\r\nSeePim=1\r\nSeeBubbles\r\nSkarleReturns=30\r\n"
                                   "SockSpeed=9\r\nQVRSpeed=9\r\nSocks=3\r\nPim=2,5\r\n" +
                                   threeTracks);
    // Stops the test here if the topic was not found, before the null node reaches the reader.
    ASSERT_NE(level, nullptr);
    VaultLevelData data;
    Kestrum::String error;
    ASSERT_TRUE(readVaultLevel(level, data, error)) << error.chars();
    EXPECT_STREQ(error.chars(), "");
    EXPECT_EQ(data.trackSpeed, 4);
    EXPECT_EQ(data.skarleLevel, 2);
    EXPECT_FALSE(data.giggleOnlyOnPimTrack);
    // The level gives the sock time in seconds and the data holds milliseconds: 25 becomes 25000.
    // SkarleReturns below keeps the number as written, 30.
    EXPECT_EQ(data.sockTime, 25000);
    EXPECT_TRUE(data.seePim);
    EXPECT_TRUE(data.seeBubbles);
    EXPECT_EQ(data.skarleReturns, 30);
    EXPECT_EQ(data.sockLanes, 3);
    // Door 5 is the last of the six on track 2, the highest reference that is still valid; the
    // rejected levels below try 2,6.
    EXPECT_EQ(data.pimDoor.track, 2);
    EXPECT_EQ(data.pimDoor.door, 5);
    // ASSERT, since the checks after it index tracks 0 to 2 and would read past the end of a
    // shorter list.
    ASSERT_EQ(data.tracks.size(), 3u);
    EXPECT_EQ(data.tracks[0].size(), 4u);
    EXPECT_EQ(data.tracks[1].size(), 5u);
    EXPECT_EQ(data.tracks[2].size(), 6u);
    EXPECT_EQ(data.tracks[0][1].kind, vaultRed);
    EXPECT_EQ(data.tracks[0][2].kind, vaultGreen);
    EXPECT_EQ(data.tracks[1][1].kind, vaultNoLight);
    EXPECT_EQ(data.tracks[1][4].kind, vaultBubble);
    // The last door is the one whose link has a door other than 0, so it shows that the second
    // field of a link is kept.
    EXPECT_EQ(data.tracks[2][5].link.track, 0);
    EXPECT_EQ(data.tracks[2][5].link.door, 3);
    // One bubble door on the top track and one on the middle track: two in all, and on different
    // tracks, which sets the flag below.
    EXPECT_EQ(data.bubbleCount, 2);
    EXPECT_TRUE(data.multiTrackBubbles);
}

TEST(DoorVaultLevel, defaultsAndCarriedValues)
{
    // Both reads fill this same object. A fresh one for the second level would have no earlier
    // values to carry over.
    VaultLevelData data;
    Kestrum::String error;
    ASSERT_TRUE(readVaultLevel(levelOf("[Level1]\r\nSpeed=6\r\nhobbinaxSockTime=20\r\nSkarle=no\r\nSocks=2\r\n"
                                       "SeePim\r\nPim=0,0\r\n" + threeTracks),
                               data, error))
        << error.chars();
    EXPECT_EQ(data.skarleLevel, 0);
    // The next level leaves Speed and the sock time out: they stay; the rest
    // falls back to its defaults.
    ASSERT_TRUE(readVaultLevel(levelOf("[Level2]\r\nPim=1,2\r\n" + threeTracks, "Level2"), data, error))
        << error.chars();
    EXPECT_EQ(data.trackSpeed, 6);
    EXPECT_EQ(data.sockTime, 20000);
    // The first level set this to 0, so 1 shows that a missing Skarle key is reset and not carried
    // over. Socks (2, now 0) and SeePim (true, now false) work the same way.
    EXPECT_EQ(data.skarleLevel, 1);
    EXPECT_EQ(data.sockLanes, 0);
    EXPECT_FALSE(data.seePim);
    EXPECT_FALSE(data.seeBubbles);
    EXPECT_TRUE(data.giggleOnlyOnPimTrack);
    EXPECT_EQ(data.skarleReturns, 0);
    EXPECT_EQ(data.pimDoor.track, 1);
    EXPECT_EQ(data.pimDoor.door, 2);
}

TEST(DoorVaultLevel, skarleWordsAreExact)
{
    // The words are compared with their case. Whatever is not exactly "no", "medium" or "high"
    // gives 1, the same as leaving the key out, so "No" does not turn Skarle off.
    struct Case {
        const char* value;
        int level;
    } cases[] = {{"no", 0}, {"No", 1}, {"medium", 2}, {"high", 3}, {"HIGH", 1}, {"low", 1}, {"", 1}};
    for (const Case& c : cases) {
        VaultLevelData data;
        Kestrum::String error;
        // The middle track of threeTracks has five doors, so Skarle's start at door 3 exists and
        // no word is rejected for want of it.
        ASSERT_TRUE(readVaultLevel(levelOf("[Level1]\r\nSkarle=" + std::string(c.value) + "\r\nPim=0,0\r\n" +
                                           threeTracks),
                                   data, error))
            << error.chars();
        EXPECT_EQ(data.skarleLevel, c.level) << c.value;
    }
}

TEST(DoorVaultLevel, bubblesOnOneTrackGiveNoMultiTrackHint)
{
    VaultLevelData data;
    Kestrum::String error;
    // Skarle=no is needed here: track 1 has a single door, and with any other value the level
    // would be rejected because Skarle starts at door 3 of that track.
    ASSERT_TRUE(readVaultLevel(levelOf("[Level1]\r\nSkarle=no\r\nPim=0,0\r\nTracks\r\n"
                                       "\ta\r\n\t\tbubble=1,0\r\n\t\tbubble=1,0\r\n"
                                       "\tb\r\n\t\tyellow=0,1\r\n"
                                       "\tc\r\n\t\tyellow=0,0\r\n"),
                               data, error))
        << error.chars();
    EXPECT_EQ(data.bubbleCount, 2);
    // The flag depends on how many tracks hold bubbles, not on how many bubbles there are: both
    // are on track 0.
    EXPECT_FALSE(data.multiTrackBubbles);
}

TEST(DoorVaultLevel, rejectsLevelsItCannotBuild)
{
    // Several cases leave Skarle out and give track 1 one door, yet expect a message about a kind
    // or a link. The reader therefore has to report faults in the tracks before it looks at
    // Skarle's start door; another order would change these messages.
    struct Case {
        const char* what;
        std::string text;
        // The whole text is compared: file, level, key, the value as written, then the reason. The
        // file is named DoorVaultData.dat although the test's database has another name. Values
        // are quoted unconverted: 4294967296 is 2 to the 32nd and would wrap to door 0, which
        // exists, so the range has to be checked before narrowing to 32 bits.
        const char* message;
    } cases[] = {
        {"no tracks", "[Level1]\r\nSpeed=3\r\nPim=0,0\r\n", "DoorVaultData.dat Level1: Tracks = \"\": missing"},
        {"two tracks", "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=1,0\r\n\tb\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks = \"2 tracks\": not 3 to 5 tracks"},
        {"six tracks",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,0\r\n\tb\r\n\t\tyellow=0,0\r\n\tc\r\n\t\tyellow=0,0\r\n"
         "\td\r\n\t\tyellow=0,0\r\n\te\r\n\t\tyellow=0,0\r\n\tf\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks = \"6 tracks\": not 3 to 5 tracks"},
        {"kind in capitals",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tYellow=0,0\r\n\tb\r\n\t\tyellow=0,0\r\n\tc\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 0 door 0 Yellow = \"0,0\": no door kind"},
        {"empty track", "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,0\r\n\tb\r\n\tc\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 1 b = \"\": a track without doors"},
        {"link past the track",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,0\r\n\tb\r\n\t\tyellow=2,1\r\n\tc\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 1 door 0 yellow = \"2,1\": leads to no door"},
        {"link to no track",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=3,0\r\n\tb\r\n\t\tyellow=0,0\r\n\tc\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 0 door 0 yellow = \"3,0\": leads to no door"},
        {"negative link",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,-1\r\n\tb\r\n\t\tyellow=0,0\r\n\tc\r\n"
         "\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 0 door 0 yellow = \"0,-1\": leads to no door"},
        {"link that wraps",
         "[Level1]\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,4294967296\r\n\tb\r\n\t\tyellow=0,0\r\n\tc\r\n"
         "\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Tracks track 0 door 0 yellow = \"0,4294967296\": leads to no door"},
        {"Pim behind no door", "[Level1]\r\nPim=2,6\r\n" + threeTracks,
         "DoorVaultData.dat Level1: Pim = \"2,6\": no door of the level"},
        {"Pim left out", "[Level1]\r\n" + threeTracks,
         "DoorVaultData.dat Level1: Pim = \"\": missing; a level needs Pim's door"},
        {"Skarle without his door", "[Level1]\r\nSkarle=medium\r\nPim=0,0\r\nTracks\r\n\ta\r\n\t\tyellow=0,0\r\n"
         "\tb\r\n\t\tyellow=0,0\r\n\t\tyellow=0,0\r\n\t\tyellow=0,0\r\n\tc\r\n\t\tyellow=0,0\r\n",
         "DoorVaultData.dat Level1: Skarle = \"medium\": Skarle starts at door 3 of track 1, which has 3 doors"},
        {"negative socks", "[Level1]\r\nSocks=-1\r\nPim=0,0\r\n" + threeTracks,
         "DoorVaultData.dat Level1: Socks = \"-1\": not a number from 0 to 640"},
        {"speed past the track", "[Level1]\r\nSpeed=741\r\nPim=0,0\r\n" + threeTracks,
         "DoorVaultData.dat Level1: Speed = \"741\": not a number from 0 to 740"},
    };
    for (const Case& c : cases) {
        VaultLevelData data;
        // Marker values that no case's text contains. The case without tracks has a valid Speed=3,
        // and 7 must still survive it, so the reader may store nothing until the whole level has
        // passed.
        data.trackSpeed = 7;
        data.sockTime = 9000;
        data.tracks.resize(1);
        Kestrum::String error;
        Kestrum::Node* level = levelOf(c.text);
        // The topic itself must parse in each case, so that the rejection comes from
        // readVaultLevel and not from a missing node.
        ASSERT_NE(level, nullptr) << c.what;
        EXPECT_FALSE(readVaultLevel(level, data, error)) << c.what;
        EXPECT_STREQ(error.chars(), c.message) << c.what;
        // A rejected level changes nothing.
        EXPECT_EQ(data.trackSpeed, 7) << c.what;
        EXPECT_EQ(data.sockTime, 9000) << c.what;
        EXPECT_EQ(data.tracks.size(), 1u) << c.what;
    }
}

TEST(DoorVaultLevel, parseDoorRefTakesTwoFields)
{
    // Blanks around a field are ignored and a missing field counts as 0. An empty text therefore
    // gives the same result as "0,0", and the reader has to notice a left-out Pim key by itself.
    struct Case {
        const char* text;
        int track, door;
    } cases[] = {{"2,5", 2, 5}, {" 1 , 3 ", 1, 3}, {"4", 4, 0}, {"", 0, 0}, {"0,12", 0, 12}};
    for (const Case& c : cases) {
        // No level is passed in, so a reference such as 0,12 comes back as it is; whether that
        // door exists is for the reader to check.
        const DoorRef ref = parseDoorRef(Kestrum::String(c.text));
        EXPECT_EQ(ref.track, c.track) << c.text;
        EXPECT_EQ(ref.door, c.door) << c.text;
    }
}

TEST(DoorVaultLevel, layoutAndPictures)
{
    // Three tracks of 4, 5 and 6 doors on the 640 wide stage.
    EXPECT_EQ(vaultDoorSpacing(640, 4), 185);
    // The doors share the stage width plus 50 px, a door's width, on either side: 640 + 100 = 740.
    // Integer division gives 740 / 4 = 185, 740 / 5 = 148 and 740 / 6 = 123. The same 740 is the
    // highest Speed a level may have.
    EXPECT_EQ(vaultDoorSpacing(640, 5), 148);
    EXPECT_EQ(vaultDoorSpacing(640, 6), 123);
    // Half a spacing in from the left edge, with x = 0 in the middle of the stage: -320 + 185 / 2
    // = -320 + 92 = -228. For six doors it is -320 + 61 = -259.
    EXPECT_EQ(vaultFirstDoorX(640, 4), -228);
    EXPECT_EQ(vaultFirstDoorX(640, 5), -246);
    EXPECT_EQ(vaultFirstDoorX(640, 6), -259);
    // 1 moves the doors to the right and -1 to the left, so neighbouring tracks run against each
    // other.
    EXPECT_EQ(vaultTrackDirection(0), 1);
    EXPECT_EQ(vaultTrackDirection(1), -1);
    EXPECT_EQ(vaultTrackDirection(2), 1);

    // The picture numbers do not rise with the track count: four tracks use 300 and five use 200.
    EXPECT_STREQ(vaultBackdropName(3), "bg4eDT_100");
    EXPECT_STREQ(vaultBackdropName(4), "bg4eDT_300");
    EXPECT_STREQ(vaultBackdropName(5), "bg4eDT_200");
    // A track count without a backdrop gives a null pointer, while the rail names below give an
    // empty string.
    EXPECT_EQ(vaultBackdropName(2), nullptr);
    // A rail's number is its backdrop's plus the track index plus one: track 3 of four is 300 + 3
    // + 1 = 304.
    EXPECT_STREQ(vaultRailName(3, 0).chars(), "bg4eDT_101");
    EXPECT_STREQ(vaultRailName(3, 2).chars(), "bg4eDT_103");
    EXPECT_STREQ(vaultRailName(4, 3).chars(), "bg4eDT_304");
    EXPECT_STREQ(vaultRailName(5, 4).chars(), "bg4eDT_205");
    // Track indexes start at 0, so index 3 is already past the end of a three-track level.
    EXPECT_STREQ(vaultRailName(3, 3).chars(), "");
    EXPECT_STREQ(vaultRailName(6, 0).chars(), "");
}

} // namespace
