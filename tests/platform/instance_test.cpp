/*
 * Checks that a name can be claimed once per display session, and that a later copy can ask the
 * holder to show its window. Several LockFileInstance objects in one process play the separate
 * copies. The fixture points XDG_RUNTIME_DIR at a temporary folder, so the lock files land there,
 * and RestoreCounter collects the holder's callbacks so that a test can wait for them. A claim
 * lasts longer than its object, whereas listening for requests ends with it.
 */
#include "platform/real/posix.h"

#include "scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace plat::real {
namespace {

// The key is a fixed prefix and two lowercase hex digits per byte, so "AB z" becomes 41 42 20 7a.
// Spaces, zero bytes and bytes above 127 thus never reach the file name as they are.
TEST(InstanceKey, IsTheHexOfTheNameBytes)
{
    struct Case {
        const char* name;
        // A view with a length, since a plain C string would end at the zero byte of the last
        // case.
        std::string_view instance;
        const char* key;
    };
    const Case cases[] = {
        {"empty name", "", "zib-"},
        {"ascii", "AB z", "zib-4142207a"},
        {"code page 1251 bytes", "\xC7\xE8\xE1", "zib-c7e8e1"},
        {"zero byte", std::string_view("a\0b", 3), "zib-610062"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(instanceKey(c.instance), c.key) << c.name;
    }
}

// Counts restore requests so that a test can wait for one.
struct RestoreCounter {
    // Guards count, which add and reaches both use under this lock.
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void add()
    {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    // Waits for the count to reach n; the limit only keeps a broken build from hanging.
    bool reaches(int n)
    {
        std::unique_lock lock(mutex);
        // The condition is tested before the first sleep too, so a request counted earlier is not
        // missed. The result is false once 30 seconds pass without n requests.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
    }
};

class LockFileInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tempFolder_.path().string();
        runtime_.emplace("XDG_RUNTIME_DIR", folder_.c_str());
    }
    // Ends the environment setting while the folder it names still exists.
    void TearDown() override { runtime_.reset(); }
    // Names differ per process, since the sockets are shared by all processes of a user.
    std::string name(const char* base) const { return std::string(base) + "-" + std::to_string(getpid()); }

    ZibTest::TempFolder tempFolder_{"instance"};     // goes with the fixture
    std::string folder_;
    // Optional because its value needs folder_, which is filled in SetUp.
    std::optional<ScopedEnv> runtime_;
    StderrDebug debug_;
    RestoreCounter restores_;
};

TEST_F(LockFileInstanceTest, SecondClaimOfANameFailsOthersSucceed)
{
    LockFileInstance first(debug_, {});
    LockFileInstance second(debug_, {});
    EXPECT_TRUE(first.claim(name("stage")));
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with".
    EXPECT_EQ(instanceLockPath(name("stage")).rfind(folder_ + "/" + instanceKey(name("stage")), 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(instanceLockPath(name("stage"))));
    EXPECT_FALSE(second.claim(name("stage")));
    // The holder itself is refused a second claim of the same name as well.
    EXPECT_FALSE(first.claim(name("stage")));
    EXPECT_TRUE(second.claim(name("other stage")));
}

// The claim stays taken after its object is gone, so destroying a LockFileInstance does not free
// the name for another one in this process.
TEST_F(LockFileInstanceTest, ClaimOutlivesItsObject)
{
    {
        LockFileInstance first(debug_, {});
        ASSERT_TRUE(first.claim(name("stage")));
    }
    LockFileInstance later(debug_, {});
    EXPECT_FALSE(later.claim(name("stage")));
}

TEST_F(LockFileInstanceTest, LockFolderFallsBackToOneOfTheUsersOwn)
{
    const std::string cache = folder_ + "/cache";
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache.c_str());
    const std::string shared = folder_ + "/shared";
    std::filesystem::create_directory(shared);
    // Open to everybody, which rules the folder out although it exists and belongs to the user.
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    struct Case {
        const char* name;
        const char* runtime;
        std::string folder;
    };
    const Case cases[] = {
        {"the runtime folder when it is the user's own", folder_.c_str(), folder_},
        {"no runtime folder", nullptr, cache + "/zib"},
        {"a relative runtime folder", "run", cache + "/zib"},
        {"a runtime folder anybody may write to", shared.c_str(), cache + "/zib"},
        {"a bare /tmp", "/tmp", cache + "/zib"},
    };
    for (const Case& c : cases) {
        // Hides the fixture's setting for one pass of the loop.
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(instanceLockFolder(), c.folder) << c.name;
    }
    // The test never creates this folder, so these are the permissions the lookup gave it: full
    // access for the owner, none for others. The mask leaves out special bits such as
    // set-group-ID.
    EXPECT_EQ(std::filesystem::status(cache + "/zib").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    LockFileInstance first(debug_, {});
    LockFileInstance second(debug_, {});
    ASSERT_TRUE(first.claim(name("cached stage")));
    EXPECT_FALSE(second.claim(name("cached stage")));
    EXPECT_EQ(instanceLockPath(name("cached stage")).rfind(cache + "/zib/", 0), 0u);
}

TEST_F(LockFileInstanceTest, EachDisplaySessionHasItsOwnCopy)
{
    struct Case {
        const char* display;
        const char* session;
    };
    // The screen number after the dot is dropped and the colon becomes an underscore, so :1 and
    // :1.0 are one session.
    const Case cases[] = {{":1", "_1"}, {":1.0", "_1"}, {"localhost:10.2", "localhost_10"}, {"", ""}};
    for (const Case& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        // Unset so that the desktop the tests run on cannot affect the result.
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(displaySession(), c.session) << c.display;
    }

    std::optional<ScopedEnv> display;
    display.emplace("DISPLAY", ":7");
    LockFileInstance first(debug_, {});
    ASSERT_TRUE(first.claim(name("stage")));
    display.emplace("DISPLAY", ":7.0");
    LockFileInstance sameDisplay(debug_, {});
    EXPECT_FALSE(sameDisplay.claim(name("stage")));
    display.emplace("DISPLAY", ":8");
    LockFileInstance otherDisplay(debug_, [this] { restores_.add(); });
    EXPECT_TRUE(otherDisplay.claim(name("stage")));
    // A copy on the first display reaches the first copy only.
    display.emplace("DISPLAY", ":7");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(sameDisplay.askToRestore(name("stage")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              name("stage") + " already runs for this user on display :7; it was asked to show its window.\n");
    // restores_ belongs to the copy on :8, which a request made on :7 must leave alone.
    EXPECT_EQ(restores_.count, 0);
}

TEST_F(LockFileInstanceTest, RestoreRequestReachesTheHolder)
{
    LockFileInstance holder(debug_, [this] { restores_.add(); });
    LockFileInstance later(debug_, {});
    ASSERT_TRUE(holder.claim(name("stage")));
    ASSERT_FALSE(later.claim(name("stage")));
    EXPECT_TRUE(later.askToRestore(name("stage")));
    EXPECT_TRUE(restores_.reaches(1));
    // A second request shows that the holder goes on listening after serving one.
    EXPECT_TRUE(later.askToRestore(name("stage")));
    EXPECT_TRUE(restores_.reaches(2));
}

TEST_F(LockFileInstanceTest, RestoreFailsWithoutAHolder)
{
    LockFileInstance later(debug_, {});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(later.askToRestore(name("nobody")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be asked"), std::string::npos);
    // Besides the message on stderr, the failure leaves an error code behind.
    EXPECT_NE(debug_.lastError(), 0u);
}

TEST_F(LockFileInstanceTest, HolderStopsListeningWhenDestroyed)
{
    LockFileInstance later(debug_, {});
    {
        LockFileInstance holder(debug_, [this] { restores_.add(); });
        ASSERT_TRUE(holder.claim(name("stage")));
    }
    // The claim is still held here, but nobody listens any more, so the request fails.
    EXPECT_FALSE(later.askToRestore(name("stage")));
}

} // namespace
} // namespace plat::real
