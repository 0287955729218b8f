// QTMovie over the headless movie player, with movies made by the test-movie
// writer: where a movie is looked for, play, stop and close, the live list, the
// manager at its place; then through the real main loop with the game's stage:
// a frame of a playing movie against golden/, its sound in the output, and the
// movie stopped by a switch away from the program.
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"
#include "engine/kestrum/node.h"
#include "game/my_stage.h"
#include "game/qt_movie.h"
#include "tests/engine/files/temp_tree.h"
#include "tests/support/golden.h"
#include "tests/support/renew.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_movies.h"

#include <platform/headless/png.h>
#include <platform/movie_writer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plat::movie::TestMovie;

constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t blue = 0xFF0000FFu;
// solidMovie indexes this table by frame number when no single colour is given, so such a movie
// can have at most ten frames. The values all differ, so a pixel on the screen tells which frame
// was drawn last.
constexpr std::uint32_t colours[] = {0xFF101010u, 0xFF202020u, 0xFF303030u, 0xFF404040u, 0xFF505050u,
                                     0xFF606060u, 0xFF707070u, 0xFF808080u, 0xFF909090u, 0xFFA0A0A0u};

Ombrel::Service::Manager* managerNamed(std::string_view name)
{
    // The cast relies on each payload in this list being a manager; the list itself carries no
    // type to check.
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        if (name == node->payload->name()) {
            return static_cast<Ombrel::Service::Manager*>(node->payload);
        }
    }
    return nullptr;
}

// count frames of 64 × 48, each of one colour (of colours, or all of one).
TestMovie solidMovie(int count, std::uint32_t only = 0)
{
    TestMovie m;
    for (int k = 0; k < count; ++k) {
        m.frames.push_back(plat::movie::solidFrame(m.width, m.height, only != 0 ? only : colours[k]));
    }
    return m;
}

using ZibTest::writeMovie;

// Counts by walking the list itself, so a node left behind by a close or linked twice by a second
// open would show up in the number.
int liveCount()
{
    int count = 0;
    for (Kestrum::Node* node = liveMovies().firstChild; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

// The game's stage and display, the movie manager started, an installation in
// install/ and the disc in E: (disc root "E:\setup\game\").
class QTMovieTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // Nothing in the fixture installs the stage, so it must already be the game's when the
        // first test begins.
        ASSERT_EQ(Ombrel::theStage, &theGameStage);
        Ombrel::discRoot = "E:\\setup\\game\\";
        backend.audio.capture = true;
        ASSERT_EQ(backend.audio.open(), plat::AudioOpen::Ok);
        // The display comes before the manager: the manager's start binds the movie player to the
        // primary surface, which has to exist by then.
        Ombrel::startDisplay();
        ASSERT_NE(Ombrel::primarySurface, nullptr);
        manager = managerNamed("QTMovie");
        ASSERT_NE(manager, nullptr);
        manager->start();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the manager lets go of the display before the display is
        // stopped. discRoot is global and is emptied so that the next test does not inherit it.
        manager->stop();
        Ombrel::stopDisplay();
        Ombrel::discRoot.clear();
        TempTree::TearDown();
    }

    // Frames of the program: the clock moves on, then the movie manager ticks.
    void frames(int ms)
    {
        for (int t = 0; t < ms; t += 16) {
            backend.advance(16);
            manager->tick();
        }
    }

    int presents() const { return backend.display.counts().presents; }
    // One pixel in the middle is enough, because the movies drawn in these tests have a single
    // colour per frame.
    std::uint32_t shown() const { return backend.display.lastFrame().colour(320, 240); }

    Ombrel::Service::Manager* manager = nullptr;
};

TEST_F(QTMovieTest, TheManagerStandsAtItsPlaceInTheTable)
{
    // The whole list is compared, names and order, so adding or moving any manager means changing
    // this expectation too.
    std::vector<std::string> names;
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        names.emplace_back(node->payload->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Screen", "Input", "Keyboard", "Mouse", "Ras", "Sound", "Task",
                                               "QTMovie", "Scene"}));
    EXPECT_EQ(manager->priority(), 0);
    ASSERT_EQ(backend.movieAttaches.size(), 1u) << "the start binds the player to the display";
    EXPECT_EQ(backend.movieAttaches[0].display, &backend.display);
    EXPECT_EQ(backend.movieAttaches[0].primary, Ombrel::primarySurface);
}

