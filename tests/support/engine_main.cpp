// The main of the engine's test programs: every test starts from the engine's
// fresh state (Ombrel::resetEngine), whether it runs in a process of its own
// under CTest or after the program's other tests when the program is run directly.
#include "engine/core/reset.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

namespace {

class FreshEngine : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // What the reset tears down (archives left by an aborted run) may write
        // debug lines: they go to a backend of its own, gone with the reset.
        plat::headless::Backend scratch;
        Ombrel::resetEngine();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEngine);
    return RUN_ALL_TESTS();
}
