/*
 * Checks how the database turns text into a tree and back, how it is registered by name, and how
 * it loads and saves its file. The text tests parse a string, print the tree on one line with dump
 * and compare what serialize writes. The file tests run in a temporary tree with an install folder
 * and a disc folder. Opening the same name and extension gives the same object again, so contents,
 * folder and key can carry over between tests; those that fill the shared grumkins database clear
 * it first.
 */
#include "temp_tree.h"
#include "tests/support/save_faults.h"

#include "engine/files/database.h"
#include "engine/files/file.h"

#include <string>

namespace {

using Kestrum::Node;
using Ombrel::Database;
using Ombrel::LoadStatus;

// A tree as one line: topics "[name]<value>{entries}", entries "name=value{children}",
// a leading "\" for a flag.
std::string dumpEntries(const Node& node);

// An entry whose value is empty prints like one without a value. The entries below come from
// dumpEntries, which calls back here for each child, so the text follows the tree to its full
// depth.
std::string dumpNode(const Node& node)
{
    std::string text = node.flag != 0 ? "\\" : "";
    text += node.name();
    if (node.payload != nullptr && node.payload->value().length() > 0) {
        text += "=";
        text += node.payload->value().chars();
    }
    // A leaf gets no braces, whereas dump writes them even for a topic without entries:
    // "[Empty]{}", but "[T]{c}".
    if (node.firstChild != nullptr) {
        text += "{" + dumpEntries(node) + "}";
    }
    return text;
}

std::string dumpEntries(const Node& node)
{
    std::string text;
    for (const Node* child = node.firstChild; child != nullptr; child = child->next) {
        text += (child == node.firstChild ? "" : ",") + dumpNode(*child);
    }
    return text;
}

// Topic values are shown as stored, with their blanks and line ends, because serialize trims them.
// A test can so tell what parsing kept from what writing changed.
std::string dump(Database& database)
{
    std::string text;
    // A null name gives the root, whose children are the topics.
    const Node* root = database.topic(nullptr);
    for (const Node* topic = root->firstChild; topic != nullptr; topic = topic->next) {
        text += topic == root->firstChild ? "" : " ";
        text += topic->flag != 0 ? "\\[" : "[";
        text += topic->name();
        text += "]";
        if (topic->payload != nullptr && topic->payload->value().length() > 0) {
            text += "<" + std::string(topic->payload->value().chars()) + ">";
        }
        text += "{" + dumpEntries(*topic) + "}";
    }
    return text;
}

// The result is copied into a std::string before the local String goes away, so callers compare
// contents rather than pointers.
std::string serialized(Database& database)
{
    Kestrum::String text;
    database.serialize(text);
    return text.chars();
}

TEST(DatabaseText, TextToTreeToText)
{
    struct Case {
        const char* name;
        const char* text;
        const char* tree;
        // Differs from the input where writing normalises it: line ends become "\r\n", names and
        // topic values lose their outer blanks, and an empty line closes each topic.
        const char* written;
    };
    // Leading tabs set the depth below the topic. In the nesting case a has none, b one and c two,
    // giving a{b{c}}; d has none again and so returns to the topic. The first equals sign splits
    // an entry: " a = b=c" becomes the name "a" and the value " b=c". After an empty line, the
    // text up to the next header is that next topic's value.
    const Case cases[] = {
        {"two topics", "[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc=3\r\n\r\n", "[A]{a=1,b=2} [B]{c=3}",
         "[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc=3\r\n\r\n"},
        {"two equals signs", "[T]\r\n a = b=c\r\n", "[T]{a= b=c}", "[T]\r\na= b=c\r\n\r\n"},
        {"a last line without an end", "[T]\r\nx=1", "[T]{x=1}", "[T]\r\nx=1\r\n\r\n"},
        {"a topic without entries", "[Empty]\r\n\r\n", "[Empty]{}", "[Empty]\r\n\r\n"},
        {"a header at the very end", "[Empty]", "[Empty]{}", "[Empty]\r\n\r\n"},
        {"nesting, then back in the topic", "[T]\r\na\r\n\tb=1\r\n\t\tc=2\r\nd=3\r\n", "[T]{a{b=1{c=2}},d=3}",
         "[T]\r\na\r\n\tb=1\r\n\t\tc=2\r\nd=3\r\n\r\n"},
        {"the flag backslash", "[T]\r\n\\a=1\r\n\\\tb\r\nc\r\n", "[T]{\\a=1{\\b},c}",
         "[T]\r\n\\a=1\r\n\\\tb\r\nc\r\n\r\n"},
        {"text before the header is the topic's value", "Player records\r\n[T]\r\nx=1\r\n",
         "[T]<Player records\r\n>{x=1}", "Player records\r\n[T]\r\nx=1\r\n\r\n"},
        {"blanks around the value are written trimmed", "  two\r\n lines \r\n[T]\r\n",
         "[T]<  two\r\n lines \r\n>{}", "two\r\n lines\r\n[T]\r\n\r\n"},
        {"names trimmed, the rest of a header ignored", "[ Cards ] 10 of them\r\n  key  =value \r\n",
         "[Cards]{key=value }", "[Cards]\r\nkey=value \r\n\r\n"},
        {"line feeds alone", "[A]\na=1\nb=2\n\n[B]\nc\n", "[A]{a=1,b=2} [B]{c}",
         "[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc\r\n\r\n"},
        {"mixed line ends, no carriage return kept", "[A]\r\na=1\nb=2\r\n\n[B]\rc=3\r", "[A]{a=1,b=2} [B]{c=3}",
         "[A]\r\na=1\r\nb=2\r\n\r\n[B]\r\nc=3\r\n\r\n"},
        {"a first entry with one tab lands in the topic", "[T]\r\n\tA\r\nB\r\n", "[T]{A,B}",
         "[T]\r\nA\r\nB\r\n\r\n"},
        {"that quirk never climbs above the topic", "[T]\r\n\tA\r\n\t\tB\r\n\t\t\tC\r\nD\r\n\r\n[U]\r\n",
         "[T]{A{B{C}},D} [U]{}", "[T]\r\nA\r\n\tB\r\n\t\tC\r\nD\r\n\r\n[U]\r\n\r\n"},
        {"an indented line ending in a tab starts the next topic's text",
         "[A]\r\na=1\r\n\tnote\t\r\n[B]\r\nb=2\r\n", "[A]{a=1} [B]<\tnote\t\r\n>{b=2}",
         "[A]\r\na=1\r\n\r\nnote\r\n[B]\r\nb=2\r\n\r\n"},
        {"text after the last topic is ignored", "[A]\r\na\r\n\r\nthe end\r\n", "[A]{a}", "[A]\r\na\r\n\r\n"},
        {"a header without the empty line before it is an entry", "[A]\r\na=1\r\n[B]\r\nb=2\r\n",
         "[A]{a=1,[B],b=2}", "[A]\r\na=1\r\n[B]\r\nb=2\r\n\r\n"},
        {"a flagged topic", "\\[T]\r\nx\r\n", "\\[T]{x}", "[T]\r\nx\r\n\r\n"},
        {"a header must start its line", "note [A]\r\n", "", ""},
        {"no text", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same database serves every case, so parse must drop the old tree even if the new
        // text holds no topic. "note [A]" has to give an empty tree although the case before it
        // left [T]{x} behind.
        Database* database = Database::open("Text", "dat");
        database->parse(c.text);
        EXPECT_EQ(dump(*database), c.tree);
        const std::string written = serialized(*database);
        EXPECT_EQ(written, c.written);
        // The written text reads back as the same tree (topic values trimmed).
        database->parse(written.c_str());
        // The texts are compared, not the dumps, because writing loses some detail: a flagged
        // topic is written without its backslash, so its dump would change from "\[T]{x}" to
        // "[T]{x}".
        EXPECT_EQ(serialized(*database), written);
    }
}

// Only the name side of an entry is trimmed. The value keeps the two blanks after the equals sign,
// and toInt has to skip them to reach 7.
TEST(DatabaseText, ValuesKeepTheirBlanks)
{
    Database* database = Database::open("Level", "dat");
    database->parse("[Level1]\r\nTime=  7\r\n");
    // Both lookups use another letter case than the text, so topic and find must ignore case. The
    // assertion below stops the test before a null result is used.
    Node* time = database->topic("level1")->find("TIME");
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->value().chars(), "  7");
    EXPECT_EQ(time->value().toInt(), 7);
}

// Each text goes through both entry points: parse ends in a fatal error, while tryParse returns
// the same message with a status and a line number.
TEST(DatabaseText, SyntaxErrorsNameTheLine)
{
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"a header without ]", "[A]\r\na=1\r\n\r\n[Cards\r\nx\r\n", 4, "topic missing ]"},
        {"a header without ] at the end", "[Cards", 1, "topic missing ]"},
        {"a ] on the next line does not count", "[Cards\r\n]\r\n", 1, "topic missing ]"},
        {"two more tabs", "[A]\r\na\r\n\t\tb\r\n", 3, "over nested"},
        {"after value lines", "intro\r\nmore\r\n[A]\r\n\t\tb\r\n", 4, "over nested"},
        {"deeper down", "[A]\r\na\r\n\tb\r\n\t\t\t\tc\r\n", 4, "over nested"},
        {"line feeds alone count lines", "[A]\na\n\n[B\n", 4, "topic missing ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database* database = Database::open("Errors", "dat");
        const std::string expected
            = std::string("Database Errors error line ") + std::to_string(c.line) + ": " + c.message;
        // fatalText hands back the text of the fatal error, so the test can go on to tryParse with
        // the same database.
        EXPECT_EQ(fatalText([&] { database->parse(c.text); }), expected);

        const Ombrel::LoadResult result = database->tryParse(c.text);
        EXPECT_EQ(result.status, LoadStatus::syntaxError);
        EXPECT_EQ(result.line, c.line);
        EXPECT_STREQ(result.message.chars(), expected.c_str());
        EXPECT_EQ(database->topic(nullptr)->firstChild, nullptr);
    }
}

