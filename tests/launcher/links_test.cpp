/*
 * Checks that the link opener starts xdg-open with the link as one untouched argument, and does
 * not start it for other schemes. The fixture puts a script of that name first on the PATH; the
 * script writes down what it was given, and received() polls for the file, so the opener need not
 * wait for the script. PATH is changed for the whole process and put back in TearDown.
 */
#include "platform/real/posix.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Gathers the debug text for the tests to search. Error numbers are not kept: lastError gives 0
// whatever was set.
class Collect final : public plat::Debug {
public:
    void output(std::string_view text) override { text_ += text; }
    std::uint32_t lastError() override { return 0; }
    void setLastError(std::uint32_t) override {}
    std::string errorText(std::uint32_t) override { return {}; }
    std::string text_;
};

// A stand-in xdg-open first on the PATH that writes its argument count and
// arguments, one a line, to a file.
class XdgLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tempFolder.path();
        out_ = folder_ / "args.txt";
        const std::filesystem::path script = folder_ / "xdg-open";
        // The script writes args.tmp and then renames it to args.txt, so a reader that sees
        // args.txt finds it complete. The temporary stream closes at the end of the statement,
        // before the script can be started.
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                              << (folder_ / "args.tmp").string() << "\"\nmv \"" << (folder_ / "args.tmp").string()
                              << "\" \"" << out_.string() << "\"\n";
        ::chmod(script.c_str(), 0755);
        if (const char* path = std::getenv("PATH")) {
            oldPath_ = path;
        }
        ::setenv("PATH", (folder_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", oldPath_.c_str(), 1);
    }
    // What the stand-in was given, once it has run; "" when it did not run in 5 s.
    std::string received(std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(out_)) {
                std::ifstream in(out_);
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    ZibTest::TempFolder tempFolder{"links"};    // goes with the fixture
    std::filesystem::path folder_;
    std::filesystem::path out_;
    std::string oldPath_;
    Collect debug;
};

TEST_F(XdgLinksTest, LinkIsOneArgumentAndNoShellSeesIt)
{
    plat::real::XdgLinks links(debug);
    // A shell would run the $( ) and backquote parts, split the text at spaces and end commands at
    // & and ;. The 1 expected below is the script's argument count.
    const std::string link = "http://a.example/x?a=1&b=$(touch pwned);c `id` \"d\" 'e' \xD0\xB8\xE4\xB8\xAD";
    EXPECT_TRUE(links.openLink(link));
    // Its bytes arrive as they were given, letters outside code page 1251 too.
    EXPECT_EQ(received(), "1\n" + link + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(XdgLinksTest, OtherSchemesAreNotStarted)
{
    plat::real::XdgLinks links(debug);
    for (const char* link : {"file:///etc/passwd", "--help", "x-scheme:y", "http://a\nb"}) {
        EXPECT_FALSE(links.openLink(link)) << link;
    }
    // Nothing should arrive, so the whole wait is spent each time; 300 ms keeps the test short.
    EXPECT_EQ(received(std::chrono::milliseconds(300)), "");
    EXPECT_NE(debug.text_.find("refused"), std::string::npos);
}

} // namespace
