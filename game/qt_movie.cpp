/*
 * Finds a movie file, opens it through the platform player and advances it once per manager tick.
 * A movie goes through open, play, any number of stops and replays, then close. Play puts it into
 * the shared live list, which the per-frame update, the stop-all call and the reset walk through a
 * copy. Stopping clears the playing flag but keeps both the handle and the place in the list;
 * close gives up both.
 */
#include "game/qt_movie.h"

#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/graphics/display.h"

#include <platform/services.h>

#include <string>
#include <vector>

QTMovie::Record* currentMovie = nullptr;

namespace {

Kestrum::String nameInMovies(const char* movieName)
{
    Kestrum::String name;
    name.format("Movies\\%s", movieName != nullptr ? movieName : "");
    return name;
}

bool isFile(const std::string& path)
{
    const plat::FileStatus status = plat::files().status(path);
    return status.exists && !status.directory;
}

// The live movies as they stand, so that a movie stopping during the walk does
// not disturb it.
std::vector<QTMovie*> snapshot()
{
    std::vector<QTMovie*> movies;
    for (Kestrum::Node* node = liveMovies().firstChild; node != nullptr; node = node->next) {
        movies.push_back(static_cast<QTMovie*>(node->payload));
    }
    return movies;
}

} // namespace

QTMovie::QTMovie(const char* movieName) : Ombrel::Service(nameInMovies(movieName).chars()) {}

QTMovie::~QTMovie()
{
    // currentMovie points into this object, so it would dangle if the movie were destroyed without
    // a close.
    if (currentMovie == &record) {
        currentMovie = nullptr;
    }
}

Kestrum::Object* QTMovie::clone() const
{
    // The copy takes only the name; it has no handle of its own and needs an open before play has
    // any effect.
    auto* copy = new QTMovie(Copy{});
    copy->setName(name());
    return copy;
}

Kestrum::Node& QTMovie::managerList() { return liveMovies(); }

void QTMovie::open()
{
    // The movie replaced is no longer playing.
    stop();
    Kestrum::String path;
    path.format("%s\\%s.mov", Ombrel::currentDirectory(true), name());
    std::string file = Ombrel::translatePath(path.chars());
    if (!isFile(file)) {
        // The name already begins with "Movies\", and discRoot is joined without a separator, so
        // it must bring its own: "D:\" and "Movies\a" give "D:\Movies\a.mov".
        path.format("%s%s.mov", Ombrel::discRoot.chars(), name());
        file = Ombrel::translatePath(path.chars());
    }
    record.movie = plat::movies().open(file);
    currentMovie = &record;
}

void QTMovie::play()
{
    if (record.playing != 0 || record.movie == nullptr) {
        return;
    }
    record.playing = 1;
    // Stop keeps the handle where it was, so a replay without a new open needs the rewind.
    record.movie->rewind();
    record.movie->start();
    activate();
}

void QTMovie::stop()
{
    if (record.playing == 0) {
        return;
    }
    if (record.movie != nullptr) {
        record.movie->stop();
    }
    record.playing = 0;
}

void QTMovie::close()
{
    stop();
    deactivate();
    record.movie.reset();
    currentMovie = nullptr;
}

void QTMovie::update()
{
    if (record.playing == 0) {
        return;
    }
    if (record.movie == nullptr || record.movie->done()) {
        stop();
        return;
    }
    record.movie->advance();
}

Kestrum::Node& liveMovies()
{
    static Kestrum::Node list;
    return list;
}

namespace {

void resetMovies()
{
    // Stopping comes first because a playing flag left set would make a later play return at once.
    for (QTMovie* movie : snapshot()) {
        movie->stop();
    }
    Ombrel::deactivateAll(liveMovies());
    currentMovie = nullptr;
}

Ombrel::StateReset moviesReset(resetMovies);

} // namespace

QTMovie::Manager::Manager() : Ombrel::Service::Manager("QTMovie", 0) {}

void QTMovie::Manager::start() { attachQuickTime(); }

void QTMovie::Manager::tick() { updateAllMovies(); }

void QTMovie::Manager::stop() { plat::movies().attach(nullptr, nullptr); }

void attachQuickTime() { plat::movies().attach(Ombrel::directDraw, Ombrel::primarySurface); }

void stopAllMovies()
{
    for (QTMovie* movie : snapshot()) {
        movie->stop();
    }
}

void updateAllMovies()
{
    for (QTMovie* movie : snapshot()) {
        movie->update();
    }
}

// The static local is built by the first call; further calls add no second manager.
void registerQTMovieManager() { static QTMovie::Manager manager; }
