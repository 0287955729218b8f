// The dispatch on the generated demo data as they are: every one of the thirty
// levels built on the board, and level 1 won by pressing its folders' codes.
#include "tests/activities/dispatch/dispatch_fixture.h"

#include <fstream>
#include <sstream>

namespace {

using DispatchTest::DispatchRun;

// The folder tokens of a level in the generated file.
std::vector<std::string> demoFolders(const std::filesystem::path& root, int level)
{
    // Gives the tokens of the first "folders=" line found under the level's header. A file that
    // cannot be opened, or a level that is not in it, gives an empty list, which the callers check
    // for.
    std::ifstream file(root / "DispatchData.dat");
    std::string line;
    bool inLevel = false;
    while (std::getline(file, line)) {
        // getline may leave the CR of a CR LF ending on the line, and the header comparison below
        // would then never match.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            // The whole header is compared, so level 1 does not match "[Level 10]", and the next
            // header ends the section.
            inLevel = line == "[Level " + std::to_string(level) + "]";
        } else if (inLevel && line.rfind("folders=", 0) == 0) {
            std::istringstream tokens(line.substr(8));
            std::vector<std::string> folders;
            for (std::string token; tokens >> token;) {
                folders.push_back(token);
            }
            return folders;
        }
    }
    return {};
}

TEST_F(DispatchRun, EveryDemoLevelIsBuiltWithItsFoldersOnTheirSlots)
{
    int requested = 1;
    int checked = 0;
    std::vector<std::string> problems;
    onFrame = [&] {
        // Each pass but the last raises requested above checked, so the two are equal only once
        // level 30 has been examined.
        if (Ombrel::currentScene != &dispatchScene || checked == requested) {
            return;
        }
        const DispatchBoard& board = dispatchScene.boardView();
        const std::vector<std::string> tokens = demoFolders(root, requested);
        const std::string level = "level " + std::to_string(requested);
        if (tokens.empty() || board.folders().size() != tokens.size()) {
            problems.push_back(level + ": " + std::to_string(board.folders().size()) + " folders built");
        }
        // Levels 1 to 3 use row 2, levels 4 to 6 row 1 and later ones row 0: level 5 gives 1.
        const int row = requested <= 3 ? 2 : requested <= 6 ? 1 : 0;
        if (board.row() != row) {
            problems.push_back(level + ": row " + std::to_string(board.row()));
        }
        for (const auto& folder : board.folders()) {
            const Ombrel::Image& slot = board.slotPicture(FolderProbe::slot(*folder));
            // The flight aims at the waiting picture and lands within 49 px of the slot.
            if (distanceBetween(FolderProbe::waiting(*folder).x, FolderProbe::waiting(*folder).y, slot.x, slot.y) > 40) {
                problems.push_back(level + ": a folder lies away from slot " + std::to_string(FolderProbe::slot(*folder) + 1));
            }
            if (FolderProbe::tabCount(*folder) < 2 || FolderProbe::tabCount(*folder) > 4) {
                problems.push_back(level + ": a folder of " + std::to_string(FolderProbe::tabCount(*folder)) + " tabs");
            }
        }
        checked = requested;
        if (requested < 30) {
            ++requested;
            // The profile gets the new number before the scene is entered again, because the board
            // is built for the profile's current level.
            PlayerProfile::instance()->setCurrentLevel("Dispatch", requested);
            Ombrel::goToScene("Dispatch");
        }
    };
    ASSERT_EQ(play("Dispatch", 4000), 0) << backend.debugText();
    // Without this count, a run that never reached the dispatch would pass with an empty problem
    // list.
    EXPECT_EQ(checked, 30);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(DispatchRun, DemoLevelOneIsWonByPressingItsCodes)
{
    const std::vector<std::string> tokens = demoFolders(root, 1);
    ASSERT_FALSE(tokens.empty());
    clickStart(500);
    int at = 800;
    for (const std::string& token : tokens) {
        // For "4:bop" the code is "bop": three clicks from 800 bring the time to 1400, and the
        // 1500 ms for the flight put the next code at 2900.
        at = clickCode(at, token.substr(token.find(':') + 1)) + 1500;
    }
    int wonAt = -1;
    onFrame = [&] {
        if (wonAt < 0 && current() == 2) {
            wonAt = static_cast<int>(backend.elapsed);
        }
    };
    ASSERT_EQ(play("Dispatch", at + 6000), 0) << backend.debugText();
    EXPECT_GT(wonAt, 0) << backend.debugText();
    EXPECT_EQ(countFrom("vo4gME_0", 1, 5), 1);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(highest(), 2);
    // The fixture refills delivered at each dispatch frame, so its size at the end is the folder
    // count of the board then showing.
    EXPECT_EQ(delivered.size(), demoFolders(root, 2).size()) << "level 2 is on the board";
}

TEST_F(DispatchRun, DemoLevelOneIsLostByWaiting)
{
    writeRecords(1, 1);
    // Only the start button is clicked, so the clock runs out with nothing delivered; the limit
    // below comes to 96000 ms.
    clickStart(500);
    // The demo's level 1: value 150, so 15 × 6100 ms.
    ASSERT_EQ(play("Dispatch", 500 + 15 * 6100 + 4000), 0) << backend.debugText();
    EXPECT_EQ(countFrom("vo4gME_0", 8, 11), 1) << backend.debugText();
    EXPECT_EQ(count("vo4gMH_001") + count("vo4gMH_002"), 1) << "the hurry hint";
    EXPECT_EQ(current(), 1);
    // False again because the lost level has been set up anew and waits for its start button.
    EXPECT_FALSE(started);
}

} // namespace
