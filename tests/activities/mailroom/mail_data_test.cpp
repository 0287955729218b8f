/*
 * Tests how the mail room's settings are read from a level file and turned into belt speed, spawn
 * period, chances, goals and nine bins. The level tests write a small mailroomdata.dat into the
 * test's data folder, clear the database read before, and then call readMailSpeed and hand its
 * result to readMailLevel, which needs it to work out a level. Tests of random order seed the
 * generator first, so a failure can be repeated. Faulty files are expected to end in a thrown
 * runtime_error, whose text is compared with the expected message.
 */
#include "activities/mailroom/mail_data.h"

#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "engine/kestrum/random.h"
#include "tests/support/data_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// With these numbers a level of speed s runs its belt at (s - 1) * 12.5 + 50 pixels per second.
// The tests below rely on that, so a change here changes their expected values.
const char* speedTopic =
    "[Speed]\r\n"
    "basespeed=50\r\n"
    "speedinc=12.5\r\n"
    "distance=100\r\n"
    "duration=90\r\n"
    "\r\n";

// One level entry with every key; flags names the flags that are set.
std::string levelEntry(const char* name, int speed, int hits, int misses, std::set<std::string> flags)
{
    // Each flag is written out, as 0 when unset, so a test picks values and never leaves a key out
    // by accident. A name in flags that is not in this list is dropped without notice.
    static const char* const allFlags[] = {"beige", "red", "green", "purple", "pink", "yellow", "blue",
                                           "round", "triangle", "square", "cylinder", "rhomboid", "envelope",
                                           "class1", "class2", "class3"};
    // The entry's name stands at the line start and its keys are indented by one tab, which makes
    // them children of the entry.
    std::string text = std::string(name) + "\r\n";
    text += "\tspeed=" + std::to_string(speed) + "\r\n";
    text += "\toutgoingChance=0.25\r\n\ttoxicChance=0.1\r\n\tbubbleWrapChance=0.05\r\n";
    text += "\thitsNum=" + std::to_string(hits) + "\r\n\tmissNum=" + std::to_string(misses) + "\r\n";
    for (const char* flag : allFlags) {
        text += std::string("\t") + flag + "=" + (flags.count(flag) != 0 ? "1" : "0") + "\r\n";
    }
    return text;
}

class MailDataTest : public ZibTest::DataFolderTest {
protected:
    void writeData(const std::string& text)
    {
        // Binary mode keeps the \r\n line ends exactly as written on every platform.
        std::ofstream out(root / "mailroomdata.dat", std::ios::binary);
        out << text;
        // The file is closed before the database is cleared, so that the next read finds the whole
        // text and not a part still in the stream's buffer.
        out.close();
        // The data are read once per run: a new file needs a fresh read.
        Ombrel::Database::open(mailDataName, mailDataExtension)->clear();
    }