TEST_F(QTMovieTest, AMovieIsTakenFromTheWorkingFolderElseFromTheDisc)
{
    struct Case {
        const char* name;
        const char* installedAs;    // below install/, null: not there
        bool onDisc;
        std::uint32_t shown;        // 0: nothing to show
    };
    const Case cases[] = {
        {"installed only", "Movies/mv10_001.mov", false, red},
        {"on the disc only", nullptr, true, blue},
        {"both: the installed one", "Movies/mv10_001.mov", true, red},
        {"installed in other letter case", "movies/MV10_001.MOV", false, red},
        {"neither", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both spellings are removed because they are two different folders where the file system
        // minds letter case; a leftover from one case would decide the next.
        std::filesystem::remove_all(install / "Movies");
        std::filesystem::remove_all(install / "movies");
        std::filesystem::remove_all(onDisc("Movies"));
        if (c.installedAs != nullptr) {
            writeMovie(local(c.installedAs), solidMovie(3, red));
        }
        if (c.onDisc) {
            writeMovie(onDisc("Movies/mv10_001.mov"), solidMovie(3, blue));
        }
        // The files have just changed under the same names, so a path remembered from the previous
        // case would give the wrong answer.
        Ombrel::forgetPathCache();
        backend.debugOutput.clear();
        // The count of presents runs on through all the cases, so each case compares with the
        // value at its own start.
        const int presented = presents();

        QTMovie movie("mv10_001");
        EXPECT_STREQ(movie.name(), "Movies\\mv10_001");
        movie.open();
        // Opening makes the movie current and play reports it as playing even when no file exists;
        // the failure shows only after the first tick, in the branch below.
        EXPECT_EQ(currentMovie, &movie.record);
        movie.play();
        EXPECT_TRUE(movie.isPlaying());
        frames(16);
        if (c.shown != 0) {
            EXPECT_EQ(presents(), presented + 1);
            EXPECT_EQ(shown(), c.shown);
            EXPECT_TRUE(movie.isPlaying());
        } else {
            EXPECT_EQ(presents(), presented);
            EXPECT_FALSE(movie.isPlaying()) << "a movie that is nowhere ends at once";
            // The reported path is the one on the disc, since that is the last place looked in
            // after the working folder.
            const std::string line = "\nMovie " + disc.string() + "/setup/game/Movies/mv10_001.mov: cannot be read";
            EXPECT_NE(backend.debugText().find(line), std::string::npos) << backend.debugText();
        }
        movie.close();
        EXPECT_EQ(currentMovie, nullptr);
        EXPECT_EQ(liveCount(), 0);
    }
}

TEST_F(QTMovieTest, PlayOnAPlayingMovieGoesOnAndPlayAfterAStopStartsOver)
{
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    QTMovie movie("mvTen");
    movie.open();
    movie.play();
    frames(352);
    // Each frame lasts 100 ms, so 352 ms falls in the fourth one, index 3. With the next 64 ms the
    // movie stands at 416 ms, index 4; a rewind would have shown index 0 instead.
    ASSERT_EQ(shown(), colours[3]);

    movie.play();
    frames(64);
    EXPECT_EQ(shown(), colours[4]) << "a second play does not rewind";

    movie.stop();
    EXPECT_FALSE(movie.isPlaying());
    const int presented = presents();
    frames(500);
    EXPECT_EQ(presents(), presented) << "a stopped movie draws nothing";
    EXPECT_EQ(liveCount(), 1) << "and stays live until it is closed";

    movie.play();
    frames(16);
    EXPECT_EQ(shown(), colours[0]) << "play after a stop starts from the beginning";
    // 16 + 96 = 112 ms since the restart, just past the first frame change.
    frames(96);
    EXPECT_EQ(shown(), colours[1]);
    movie.close();
}

TEST_F(QTMovieTest, AMovieStopsAfterItsLastFrameAndStaysLiveUntilClosed)
{
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    QTMovie movie("mvTen");
    movie.open();
    movie.play();
    int stoppedAfter = 0;
    // One tick per turn, so the time of the stop is known to 16 ms: tick 62 is at 992 ms, still
    // inside the movie, and tick 63 at 1008 ms is past its end. The limit of 1500 keeps a movie
    // that never stops from hanging the test, and leaves stoppedAfter at 0.
    for (int t = 16; t <= 1500 && stoppedAfter == 0; t += 16) {
        frames(16);
        stoppedAfter = movie.isPlaying() ? 0 : t;
    }
    EXPECT_EQ(stoppedAfter, 1008) << "the first frame past 1000 ms of movie";
    EXPECT_EQ(presents(), 10);
    EXPECT_EQ(shown(), colours[9]) << "the last frame stays on the screen";
    EXPECT_EQ(liveCount(), 1);
    EXPECT_EQ(currentMovie, &movie.record);
    movie.close();
    EXPECT_EQ(liveCount(), 0);
    EXPECT_EQ(currentMovie, nullptr);
    EXPECT_EQ(movie.record.movie, nullptr);
}

TEST_F(QTMovieTest, AMovieWithoutAHandleDoesNotPlay)
{
    QTMovie never("mvNever");
    never.play();
    EXPECT_FALSE(never.isPlaying());
    EXPECT_EQ(liveCount(), 0);
    // Each of these calls must do nothing on a movie that was never opened, and the play above
    // must not have put it in the live list.
    never.update();
    never.stop();
    never.close();
    frames(50);
    EXPECT_EQ(presents(), 0);

    // Closed, then played again.
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    // Closing gives up the handle for good: play does not open the file again, so only another
    // open can make the movie playable.
    QTMovie closed("mvTen");
    closed.open();
    closed.close();
    closed.play();
    EXPECT_FALSE(closed.isPlaying());
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(QTMovieTest, StopAllMoviesStopsEveryLiveMovieAndUpdatesReachEach)
{
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    TestMovie withSound = solidMovie(10);
    withSound.samples = plat::movie::tone(44100, 1, 441, 1000);
    writeMovie(local("Movies/mvSound.mov"), withSound);
    QTMovie first("mvTen");
    QTMovie second("mvSound");
    first.open();
    second.open();
    EXPECT_EQ(currentMovie, &second.record) << "the movie opened last";
    first.play();
    second.play();
    frames(208);
    // 208 ms is 13 ticks, which reaches frames 0, 1 and 2 of both movies. A present is made per
    // movie and new frame, not per tick, hence 6 and not 26.
    EXPECT_EQ(presents(), 6) << "three frames of each";
    EXPECT_EQ(liveCount(), 2);

    stopAllMovies();
    EXPECT_FALSE(first.isPlaying());
    EXPECT_FALSE(second.isPlaying());
    EXPECT_EQ(liveCount(), 2);
    // The samples before this index hold the tone; only what is captured after the stop has to be
    // silent.
    const std::size_t heard = backend.audio.captured().size();
    frames(304);
    const std::vector<std::int16_t>& out = backend.audio.captured();
    for (std::size_t i = heard; i < out.size(); ++i) {
        ASSERT_EQ(out[i], 0) << "the sound stops with its movie";
    }
    EXPECT_EQ(presents(), 6);
    first.close();
    second.close();
}

TEST_F(QTMovieTest, AnOpenOfAPlayingMovieStopsIt)
{
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    QTMovie movie("mvTen");
    movie.open();
    movie.play();
    frames(100);
    // Opening again without a close replaces what was playing: the movie is stopped and the
    // following play begins at frame 0, not at the 112 ms already reached.
    movie.open();
    EXPECT_FALSE(movie.isPlaying());
    movie.play();
    frames(16);
    EXPECT_EQ(shown(), colours[0]);
    movie.close();
}

TEST_F(QTMovieTest, ACloneHasTheNameAndNoMovie)
{
    writeMovie(local("Movies/mvTen.mov"), solidMovie(10));
    QTMovie movie("mvTen");
    movie.open();
    // clone returns a bare pointer that the caller owns, so it is put in a unique_ptr at once.
    std::unique_ptr<Kestrum::Object> copy(movie.clone());
    auto* clone = dynamic_cast<QTMovie*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->className(), "QTMovie");
    // The constructor puts "Movies\" before the name it is given; the copy must carry the finished
    // name, with the folder in it once.
    EXPECT_STREQ(clone->name(), "Movies\\mvTen");
    EXPECT_EQ(clone->record.movie, nullptr);
    movie.close();
}

// The game's stage through WinMain with a scene of its own named on the command
// line (developer mode: no disc). The scene plays "mvTest" as a movie scene does.
class MovieScene : public Ombrel::Scene {
public:
    // This name has to equal the command line that MovieRun::run passes to WinMain, or the scene
    // is not the one started.
    MovieScene() : Ombrel::Scene("MovieTest") {}

    void enter() override
    {
        // With the engine's own rendering suspended, the presents counted in the tests come from
        // the movie alone. leave sets it back, since the flag is global.
        Ombrel::renderingSuspended = 1;
        movie.open();
        movie.play();
        activate();
    }

    void leave() override
    {
        Ombrel::renderingSuspended = 0;
        movie.stop();
        movie.close();
        deactivate();
    }

    Ombrel::TaskBody run() override
    {
        co_await sleep(1);
        // The movie is polled, not waited for, so endedAt can be some 50 ms and a frame later than
        // the real end. The tests allow for this with a range of 100 ms.
        while (movie.isPlaying()) {
            co_await sleep(50);
        }
        endedAt = Ombrel::frameTime();
        Ombrel::requestQuit();
    }

    QTMovie movie{"mvTest"};
    int endedAt = 0;
};

class MovieRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        previousFolder = std::filesystem::current_path();
        // The working folder belongs to the whole process and movies are looked for below it. The
        // path cache is emptied after the change, because its entries may stem from the former
        // folder.
        std::filesystem::current_path(root);
        Ombrel::forgetPathCache();
        backend.audio.capture = true;
        // The game's stage as the program starts: never active yet.
        ZibTest::renew(theGameStage);
    }

    void TearDown() override
    {
        // Leaving the folder here, before the fixture's members are destroyed, means the temporary
        // folder is no longer the working one when it is removed.
        std::filesystem::current_path(previousFolder);
    }

    int run(const std::string& scriptText)
    {
        plat::headless::Script script;
        std::string error;
        EXPECT_TRUE(plat::headless::parseScript(scriptText, script, error)) << error;
        backend.load(script);
        backend.runLimit = 5000;
        const int status = WinMain(nullptr, nullptr, "MovieTest", 1);
        // These globals are left set by a program that has quit; they are put back so that later
        // tests in the same process begin as if nothing had ended.
        Kestrum::noFree = false;
        Ombrel::shuttingDown = 0;
        Ombrel::quitRequested = 0;
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(backend.boxes.empty()) << backend.boxes.front().text;
        return status;
    }

    plat::headless::Backend backend;
    ZibTest::TempFolder tempFolder{"qtmovie"};    // goes with the fixture
    std::filesystem::path root;
    std::filesystem::path previousFolder;
};

