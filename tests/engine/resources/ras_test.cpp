/*
 * Exercises archives with real files in a temporary folder tree: locating and opening them,
 * reading their records, looking resources up across them, and dropping them by release, by memory
 * budget or by stopping the manager. The fixture starts the manager before a test's body and stops
 * it afterwards; in between, the test works on the global archive lists, the current archive and
 * the data device. The usual path is to write files, open an archive, wait for its load and then
 * check lists, open counts or debug lines. Files must be written before the archive is opened,
 * because opening settles at once where it lives.
 */
#include "ras_fixture.h"

#include "engine/resources/pixelmap.h"
#include "engine/resources/ras_load.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using Ombrel::Ras;
using Ombrel::Resource;

// Adds nothing to the fixture; it gives these tests their own suite name.
class RasTest : public RasFixture {};

// Equal names without a directory give separate archives with separate copies of bg. A name
// together with a directory identifies one archive, whatever the letter case, and opening it again
// only raises its open count.
TEST_F(RasTest, OpeningWithoutADirectoryAlwaysMakesANewArchive)
{
    putLocal("data/activity.wad", wad({picture("bg")}));
    putLocal("data/levels/activity.wad", wad({picture("bg")}));
    Ras* first = openAndWait("activity");
    Ras* second = openAndWait("activity");
    EXPECT_NE(first, second);
    // If bg were missing from the first archive, null would still differ from the second one's
    // resource and the next line would pass.
    ASSERT_NE(first->findResource("bg", "sp5"), nullptr);
    EXPECT_NE(first->findResource("bg", "sp5"), second->findResource("bg", "sp5"));
    EXPECT_EQ(first->openCount, 1);

    // With a directory the same archive is found again.
    Ras* inLevels = Ras::open("activity", "levels", &Ombrel::dataDevice);
    EXPECT_EQ(Ras::open("ACTIVITY", "Levels", &Ombrel::dataDevice), inLevels);
    EXPECT_EQ(inLevels->openCount, 2);
    EXPECT_STREQ(inLevels->directoryPath().chars(), "data\\levels");
    EXPECT_EQ(archiveCount(), 4);   // the root archive and three more
}