    // The fatal message of a read, "" when it went through.
    template <typename F>
    static std::string fatalOf(F read)
    {
        // Only std::runtime_error counts as a fatal message; an exception of another type leaves
        // this function and fails the test.
        try {
            read();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(MailDataTest, SpeedAndLevelSettings)
{
    writeData(std::string(speedTopic) + "[levels]\r\n" + levelEntry("one", 1, 10, 5, {"red", "square"})
              + levelEntry("two", 3, 12, 4, {"red", "square"}));
    const MailSpeedSettings speed = readMailSpeed();
    EXPECT_FLOAT_EQ(speed.basespeed, 50.0f);
    EXPECT_FLOAT_EQ(speed.speedinc, 12.5f);
    EXPECT_FLOAT_EQ(speed.distance, 100.0f);
    EXPECT_FLOAT_EQ(speed.duration, 90.0f);

    // Levels count from 1. Speed 1 gives (1 - 1) * 12.5 + 50 = 50, and the distance 100 / 50 makes
    // 2 s between parcels.
    const MailLevelRecord first = readMailLevel(1, speed);
    EXPECT_FLOAT_EQ(first.beltSpeed, 50.0f);
    EXPECT_FLOAT_EQ(first.spawnPeriod, 2.0f) << "a parcel every 100 pixels of belt";
    EXPECT_FLOAT_EQ(first.outgoingChance, 0.25f);
    EXPECT_FLOAT_EQ(first.toxicChance, 0.1f);
    EXPECT_FLOAT_EQ(first.bubbleWrapChance, 0.05f);
    EXPECT_EQ(first.hitsNum, 10);
    EXPECT_EQ(first.missNum, 5);

    // Speed 3 gives 2 * 12.5 + 50 = 75, so the same distance is covered in 100 / 75, about 1.33 s:
    // a faster belt also brings parcels more often.
    const MailLevelRecord second = readMailLevel(2, speed);
    EXPECT_FLOAT_EQ(second.beltSpeed, 75.0f) << "(speed - 1) * speedinc + basespeed";
    EXPECT_FLOAT_EQ(second.spawnPeriod, 100.0f / 75.0f);
    EXPECT_EQ(second.hitsNum, 12);
    EXPECT_EQ(second.missNum, 4);
}

TEST_F(MailDataTest, OneColourOneShapeNoClassGivesNineEqualBins)
{
    // With one colour and one shape to choose from, the random arrangement has nothing to vary, so
    // the test needs no seed.
    writeData(std::string(speedTopic) + "[levels]\r\n" + levelEntry("1", 1, 10, 5, {"red", "square"}));
    const MailLevelRecord record = readMailLevel(1, readMailSpeed());
    for (const MailBinDescriptor& bin : record.bins) {
        EXPECT_EQ(bin.colour, mailRed);
        EXPECT_EQ(bin.shape, mailSquare);
        EXPECT_EQ(bin.cls, mailNoClass);
    }
}

TEST_F(MailDataTest, NoFlagsGiveTheNoneValues)
{
    writeData(std::string(speedTopic) + "[levels]\r\n" + levelEntry("1", 1, 10, 5, {}));
    const MailLevelRecord record = readMailLevel(1, readMailSpeed());
    for (const MailBinDescriptor& bin : record.bins) {
        EXPECT_EQ(std::make_tuple(bin.colour, bin.shape, bin.cls),
                  std::make_tuple(int{mailNoColour}, int{mailNoShape}, int{mailNoClass}));
    }
}

TEST_F(MailDataTest, ThreeColoursAndThreeClassesCycleTogetherInARandomRack)
{
    writeData(std::string(speedTopic) + "[levels]\r\n"
              + levelEntry("1", 1, 10, 5, {"beige", "green", "blue", "envelope", "class1", "class2", "class3"}));
    const MailSpeedSettings speed = readMailSpeed();
    std::set<std::string> racks;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        gameSrand(seed);
        const MailLevelRecord record = readMailLevel(1, speed);
        // Colours and classes have period three, so each colour goes with one class
        // and every pair appears three times.
        std::multiset<std::pair<int, int>> pairs;
        std::string rack;
        for (const MailBinDescriptor& bin : record.bins) {
            EXPECT_EQ(bin.shape, mailEnvelope);
            EXPECT_TRUE(bin.colour == mailBeige || bin.colour == mailGreen || bin.colour == mailBlue);
            EXPECT_TRUE(bin.cls >= mailClass1 && bin.cls <= mailClass3);
            pairs.insert({bin.colour, bin.cls});
            rack += std::to_string(bin.colour) + std::to_string(bin.cls) + " ";
        }
        // Nine bins with a period of three leave 9 / 3 = 3 copies of each pair. The multiset keeps
        // the copies for counting, and the set built from it shows how many pairs differ.
        std::set<std::pair<int, int>> distinct(pairs.begin(), pairs.end());
        EXPECT_EQ(distinct.size(), 3u) << rack;
        for (const auto& pair : distinct) {
            EXPECT_EQ(pairs.count(pair), 3u) << rack;
        }
        // Some seeds may give the same rack; it is enough that the eight seeds give more than one.
        racks.insert(rack);
    }
    EXPECT_GT(racks.size(), 1u) << "the rack is arranged afresh from the random sequence";
}

TEST_F(MailDataTest, LevelIsTheEntryAtItsPositionWhateverItsName)
{
    std::string text = std::string(speedTopic) + "[levels]\r\n";
    for (int i = 1; i <= 12; ++i) {
        // Eleven entries share a name, so a lookup by name could not tell them apart. The hits,
        // 100 + i, identify the entry that was read: 112 for the twelfth and 103 for the third.
        text += levelEntry(i == 12 ? "zzz" : "level", 1, 100 + i, 5, {"red"});
    }
    writeData(text);
    EXPECT_EQ(readMailLevel(12, readMailSpeed()).hitsNum, 112);
    EXPECT_EQ(readMailLevel(3, readMailSpeed()).hitsNum, 103);
}

TEST_F(MailDataTest, ShuffleExchangesEachElementWithOneBefore)
{
    // With one element nothing moves; with two the pair is always exchanged.
    int one[] = {5};
    shuffleMail(one, 1);
    EXPECT_EQ(one[0], 5);
    // The second element may only change places with an earlier index, and that can only be index
    // 0, so {1, 2} becomes {2, 1} whatever the seed.
    for (std::uint32_t seed = 1; seed < 5; ++seed) {
        gameSrand(seed);
        int two[] = {1, 2};
        shuffleMail(two, 2);
        EXPECT_EQ(two[0], 2);
        EXPECT_EQ(two[1], 1);
    }
}

TEST_F(MailDataTest, ValuesReadTheirLeadingNumber)
{
    struct Case {
        const char* text;
        float asFloat;
        int asInt;
    };
    // Reading stops at the first character that does not continue a plain decimal number: "1e9" is
    // 1, since an exponent is not taken, and "nan" and "inf" are 0. The integer form cuts toward
    // zero (-3.25 gives -3) and is held at the int limits. The lowest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"12", 12.0f, 12},          {"2.5", 2.5f, 2},          {"-3.25x", -3.25f, -3},
        {"abc", 0.0f, 0},           {"", 0.0f, 0},             {" 7", 7.0f, 7},
        {"nan", 0.0f, 0},           {"inf", 0.0f, 0},          {"1e9", 1.0f, 1},
        {"99999999999999", 1e14f, 2147483647},                 {"-99999999999999", -1e14f, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        Ombrel::Database* db = Ombrel::Database::open("values", "dat");
        db->parse((std::string("[t]\r\nv=") + c.text + "\r\n").c_str());
        ConfigNode value = ConfigNode(db->topic(nullptr)).child("t").child("v");
        ASSERT_FALSE(value.isNull()) << c.text;
        EXPECT_FLOAT_EQ(value.asFloat(), c.asFloat) << c.text;
        EXPECT_EQ(value.asInt(), c.asInt) << c.text;
        EXPECT_EQ(value.asBool(), c.asInt != 0) << c.text;
    }
    // A node that stands for nothing can still be asked: it gives an empty text and further null
    // nodes, so a chain of child calls needs only one check at its end.
    ConfigNode none;
    EXPECT_STREQ(none.asString(), "");
    EXPECT_TRUE(none.child("x").isNull());
    EXPECT_TRUE(none.childAt(0).isNull());
    Ombrel::Database* db = Ombrel::Database::open("values", "dat");
    db->parse("[t]\r\n");
    // The text has one topic, so 0 is the only index in range; one past the end and a negative
    // index both give a null node.
    EXPECT_TRUE(ConfigNode(db->topic(nullptr)).childAt(1).isNull());
    EXPECT_TRUE(ConfigNode(db->topic(nullptr)).childAt(-1).isNull());
    EXPECT_FALSE(ConfigNode(db->topic(nullptr)).childAt(0).isNull());
}

TEST_F(MailDataTest, FaultyDataStopWithAMessageNamingTheFault)
{
    const std::string good = levelEntry("1", 1, 10, 5, {"red"});
    std::string noKey = good;
    // Cuts from the hitsNum line up to the start of the missNum line, so the entry stays well
    // formed and lacks just that key.
    noKey.erase(noKey.find("\thitsNum"), noKey.find("\tmissNum") - noKey.find("\thitsNum"));
    struct Case {
        const char* what;
        std::string text;      // "" writes no file
        int level;
        std::string message;
    };
    // Most numbers here follow from the settings above: the stopped belt has speed -3, which gives
    // (-3 - 1) * 12.5 + 50 = 0. With one entry only level 1 exists, so levels 0 and 2 are the
    // nearest misses on either side.
    const Case cases[] = {
        {"no file", "", 1, "Database mailroomdata: no file mailroomdata.dat"},
        {"no Speed", "[levels]\r\n" + good, 1, "mailroomdata.dat: the topic Speed is missing"},
        {"no distance", "[Speed]\r\nbasespeed=1\r\nspeedinc=1\r\nduration=1\r\n\r\n[levels]\r\n" + good, 1,
         "mailroomdata.dat: Speed has no entry distance"},
        {"zero duration", "[Speed]\r\nbasespeed=1\r\nspeedinc=1\r\ndistance=1\r\nduration=0\r\n\r\n[levels]\r\n" + good, 1,
         "mailroomdata.dat: Speed has the duration 0, not above 0"},
        {"no levels", speedTopic, 1, "mailroomdata.dat: the topic levels is missing"},
        {"level beyond", std::string(speedTopic) + "[levels]\r\n" + good, 2,
         "mailroomdata.dat: levels has 1 entries, none for level 2"},
        {"level 0", std::string(speedTopic) + "[levels]\r\n" + good, 0,
         "mailroomdata.dat: levels has 1 entries, none for level 0"},
        {"missing key", std::string(speedTopic) + "[levels]\r\n" + noKey, 1,
         "mailroomdata.dat: level 1 has no entry hitsNum"},
        {"stopped belt", std::string(speedTopic) + "[levels]\r\n" + levelEntry("1", -3, 10, 5, {"red"}), 1,
         "mailroomdata.dat: level 1 has the belt speed 0, not above 0"},
        {"no hit needed", std::string(speedTopic) + "[levels]\r\n" + levelEntry("1", 1, 0, 5, {"red"}), 1,
         "mailroomdata.dat level 1: hitsNum=0 is not above 0"},
        {"no miss allowed", std::string(speedTopic) + "[levels]\r\n" + levelEntry("1", 1, 10, 0, {"red"}), 1,
         "mailroomdata.dat level 1: missNum=0 is not above 0"},
        {"syntax", "[Speed\r\n", 1, "Database mailroomdata error line 1: topic missing ]"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file and without remembered data or paths; otherwise the file
        // of the case before could still answer for this one.
        std::filesystem::remove(root / "mailroomdata.dat");
        Ombrel::Database::open(mailDataName, mailDataExtension)->clear();
        Ombrel::forgetPathCache();
        if (!c.text.empty()) {
            writeData(c.text);
        }
        // The speed settings are an argument, so they are read before readMailLevel begins, and a
        // fault in [Speed] is reported ahead of one in [levels].
        const std::string message = fatalOf([&] { (void)readMailLevel(c.level, readMailSpeed()); });
        // Only the start of the message is compared, so it may go on after the expected text; the
        // whole message is printed on a mismatch.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.what << ": " << message;
    }
}

} // namespace