// Five frames of a garden at dusk: sky over grass and a sun going down.
TestMovie sunsetMovie()
{
    TestMovie m;
    m.width = 160;
    m.height = 120;
    for (int k = 0; k < 5; ++k) {
        std::vector<std::uint32_t> frame;
        // The sun's centre goes from (30, 20) to (130, 68), with a radius just under 11. Even in
        // the last frame it reaches down only to row 78, so it stays clear of the grass that
        // begins at row 80.
        const int sunX = 30 + 25 * k;
        const int sunY = 20 + 12 * k;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const int dx = x - sunX;
                const int dy = y - sunY;
                if (dx * dx + dy * dy < 120) {
                    frame.push_back(0xFFFFC020u);
                } else if (y < 80) {
                    // Rows 0 to 79 give 0x60 to 0xAF, so the shade stays within one byte and
                    // cannot spill into the neighbouring channel when shifted.
                    const auto shade = static_cast<std::uint32_t>(0x60 + y);
                    frame.push_back(0xFF000000u | (shade / 2) << 16 | (shade / 2) << 8 | shade);
                } else {
                    frame.push_back((x / 8 + y / 8) % 2 != 0 ? 0xFF2E8B57u : 0xFF3CB371u);
                }
            }
        }
        m.frames.push_back(std::move(frame));
    }
    m.samples = plat::movie::tone(44100, 1, 441, 500);
    return m;
}

