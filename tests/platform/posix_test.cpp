/*
 * Exercises the POSIX side of the platform layer: the millisecond clock, the debug output on
 * stderr and the process object. The clock's arithmetic is checked on free functions with fixed
 * numbers, while the live clock is checked for order and for a non-zero reading. The process tests
 * share a fixture whose debug object is handed to the process, because a failed folder change is
 * read back through that object's last error. Exiting is tried in a forked child, whose output and
 * status the parent collects.
 */
#include "platform/real/posix.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace plat::real {
namespace {

TEST(ClockBase, StaysWithinItsRangeForAnySeed)
{
    for (const std::uint64_t seed : {0ull, 1ull, 999ull, 0xFFFFFFFFull, 0x123456789ABCDEFull, ~0ull}) {
        SCOPED_TRACE(seed);
        const Millis base = clockBase(seed);
        // Both ends are allowed: a base lies from 1000 to 1048576. The small upper end leaves a
        // 32-bit millisecond count more than 49 days before it wraps.
        EXPECT_GE(base, 1000u);
        EXPECT_LE(base, 1u << 20);
    }
}

TEST(ClockBase, DiffersBetweenNearbySeeds)
{
    // Successive runs start with nanosecond readings a little apart.
    std::set<Millis> bases;
    for (std::uint64_t i = 0; i < 64; ++i) {
        bases.insert(clockBase(1'700'000'000'000'000'000ull + i));
    }
    // Up to three collisions among the 64 seeds are tolerated, since the bases come from a limited
    // range and two seeds may meet by chance.
    EXPECT_GT(bases.size(), 60u);
}

TEST(ClockReading, AddsTheBaseAndSkipsZeroOnWrap)
{
    struct Case {
        const char* name;
        Millis base;
        std::uint64_t elapsed;
        Millis expected;
    };
    // The sum is cut to 32 bits and a zero becomes one. With base 1000 and elapsed 0x100000000 -
    // 1000 the sum is 0x100000000, cut to 0, read as 1. One millisecond later the sum is truly 1,
    // so that reading lasts two milliseconds before 2 follows.
    const Case cases[] = {
        {"start reads the base", 1000, 0, 1000},
        {"elapsed time adds", 1000, 2500, 3500},
        {"last reading before the wrap", 1000, 0xFFFFFFFFull - 1000, 0xFFFFFFFFu},
        {"the wrap to zero reads one", 1000, 0x100000000ull - 1000, 1},
        {"after the wrap counting goes on", 1000, 0x100000000ull - 999, 1},
        {"after the wrap counting goes on further", 1000, 0x100000000ull - 998, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockReading(c.base, c.elapsed), c.expected) << c.name;
    }
}

TEST(MonotonicClock, ReadsNonZeroNeverBackwardsAndAdvancesBySleeps)
{
    MonotonicClock clock;
    Millis previous = clock.milliseconds();
    EXPECT_GE(previous, 1000u);
    for (int i = 0; i < 1000; ++i) {
        const Millis now = clock.milliseconds();
        ASSERT_NE(now, 0u);
        // Equal readings are fine, as many turns of the loop fit into one millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
    clock.sleep(5);
    EXPECT_GE(clock.milliseconds() - previous, 5u);
}

TEST(StderrDebug, WritesEachPieceAsUtf8)
{
    StderrDebug debug(true);
    testing::internal::CaptureStderr();
    debug.output("\n");
    debug.output("Services: \xCA");
    // The explicit length of 3 carries the zero byte through; a plain C string would end there.
    // The expected text has 1 + 10 + 2 + 3 = 16 bytes, with the single byte 0xCA grown to the two
    // bytes D0 9A.
    debug.output(std::string_view("\n\0x", 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("\nServices: \xD0\x9A\n\0x", 16));
}

TEST(StderrDebug, WritesOnlyWhenZibDebugAsksForIt)
{
    struct Case {
        const char* value;
        bool written;
    };
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const Case& c : cases) {
        // The variable is set before the debug object is built, so the setting holds for both its
        // construction and its write. Unset, empty and "0" all mean silence.
        ScopedEnv variable("ZIB_DEBUG", c.value);
        StderrDebug debug;
        testing::internal::CaptureStderr();
        debug.output("line");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written ? "line" : "")
            << (c.value != nullptr ? c.value : "unset");
    }
}

TEST(StderrDebug, ErrorTextsAreTheCLibrarysAndEmptyForNone)
{
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // Code 0 gives an empty text without the line ending that the other texts carry. The wording
    // is that of the C locale, in which a program starts.
    const Case cases[] = {{0, ""}, {ENOENT, "No such file or directory\r\n"}, {EACCES, "Permission denied\r\n"}};
    StderrDebug debug;
    for (const Case& c : cases) {
        EXPECT_EQ(debug.errorText(c.code), c.text) << "code " << c.code;
    }
}

class PosixProcessTest : public testing::Test {
protected:
    // The working folder belongs to the whole process, so a test that changes it must put it back,
    // even after a failed assertion, or later tests would start elsewhere.
    void TearDown() override { std::filesystem::current_path(startFolder_); }