// Each entry line takes 34 bytes: 9 for the name, 1 for the equals sign, 22 for the value and 2
// for the line end. With 4000 of them, the header and the closing empty line, the text is 136012
// bytes, well over the limit in the test's name.
TEST(DatabaseText, SerializeIsNotBoundedBy64000Bytes)
{
    Database* database = Database::open("Large", "dat");
    Node* topic = database->topic("Levels");
    for (int i = 0; i < 4000; ++i) {
        Kestrum::String name;
        // Four digits are enough for 0 to 3999, so the names are distinct and equally long.
        name.format("Level%04d", i);
        topic->addNamedChild(nullptr, name.chars())->value() = "1, 2, 3, 4, 5, 6, 7, 8";
    }
    const std::string written = serialized(*database);
    EXPECT_GT(written.size(), 64000u);
    const std::string start = "[Levels]\r\nLevel0000=1, 2, 3, 4, 5, 6, 7, 8\r\nLevel0001=";
    EXPECT_EQ(written.substr(0, start.size()), start);
    database->parse(written.c_str());
    EXPECT_EQ(database->topic("Levels")->children.count, 4000);
    EXPECT_EQ(serialized(*database), written);
}

// Name and extension together identify a database, both without regard to letter case. The root
// links back to its database through payload and hangs below the common list.
TEST(DatabaseRegistry, OpenIgnoresLetterCase)
{
    Database* records = Database::open("grumkins", "dat");
    EXPECT_EQ(Database::open("GRUMKINS", "DAT"), records);
    EXPECT_NE(Database::open("grumkins", "zib"), records);
    EXPECT_EQ(records->topic(nullptr)->payload, records);
    EXPECT_EQ(records->topic(nullptr)->parent, &Ombrel::databaseList());
}