TEST_F(MovieRun, APlayingMovieIsShownOverTheStageAndHeard)
{
    const TestMovie m = sunsetMovie();
    writeMovie(root / "Movies" / "mvTest.mov", m);
    MovieScene scene;
    const std::string shot = (root / "shot.png").string();
    // 200 ms into the run the movie is in its third frame, index 2, which is the one compared
    // below.
    ASSERT_EQ(run("200 screenshot " + shot + "\n"), 0) << backend.debugText();

    EXPECT_EQ(backend.display.counts().presents, 5) << "the movie's five frames; the engine renders nothing";
    // The run's clock is taken to begin at 5000, and five frames of 100 ms make 500.
    EXPECT_GE(scene.endedAt - 5000, 500);
    EXPECT_LE(scene.endedAt - 5000, 600) << "the scene sees the end at its next look";
    ASSERT_EQ(backend.movieAttaches.size(), 2u) << "the first activation does not attach again";
    EXPECT_EQ(backend.movieAttaches[0].display, &backend.display);
    EXPECT_EQ(backend.movieAttaches[1].display, nullptr) << "the manager's stop unbinds before the display closes";
    EXPECT_EQ(theGameStage.activatedOnce, 1);

    plat::headless::Picture picture;
    std::string error;
    ASSERT_TRUE(plat::headless::readPng(shot, picture, error)) << error;
    expectPictureMatchesGolden(picture, "movie-frame");
    // The third frame, scaled from 160 × 120 to the stage: its sun and its grass.
    const auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y * 640 + x)] | 0xFF000000u; };
    // Each movie pixel becomes a block of 4 × 4, and + 2 aims at its middle. In frame 2 the sun is
    // centred on (30 + 50, 20 + 24) = (80, 44). The grass pixel (12, 100) lies in squares 1 and
    // 12, an odd sum, so it has the darker green.
    EXPECT_EQ(at(80 * 4 + 2, 44 * 4 + 2), 0xFFFFC020u);
    EXPECT_EQ(at(12 * 4 + 2, 100 * 4 + 2), 0xFF2E8B57u);

    // The tone, sample for sample, from the frame the movie started in.
    const std::vector<std::int16_t>& out = backend.audio.captured();
    std::size_t start = 0;
    while (start < out.size() && out[start] == 0) {
        ++start;
    }
    ASSERT_LT(start, out.size()) << "no sound";
    start -= 1;     // the tone's first sample is 0
    // Two frames of 17 ms at 44100 samples a second, which is 1499 samples.
    EXPECT_LE(start, 2u * 17 * 44100 / 1000) << "within the first frames";
    // Checked with ASSERT because the loop below indexes out this far without looking at its size.
    ASSERT_GE(out.size(), start + m.samples.size());
    for (std::size_t i = 0; i < m.samples.size(); ++i) {
        ASSERT_EQ(out[start + i], m.samples[i]) << "sample " << i;
    }
}