    StderrDebug debug_;
    std::filesystem::path startFolder_ = std::filesystem::current_path();
};

TEST_F(PosixProcessTest, ArgumentsAreThoseAfterTheProgramName)
{
    char program[] = "zib";
    char scene[] = "Main";
    char blanks[] = "a b";
    char empty[] = "";
    char* argv[] = {program, scene, blanks, empty, nullptr};
    PosixProcess process(4, argv, debug_);
    EXPECT_EQ(process.arguments(), (std::vector<std::string>{"Main", "a b", ""}));

    // The same array with a count of 1 yields nothing: the count decides, not the closing null.
    PosixProcess bare(1, argv, debug_);
    EXPECT_TRUE(bare.arguments().empty());
}

TEST_F(PosixProcessTest, ProgramFolderIsTheTestProgramsFolder)
{
    // With no argument array at all, the folder has to be found without the program name.
    PosixProcess process(0, nullptr, debug_);
    const std::string folder = process.programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(folder, ZIB_TEST_BINARY_DIR)) << folder;
}

TEST_F(PosixProcessTest, ChangesTheWorkingFolder)
{
    PosixProcess process(0, nullptr, debug_);
    const std::filesystem::path target = std::filesystem::temp_directory_path();
    ASSERT_TRUE(process.changeWorkingFolder(target.string()));
    EXPECT_TRUE(std::filesystem::equivalent(process.workingFolder(), target));
    EXPECT_EQ(debug_.lastError(), 0u);
}

TEST_F(PosixProcessTest, FailedFolderChangeSetsTheLastError)
{
    PosixProcess process(0, nullptr, debug_);
    const std::string before = process.workingFolder();
    EXPECT_FALSE(process.changeWorkingFolder("/no/such/folder/for/zib"));
    EXPECT_EQ(debug_.lastError(), static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(process.workingFolder(), before);
}

TEST_F(PosixProcessTest, ExitNowEndsWithTheCodeAndFlushesOutput)
{
    struct Case {
        int code;
        int status;
    };
    for (const Case c : {Case{-1, 255}, Case{0, 0}, Case{3, 3}}) {
        SCOPED_TRACE(c.code);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // Text still pending in stdout would be copied into the child by fork and turn up in the
        // pipe ahead of "buffered".
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            // Without a newline or a flush the text stays in the child's stdio buffer, so it
            // reaches the pipe only if exitNow flushes.
            std::printf("buffered");
            PosixProcess process(0, nullptr, debug_);
            process.exitNow(c.code);
        }
        // The parent must drop its own write end, or read would wait for more data instead of
        // reporting the end once the child is gone.
        close(pipeFds[1]);
        std::string output;
        char buffer[64];
        for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The parent sees the low eight bits of the exit code, so -1 arrives as 255.
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(output, "buffered");
    }
}

} // namespace
} // namespace plat::real