// Adds the temporary folders and the test backend for the tests that touch files. The tests above
// work in memory and do without them.
class DatabaseTest : public TempTree {};

// A null folder means the one given to setDirectory. A folder passed explicitly replaces it, even
// an empty one, so path("", "MailRoom", nullptr) has no "keycards" in front.
TEST_F(DatabaseTest, PathsAndTheirFolder)
{
    Database* card = Database::open("MailRoom", "zib");
    EXPECT_STREQ(card->path(nullptr, "MailRoom", "zib"), "MailRoom.zib");
    EXPECT_STREQ(card->setDirectory("keycards"), "keycards");
    EXPECT_STREQ(card->path(nullptr, "MailRoom", "zib"), "keycards\\MailRoom.zib");
    // The folder exists by now although nothing has been saved into it.
    EXPECT_TRUE(std::filesystem::is_directory(local("keycards")));
    EXPECT_STREQ(card->path("", "MailRoom", nullptr), "MailRoom");
    EXPECT_STREQ(card->path("Desktop", nullptr, "zib"), "Desktop.zib");
    // Takes the folder off again, since a later open of the same name gives this same object.
    EXPECT_STREQ(card->setDirectory(nullptr), "");
}

TEST_F(DatabaseTest, SaveAndLoadGiveTheSameTree)
{
    Database* records = Database::open("grumkins", "dat");
    // Another test may have left topics in this database, and they would end up in the file
    // compared below.
    records->clear();
    records->topic("Player0")->value() = "  Grumkin one  \r\n";
    // The second call finds the topic made by the first, so the value and the entries end up in
    // one [Player0].
    Node* player = records->topic("Player0");
    player->addNamedChild(nullptr, "MaxLevel")->value() = "12";
    Node* cards = player->addNamedChild(nullptr, "Cards");
    // The flag is written as a backslash in front of the tabs, so the line in the file is
    // backslash, tab, MailRoom.
    cards->addNamedChild(nullptr, "MailRoom")->flag = 1;
    records->topic("Player1");
    ASSERT_TRUE(records->save());
    EXPECT_EQ(contents(local("grumkins.dat")),
              "Grumkin one\r\n[Player0]\r\nMaxLevel=12\r\nCards\r\n\\\tMailRoom\r\n\r\n[Player1]\r\n\r\n");

    ASSERT_TRUE(records->load());
    EXPECT_TRUE(records->isLoaded());
    // The value does not return exactly as it was set: saving trimmed its blanks, and reading
    // keeps the line end in front of the header.
    EXPECT_EQ(dump(*records), "[Player0]<Grumkin one\r\n>{MaxLevel=12,Cards{\\MailRoom}} [Player1]{}");
    records->clear();
    EXPECT_FALSE(records->isLoaded());
    EXPECT_EQ(dump(*records), "");
}

