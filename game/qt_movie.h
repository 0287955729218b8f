#pragma once
#include "engine/core/service.h"
#include "engine/kestrum/node.h"

#include <platform/movie.h>

#include <memory>

// A movie of the folder "Movies", played by the platform's movie player, which
// draws straight onto the display while the scene that started it keeps the
// engine's rendering suspended. A movie without a player (never opened, or
// closed) does not play.
class QTMovie : public Ombrel::Service {
public:
    class Manager;

    // The playing flag and the movie handle.
    struct Record {
        unsigned char playing = 0;
        std::unique_ptr<plat::Movie> movie;
    };

    // Named "Movies\<movieName>"; not playing, no movie.
    explicit QTMovie(const char* movieName);
    // Frees the record and leaves the live list; owners close their movies first.
    ~QTMovie() override;
    QTMovie(const QTMovie&) = delete;
    QTMovie& operator=(const QTMovie&) = delete;

    const char* className() const override { return "QTMovie"; }
    Kestrum::Object* clone() const override;
    // The live movies.
    Kestrum::Node& managerList() override;

    // Opens "<working folder>\Movies\<name>.mov", else "<discRoot>Movies\<name>.mov",
    // and makes this the current movie. A file that cannot be read gives a movie
    // that ends at once.
    void open();
    // When not playing: from the start, and into the live list.
    void play();
    void stop();
    // Stops, leaves the live list and disposes of the movie.
    void close();
    // Once per frame: a movie that has played out stops, any other advances.
    void update();
    bool isPlaying() const { return record.playing != 0; }

    Record record;

private:
    struct Copy {};
    explicit QTMovie(Copy) {}
};

// "QTMovie", priority 0: binds the player to the display at its start and gives
// the live movies their time every frame.
class QTMovie::Manager : public Ombrel::Service::Manager {
public:
    Manager();
    const char* className() const override { return "QTMovie::Manager"; }

    void start() override;
    void tick() override;
    // Unbinds the player: the display closes after this manager stops.
    void stop() override;
};

// The movies between their play and their close.
Kestrum::Node& liveMovies();
// The record of the movie opened last; cleared by its close.
extern QTMovie::Record* currentMovie;

// Binds the movie player to the display's primary surface; again whenever the
// program becomes active after being inactive, as the surfaces may be new.
void attachQuickTime();
// Stops every live movie (the program became inactive).
void stopAllMovies();
// Each live movie's per-frame update.
void updateAllMovies();

// Builds the "QTMovie" manager; the game's entry calls it after
// Ombrel::registerEngineManagers, so that it follows "Task" among the managers of
// priority 0.
void registerQTMovieManager();