// Opening reports the place found in one debug line. A file is queued for loading, a folder
// becomes a resource locator, and a name with neither is memory only. The last two have nothing to
// load, so loaded stays false and no memory is used even after waiting.
TEST_F(RasTest, ArchivesAreLocatedHereOnTheDiscOrNowhere)
{
    putLocal("data/here.wad", wad({picture("bg")}));
    putOnDisc("data/there.wad", wad({picture("bg")}));
    putLocal("data/both.wad", wad({picture("bg")}));
    putOnDisc("data/both.wad", wad({picture("bg")}));
    // Stored in mixed case but opened in lower case; the debug line shows the name as it was asked
    // for.
    putLocal("data/MixedCase.wad", wad({picture("bg")}));
    putLocal("data/ga20.sp5", picture("ga20"));
    putLocal("data/locator/x.sp5", picture("x"));
    putOnDisc("data/disclocator/x.sp5", picture("x"));
    struct Case {
        const char* name;
        const char* archive;
        const char* line;
        bool onDisc;
        bool queued;
        bool loads;
    };
    const Case cases[] = {
        {"archive file here", "here", "Ras::advance data\\here is loading...", false, true, true},
        {"archive file only on the disc", "there", "Ras::advance E:\\setup\\game\\data\\there is loading...", true, true,
            true},
        {"the installation wins", "both", "Ras::advance data\\both is loading...", false, true, true},
        {"names in any letter case", "mixedcase", "Ras::advance data\\mixedcase is loading...", false, true, true},
        {"a resource file", "ga20.sp5", "Ras::advance data\\ga20.sp5 is loading...", false, true, true},
        {"a folder here", "locator", "Ras::advance data\\locator is a resource locator.", false, false, false},
        {"a folder on the disc", "disclocator", "Ras::advance E:\\setup\\game\\data\\disclocator is a resource locator.",
            true, false, false},
        {"nothing", "nothing", "Ras::advance data\\nothing is memory only.", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the output lets the text be compared as a whole, which also proves that opening
        // logs exactly one line.
        backend.debugOutput.clear();
        Ras* ras = Ras::open(c.archive, nullptr, &Ombrel::dataDevice);
        EXPECT_EQ(backend.debugText(), "\n" + std::string(c.line) + "\n");
        EXPECT_EQ(ras->onDisc, c.onDisc);
        EXPECT_EQ(ras->queueNode != nullptr, c.queued);
        // Must return for archives that were never queued as well; either way queueNode is null
        // afterwards.
        ras->waitLoaded();
        EXPECT_EQ(ras->loaded.load(), c.loads);
        EXPECT_EQ(ras->queueNode, nullptr);
        EXPECT_EQ(ras->memoryUsed() > 0, c.loads);
    }
    // An archive opened with a null directory is found under the empty one, and its directory path
    // includes the disc root.
    EXPECT_STREQ(Ras::find("there", "")->directoryPath().chars(), "E:\\setup\\game\\data");
}

// The file does exist in the disc folder. The empty disc root alone keeps it from being found, so
// the archive ends as memory only under the local data path.
TEST_F(RasTest, WithoutADiscNothingIsLookedForThere)
{
    useDisc(false);
    putOnDisc("data/there.wad", wad({picture("bg")}));
    Ras* ras = Ras::open("there", nullptr, &Ombrel::dataDevice);
    EXPECT_TRUE(logged("Ras::advance data\\there is memory only."));
    EXPECT_FALSE(ras->onDisc);
    ras->waitLoaded();
    EXPECT_FALSE(ras->loaded);
}

// A record head takes 44 bytes: the length at 0 and a 40-byte name field at 4. A tail of 1 or 4
// bytes after the last record is ignored, while 5 bytes already count as a head cut short and are
// fatal. An unknown type only skips its record, and the ones after it still load.
TEST_F(RasTest, ArchiveFilesAndTheirTrailingBytes)
{
    const Assets::Bytes one = wad({picture("bg")});
    // Takes the bytes by value, so the shared record stays unchanged for the other cases.
    const auto plus = [](Assets::Bytes bytes, std::size_t junk) {
        bytes.insert(bytes.end(), junk, 0xEE);
        return bytes;
    };
    // A full 40-byte name field without a zero: the name is its 40 characters.
    Assets::Bytes longName = picture("n");
    const std::string forty = std::string(36, 'n') + ".sp5";
    // Copies 36 + 4 = 40 characters and no zero, so reading the name has to stop at the width of
    // the field. The resource's name then lacks the .sp5.
    std::memcpy(longName.data() + 4, forty.data(), 40);
    Assets::Bytes noDot = picture("bg");
    // Eight bytes cover the old bg.sp5 and its zero, so nothing of the former name remains behind
    // the new one.
    std::memcpy(noDot.data() + 4, "nodot\0\0\0", 8);
    Assets::Bytes badRecord = picture("bg");
    // The record's length stays correct, so it is the resource's own check that has to reject the
    // offset 5000 in 134 bytes.
    Assets::setInt(badRecord, 128, 5000);
    // Changes only the length at the start of the record. The file has 134 bytes, so 135 is the
    // smallest length that runs past its end.
    const auto withLength = [&one](std::int32_t length) {
        Assets::Bytes bytes = one;
        Assets::setInt(bytes, 0, length);
        return bytes;
    };
    struct Case {
        const char* name;
        Assets::Bytes file;
        // Names in load order, without their extension. A fatal case expects none, even where a
        // whole record precedes the cut-off tail.
        std::vector<std::string> resources;
        const char* fatal;       // null: loads
        const char* debugLine;   // null: none beyond the locating line
    };
    const Case cases[] = {
        {"empty file", {}, {}, nullptr, nullptr},
        {"four bytes", {1, 2, 3, 4}, {}, nullptr, nullptr},
        {"one record and 4 trailing bytes", plus(one, 4), {"bg"}, nullptr, nullptr},
        {"one record and 1 trailing byte", plus(one, 1), {"bg"}, nullptr, nullptr},
        {"5 trailing bytes are a record head cut short", plus(one, 5), {}, "Ras::load read failure!", nullptr},
        {"a file shorter than a record head", Assets::Bytes(20, 1), {}, "Ras::load read failure!",
            "Ras data\\w.wad: the file ends inside the record head at 0"},
        {"record length 0", withLength(0), {}, "Ras::load read failure!",
            "Ras data\\w.wad: record bg.sp5 at 0 gives the length 0, 134 bytes remain"},
        {"record length 10", withLength(10), {}, "Ras::load read failure!", nullptr},
        {"record length negative", withLength(-44), {}, "Ras::load read failure!", nullptr},
        {"record length one past the end", withLength(135), {}, "Ras::load read failure!", nullptr},
        {"record length huge", withLength(0x7FFFFFFF), {}, "Ras::load read failure!", nullptr},
        {"unknown type skipped", wad({Assets::record("notes.txt", {1, 2, 3}), picture("bg")}), {"bg"}, nullptr,
            "Ras data\\w.wad: record notes.txt at 0 has no known type; skipped"},
        {"no type skipped", wad({noDot, picture("ok")}), {"ok"}, nullptr,
            "Ras data\\w.wad: record nodot at 0 has no known type; skipped"},
        {"a name filling its field", wad({longName}), {std::string(36, 'n')}, nullptr, nullptr},
        {"a corrupt record names archive and resource", wad({badRecord}), {},
            "Resource bg.sp5 in data/w.wad is corrupt: the data offset 5000 lies outside the record of 134 bytes.",
            nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putLocal("data/w.wad", c.file);
        backend.debugOutput.clear();
        Ras* ras = Ras::open("w", nullptr, &Ombrel::dataDevice);
        if (c.fatal != nullptr) {
            EXPECT_EQ(fatalText([ras] { ras->waitLoaded(); }), c.fatal);
            // A failed load must also clear this flag, or the archive would still look busy.
            EXPECT_FALSE(ras->loading);
        } else {
            ras->waitLoaded();
            EXPECT_TRUE(ras->loaded);
        }
        std::vector<std::string> held;
        // Resources hang two levels deep: a node for the type, and below it the resources of that
        // type.
        for (Kestrum::Node* type = ras->resources.firstChild; type != nullptr; type = type->next) {
            for (Kestrum::Node* node = type->firstChild; node != nullptr; node = node->next) {
                held.emplace_back(node->payload->name());
            }
        }
        EXPECT_EQ(held, c.resources);
        if (c.debugLine != nullptr) {
            EXPECT_TRUE(logged(c.debugLine)) << backend.debugText();
        }
        ras->release();
    }
}

// The bytes form a valid archive, so the kind alone can stop the read. The message is compared
// whole, including the two blanks before "type".
TEST_F(RasTest, AnArchiveFileIsOfKindOneOrFour)
{
    const Assets::Bytes bytes = wad({picture("bg")});
    Ombrel::RasLoad load;
    load.kind = 2;
    load.length = static_cast<std::int64_t>(bytes.size());
    load.source = Ombrel::memorySource(bytes.data(), bytes.size());
    EXPECT_EQ(fatalText([&load] { load.read(); }), "Ras: unknown  type 2");
}

// The search order, with each step's hit and what it does to the current archive.
TEST_F(RasTest, SearchOrder)
{
    // Both archives hold "shared", so its holder shows which was searched first; the other names
    // occur in one archive only.
    putLocal("data/older.wad", wad({picture("shared"), picture("olderOnly")}));
    putLocal("data/newer.wad", wad({picture("shared"), picture("newerOnly")}));
    putLocal("data/newer/looseInFolder.sp5", picture("looseInFolder"));
    putLocal("data/looseBeside.sp5", picture("looseBeside"));
    // Three pixels wide instead of two, so its length tells it from the file of the same name in
    // data/newer.
    putLocal("data/looseInFolder.sp5", picture("looseInFolder", 3));
    Ras* older = openAndWait("older");
    Ras* newer = openAndWait("newer");
    Resource* inRoot = Ombrel::createResource("sp5", "inRoot");
    Ombrel::rootRas->addResource(inRoot);
    // Built without a file; setting loaded and openCount by hand stands for a finished load and
    // one holder.
    Ras* loner = new Ras("lonely.sp5", nullptr, &Ombrel::dataDevice);
    loner->loaded = true;
    loner->openCount = 1;
    loner->addResource(Ombrel::createResource("sp5", "lonely"));
    // The list runs from oldest to newest, the reverse of the order in which look-ups try it, and
    // holds neither the root archive nor the loner.
    ASSERT_EQ(names(Ombrel::searchList()), (std::vector<std::string>{"older", "newer"}));

    struct Case {
        const char* name;
        Ras* current;          // set before the look-up
        const char* resource;
        const char* holder;    // null: not found
        const char* currentAfter;
        int lonerOpens;        // the loner archive's open count afterwards, -1: no loner of that name
    };
    // The order of the cases matters: the first look-up of looseInFolder makes its loner with one
    // open, and the second finds that loner and raises the count to 2.
    const Case cases[] = {
        {"the current archive first", older, "shared", "older", "older", -1},
        {"then the newest of the search list, which becomes current", Ombrel::rootRas, "shared", "newer", "newer", -1},
        {"an older one of the search list", newer, "olderOnly", "older", "older", -1},
        {"a released current archive is skipped", nullptr, "newerOnly", "newer", "newer", -1},
        {"then the root archive", older, "inRoot", "", "older", -1},
        {"then a loner archive made earlier, one more open", older, "lonely", "lonely.sp5", "older", 2},
        {"then a loose file in the folder of a searched archive", older, "looseInFolder", "looseInFolder.sp5",
            "older", 1},
        {"found again through its loner", older, "looseInFolder", "looseInFolder.sp5", "older", 2},
        {"or beside it", older, "looseBeside", "looseBeside.sp5", "older", 1},
        {"a miss counts no open", older, "missing", nullptr, "older", -1},
        {"types are apart", older, "shared", nullptr, "older", -1},
    };
    // Found resources are kept until the end, since releasing one early would lower its loner's
    // open count or free the loner before a later case needs it.
    std::vector<Resource*> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because a hit in the search list makes another archive current.
        Ombrel::currentRas = c.current;
        // The case is recognised by its text, so the two strings must stay equal. "shared" exists
        // as sp5 only, so asking for plt must miss.
        const char* type = std::strcmp(c.name, "types are apart") == 0 ? "plt" : "sp5";
        Resource* found = Ombrel::getResource(c.resource, type);
        if (found != nullptr) {
            held.push_back(found);
        }
        if (c.holder == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            ASSERT_NE(found->owner, nullptr);
            EXPECT_STREQ(found->owner->name(), c.holder);
            EXPECT_STREQ(found->name(), c.resource);
        }
        ASSERT_NE(Ombrel::currentRas, nullptr);
        EXPECT_STREQ(Ombrel::currentRas->name(), c.currentAfter);
        std::string lonerName = std::string(c.resource) + "." + type;
        Ras* lonerOf = nullptr;
        // Walks the list of all archives instead of opening by name, which could alter the count
        // under test.
        for (Kestrum::Node* node = Ombrel::allRas().firstChild; node != nullptr; node = node->next) {
            if (Kestrum::compareNoCase(node->payload->name(), lonerName.c_str()) == 0) {
                lonerOf = static_cast<Ras*>(node->payload);
            }
        }
        EXPECT_EQ(lonerOf != nullptr ? lonerOf->openCount : -1, c.lonerOpens);
    }
    // The loose file in the archive's own folder won over the one beside it.
    held.push_back(Ombrel::getResource("looseInFolder", "sp5"));
    // The name field has a fixed width, so a two-pixel picture has this length whatever its name.
    EXPECT_EQ(held.back()->dataLength(), static_cast<int>(picture("x", 2).size()));
    EXPECT_TRUE(logged("Loner Ras created for looseInFolder.sp5"));
    EXPECT_TRUE(logged("Loner Ras created for looseBeside.sp5"));
    // Hits in ordinary archives leave their open counts alone; it is the loners that count an open
    // for a look-up.
    EXPECT_EQ(older->openCount, 1);
    EXPECT_EQ(newer->openCount, 1);
    for (Resource* resource : held) {
        resource->release();
    }
    // Two look-ups in the table and one after it are matched by three releases, so this loner is
    // gone.
    EXPECT_EQ(Ras::find("looseInFolder.sp5", ""), nullptr);
}

// There is no scene archive file, only the folder data/scene, so the archive is a locator and the
// look-up makes a loner for the loose file in it.
TEST_F(RasTest, ALooseResourceReleasedByEveryHolderFreesItsLoner)
{
    putLocal("data/scene/ga.sp5", picture("ga"));
    openAndWait("scene");
    Resource* first = Ombrel::getResource("ga", "sp5");
    Resource* second = Ombrel::getResource("ga", "sp5");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    Ras* loner = first->owner;
    ASSERT_NE(loner, nullptr);
    EXPECT_TRUE(loner->isLoner);
    EXPECT_EQ(loner->openCount, 2);
    // Two look-ups and the loner's own reference make 3.
    EXPECT_EQ(first->refCount(), 3);
    // Taken while the loner still exists, so the count must fall by one when the last holder lets
    // go.
    const int archives = archiveCount();

    first->release();
    EXPECT_EQ(loner->openCount, 1);
    EXPECT_EQ(second->owner, loner);
    second->release();
    EXPECT_EQ(archiveCount(), archives - 1);
    EXPECT_EQ(Ras::find("ga.sp5", ""), nullptr);
}

// On release the archive gives up its own reference, which leaves the caller's one, and clears
// owner so that the resource does not point to an archive that is gone.
TEST_F(RasTest, AnArchiveReleasedBeforeItsResourceLeavesItWorking)
{
    putLocal("data/activity.wad", wad({picture("bg", 5)}));
    Ras* activity = openAndWait("activity");
    Resource* bg = Ombrel::getResource("bg", "sp5");
    ASSERT_NE(bg, nullptr);
    activity->release();
    EXPECT_TRUE(logged("Ras activity released before resource bg"));
    EXPECT_EQ(bg->owner, nullptr);
    EXPECT_EQ(bg->refCount(), 1);
    // The width given to picture above is still readable, so the resource's contents outlive the
    // archive.
    EXPECT_EQ(static_cast<Ombrel::Pixelmap*>(bg)->width, 5);
    // The archive was both current and in the search list. It must leave both, or the next look-up
    // would still reach it.
    EXPECT_EQ(Ombrel::currentRas, nullptr);
    EXPECT_EQ(Ombrel::searchList().firstChild, nullptr);
    EXPECT_EQ(Ombrel::getResource("bg", "sp5"), nullptr);
    bg->release();
}

// Archives whose loads a device finished after their last release wait on the
// eviction list, oldest first.
TEST_F(RasTest, TheBudgetDeletesOnlyUnheldArchivesOldestFirst)
{
    for (const char* name : {"e1", "e2", "e3"}) {
        putLocal(std::string("data/") + name + ".wad", wad({picture(name, 100)}));
    }
    putLocal("data/held.wad", wad({picture("held", 100)}));
    putLocal("data/more.wad", wad({picture("more", 100)}));
    // The size of one record, which is also the memory counted for an archive holding one such
    // picture.
    const std::int64_t each = static_cast<std::int64_t>(picture("x", 100).size());
    for (const char* name : {"e1", "e2", "e3"}) {
        Ras* ras = Ras::open(name, nullptr, &Ombrel::dataDevice);
        // Puts the archive on the device, so that the release below comes while the device still
        // has it.
        Ombrel::rasManager().tick();
        ASSERT_EQ(Ombrel::dataDevice.current.load(), ras);
        ras->release();
        EXPECT_EQ(Ras::find(name, ""), ras);   // kept until the load is handed back
        // The load has to be done before the next tick can take the archive back and clear the
        // device's current one.
        while (!Ombrel::dataDevice.done) {
            std::this_thread::yield();
        }
        Ombrel::rasManager().tick();
        EXPECT_EQ(Ombrel::dataDevice.current.load(), nullptr);
    }
    ASSERT_EQ(names(Ombrel::evictionList()), (std::vector<std::string>{"e1", "e2", "e3"}));

    // Room for all but one of them beside the new archive.
    Ombrel::memoryBudget = 3 * each;
    // Three unheld archives and the new one need 4 * each. Deleting e1, the oldest, brings that
    // down to the budget of 3 * each.
    Ras* held = openAndWait("held");
    EXPECT_TRUE(held->loaded);
    EXPECT_EQ(names(Ombrel::evictionList()), (std::vector<std::string>{"e2", "e3"}));
    EXPECT_EQ(Ras::find("e1", ""), nullptr);

    // No room at all: every unheld archive goes, the held ones stay beyond the budget.
    Ombrel::memoryBudget = 0;
    // Opening one more archive applies the new budget and removes e2 and e3. The two open archives
    // stay, using 2 * each against a budget of 0.
    Ras* more = openAndWait("more");
    EXPECT_EQ(Ombrel::evictionList().firstChild, nullptr);
    EXPECT_EQ(names(Ombrel::allRas()), (std::vector<std::string>{"", "held", "more"}));
    EXPECT_EQ(held->memoryUsed() + more->memoryUsed(), 2 * each);
}

TEST_F(RasTest, TheManagerStartsWithTheRootAndEndsWithNothing)
{
    ASSERT_NE(Ombrel::rootRas, nullptr);
    EXPECT_STREQ(Ombrel::rootRas->name(), "");
    EXPECT_EQ(Ombrel::currentRas, Ombrel::rootRas);
    putLocal("data/activity.wad", wad({picture("bg")}));
    openAndWait("activity");
    // No file has this name, so the archive is memory only; the stop must remove it just like the
    // loaded one.
    Ras::open("queued", nullptr, &Ombrel::dataDevice);
    Ombrel::rasManager().stop();
    // The count includes the root archive, so zero means that it went along with the two still
    // open.
    EXPECT_EQ(archiveCount(), 0);
    EXPECT_EQ(Ombrel::currentRas, nullptr);
    EXPECT_EQ(Ombrel::rootRas, nullptr);
    EXPECT_EQ(Ombrel::dataDevice.queue.firstChild, nullptr);
}

// A fatal error shuts the stage down with node destruction already off: the stop
// must not delete an archive that its list still holds.
TEST_F(RasTest, TheManagerStopsAfterAnAbort)
{
    putLocal("data/activity.wad", wad({picture("bg")}));
    openAndWait("activity");
    openAndWait("other");
    // Set only after both loads, so that just the stopping runs with node destruction off.
    Kestrum::noFree = true;
    Ombrel::rasManager().stop();
    // A second stop must cope with the manager being stopped already; the fixture's TearDown calls
    // it once more.
    Ombrel::rasManager().stop();
    EXPECT_EQ(Ombrel::currentRas, nullptr);
    EXPECT_EQ(Ombrel::rootRas, nullptr);
}

TEST_F(RasTest, TheArchiveManagerIsRegisteredBetweenTheOtherManagers)
{
    std::vector<std::string> order;
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        order.emplace_back(node->payload->name());
    }
    // Gives a name's index in the list, or the list's size if it is absent, so the assertion below
    // first makes sure that Ras is registered at all.
    const auto at = [&order](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    ASSERT_LT(at("Ras"), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_LT(at("Ras"), at("Task"));
}

} // namespace