// In the tree the topic value keeps its lone "\n", as the dump shows; saving then turns each line
// end into "\r\n". The blanks before the 2 of Speed survive both steps.
TEST_F(DatabaseTest, AFileWrittenByHandWithMixedLineEnds)
{
    put(local("LunchRoomData.dat"),
        "Lunch room levels\n[Level1]\r\nFoods=3, 4\nSpeed=  2\r\n\tFast=1\n\n[Level2]\nFoods=5\r\n");
    Database* data = Database::open("LunchRoomData", "dat");
    ASSERT_TRUE(data->load());
    EXPECT_EQ(dump(*data), "[Level1]<Lunch room levels\n>{Foods=3, 4,Speed=  2{Fast=1}} [Level2]{Foods=5}");
    ASSERT_TRUE(data->save());
    EXPECT_EQ(contents(local("LunchRoomData.dat")),
              "Lunch room levels\r\n[Level1]\r\nFoods=3, 4\r\nSpeed=  2\r\n\tFast=1\r\n\r\n"
              "[Level2]\r\nFoods=5\r\n\r\n");
}

// The name is opened in lower case and still finds MailRoomData.dat on the disc. Saving writes
// mailroomdata.dat to the install folder, spelled as it was opened, and leaves the disc's copy
// alone.
TEST_F(DatabaseTest, LoadingFallsBackToTheDiscAndSavingDoesNot)
{
    put(onDisc("MailRoomData.dat"), "[Speed]\r\nStart=4\r\n\r\n");
    Database* data = Database::open("mailroomdata", "dat");
    ASSERT_TRUE(data->load());
    EXPECT_EQ(dump(*data), "[Speed]{Start=4}");
    data->topic("Speed")->find("Start")->value() = "5";
    ASSERT_TRUE(data->save());
    EXPECT_EQ(contents(local("mailroomdata.dat")), "[Speed]\r\nStart=5\r\n\r\n");
    EXPECT_EQ(contents(onDisc("MailRoomData.dat")), "[Speed]\r\nStart=4\r\n\r\n");
}