TEST_F(MovieRun, ASwitchAwayStopsTheMovieAndTheReturnAttachesAgainWithoutRestarting)
{
    TestMovie m = solidMovie(10);
    m.samples = plat::movie::tone(44100, 1, 441, 1000);
    writeMovie(root / "Movies" / "mvTest.mov", m);
    MovieScene scene;
    ASSERT_EQ(run("300 deactivate\n2000 activate\n"), 0) << backend.debugText();

    EXPECT_EQ(backend.display.counts().presents, 3) << "frames 0, 1 and 2 before the switch; none after";
    EXPECT_EQ(backend.display.lastFrame().colour(320, 240), colours[2]);
    ASSERT_EQ(backend.movieAttaches.size(), 3u) << "the manager's start, the return and the manager's stop";
    EXPECT_EQ(backend.movieAttaches[1].display, &backend.display);
    EXPECT_EQ(backend.movieAttaches[1].primary, backend.movieAttaches[0].primary);
    EXPECT_NE(backend.movieAttaches[1].primary, nullptr);
    // The return comes only at 2000 ms, yet the end is seen between 300 and 400: the time spent
    // away does not count in frameTime.
    EXPECT_GE(scene.endedAt - 5000, 300) << "the scene saw the movie ended after the return";
    EXPECT_LE(scene.endedAt - 5000, 400);

    // The sound went on to the switch and no further.
    const std::vector<std::int16_t>& out = backend.audio.captured();
    // The last sample that is not zero is searched for, rather than the first zero, because the
    // tone itself passes through zero while it sounds.
    std::size_t last = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        last = out[i] != 0 ? i : last;
    }
    // In samples the bounds are 11025 and 14112, around the 13230 that correspond to the switch at
    // 300 ms.
    EXPECT_GT(last, 250u * 44100 / 1000);
    EXPECT_LT(last, 320u * 44100 / 1000);
}

} // namespace