TEST_F(DatabaseTest, WhereLoadingFindsItsFile)
{
    struct Case {
        const char* name;
        const char* localBytes;     // null: no such file here
        const char* discBytes;      // null: none on the disc
        // When false there is no disc to fall back to, even if discBytes is given.
        bool discRoot;
        LoadStatus status;
        const char* tree;
    };
    // An empty file counts as missing in both places, so an empty installed file lets the disc's
    // copy through.
    const Case cases[] = {
        {"installed", "[A]\r\n", "[B]\r\n", true, LoadStatus::loaded, "[A]{}"},
        {"an empty installed file: the disc's", "", "[B]\r\nb\r\n", true, LoadStatus::loaded, "[B]{b}"},
        {"missing everywhere", nullptr, nullptr, true, LoadStatus::missing, ""},
        {"empty here, no disc", "", "[B]\r\n", false, LoadStatus::missing, ""},
        {"empty on the disc too", "", "", true, LoadStatus::missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange("DayCareData.dat", c.localBytes, c.discBytes, c.discRoot);
        Database* data = Database::open("DayCareData", "dat");
        const Ombrel::LoadResult result = data->tryLoad();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(data->isLoaded(), c.status == LoadStatus::loaded);
        // A load that finds nothing also clears the tree: "missing everywhere" must not still show
        // the [B]{b} of the case before it.
        EXPECT_EQ(dump(*data), c.tree);
        // For a missing file load returns false, without a fatal error.
        EXPECT_EQ(data->load(), c.status == LoadStatus::loaded);
    }
}

// A name no other test opens: the database keeps the name it was first opened by.
TEST_F(DatabaseTest, AMissingFileIsNamedAsTheSystemNamesIt)
{
    // The two .keep files create the folders with different spellings, "data" and "Data". The
    // message must show each path as it is spelled on its own side.
    put(local("data/.keep"), "");
    put(onDisc("Data/.keep"), "");
    Database* data = Database::open("DoorVaultData", "dat");
    data->setDirectory("data");
    const std::string onTheDisc = disc.string() + "/setup/game/Data/DoorVaultData.dat";
    EXPECT_EQ(data->tryLoad().message.chars(), "Database DoorVaultData: no file data/DoorVaultData.dat nor " + onTheDisc);
    // Without a disc root the message names the installed path alone and drops the "nor" part.
    arrange("data/DoorVaultData.dat", nullptr, nullptr, false);
    EXPECT_STREQ(data->tryLoad().message.chars(), "Database DoorVaultData: no file data/DoorVaultData.dat");
}

// A malformed key-card file from another player must not stop the game; level data
// still do.
TEST_F(DatabaseTest, FilesFromOutsideLoadWithoutAFatalError)
{
    put(local("keycards/LunchRoom.zib"), "[Cards]\r\nMailRoom\r\n\r\n[Cards\r\n");
    Database* card = Database::open("LunchRoom", "zib");
    card->setDirectory("keycards");
    const Ombrel::LoadResult result = card->tryLoad();
    EXPECT_EQ(result.status, LoadStatus::syntaxError);
    EXPECT_EQ(result.line, 4);
    EXPECT_STREQ(result.message.chars(), "Database LunchRoom error line 4: topic missing ]");
    EXPECT_FALSE(card->isLoaded());
    EXPECT_EQ(dump(*card), "");

    // The same file through load is fatal, so a caller that must survive a malformed file has to
    // use tryLoad.
    EXPECT_EQ(fatalText([&] { card->load(); }), "Database LunchRoom error line 4: topic missing ]");
}

TEST_F(DatabaseTest, AFileTooLargeToReadWholeIsRefused)
{
    put(local("huge.dat"), "");
    // Makes the file one byte larger than the limit without writing 16 MB of data. The file must
    // exist before it can be resized, hence the empty put above.
    std::filesystem::resize_file(local("huge.dat"), Ombrel::maxWholeFileSize + 1u);
    Database* huge = Database::open("huge", "dat");
    const Ombrel::LoadResult result = huge->tryLoad();
    EXPECT_EQ(result.status, LoadStatus::tooLarge);
    EXPECT_STREQ(result.message.chars(), "Database huge: huge.dat is larger than 16777216 bytes");
    EXPECT_NE(backend.debugText().find("huge.dat is larger than 16777216 bytes"), std::string::npos);
    // A file that is too large makes load return false, unlike a syntax error, which is fatal.
    EXPECT_FALSE(huge->load());
}

TEST_F(DatabaseTest, AnInterruptedSaveKeepsThePreviousRecords)
{
    const std::string previous = "[Player0]\r\nMaxLevel=3\r\n\r\n";
    Database* records = Database::open("grumkins", "dat");
    records->clear();
    for (int level = 0; level < 200; ++level) {
        records->topic("Player0")->addNamedChild(nullptr, "Level")->value().setInt(level);
    }
    // Measured before the faults are set, because the places where the save is cut short are
    // derived from the size of the file.
    const std::size_t size = serialized(*records).size();
    for (const ZibTest::SaveFault& c : ZibTest::saveFaults(size)) {
        SCOPED_TRACE(c.name);
        put(local("grumkins.dat"), previous);
        backend.fileFaults = c.faults;
        EXPECT_FALSE(records->save());
        // The faults stay in force until they are reset.
        backend.fileFaults = {};
        EXPECT_EQ(contents(local("grumkins.dat")), previous);
    }
    // The failed saves must not have harmed the tree in memory: it still saves at full size.
    EXPECT_TRUE(records->save());
    EXPECT_EQ(contents(local("grumkins.dat")).size(), size);
}

// A plain file stands where the parent folder should be, so the folder cannot be created. The
// failure has to show in the result of save.
TEST_F(DatabaseTest, ASaveWhoseFolderCannotBeMadeFails)
{
    put(local("blocker"), "a file where the folder should be");
    Database* card = Database::open("MailRoom", "zib");
    card->setDirectory("blocker\\keycards");
    card->topic("Cards");
    EXPECT_FALSE(card->save());
}

TEST_F(DatabaseTest, AKeyEnciphersTheFile)
{
    Database* records = Database::open("Sealed", "dat");
    // The key belongs to the database object, so this test uses a name that no other test here
    // opens.
    records->key = "a long key text";
    records->topic("Player0")->addNamedChild(nullptr, "MaxLevel")->value() = "12";
    const std::string plain = serialized(*records);
    ASSERT_TRUE(records->save());
    const std::string sealed = contents(local("Sealed.dat"));
    // One byte is added to the text, then the size is rounded up to whole blocks of eight. The
    // text here has 26 bytes: (26 + 1 + 7) / 8 * 8 = 32.
    EXPECT_EQ(sealed.size(), (plain.size() + 1 + 7) / 8 * 8);
    EXPECT_EQ(sealed.find("MaxLevel"), std::string::npos);
    ASSERT_TRUE(records->load());
    EXPECT_EQ(dump(*records), "[Player0]{MaxLevel=12}");
}

} // namespace
