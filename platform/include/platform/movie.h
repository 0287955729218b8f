#pragma once
#include "platform/clock.h"
#include "platform/display.h"

#include <memory>
#include <string>

namespace plat {

class FileSystem;

// One open movie. Its pictures go onto the display the player is attached to
// (scaled to the primary surface with their aspect kept, black beside them) and
// are shown by the display's present; its sound plays through a buffer of its own
// on the audio output. Both follow the clock: the same readings give the same frames.
class Movie {
public:
    virtual ~Movie() = default;
    // Back to the start: the sound starts over and the next advance shows the
    // first frame. A running movie runs on from there.
    virtual void rewind() = 0;
    // Runs from where the movie stands; nothing when it runs already.
    virtual void start() = 0;
    // Holds the picture and the sound where they are.
    virtual void stop() = 0;
    // Draws the latest frame that is due by the movie's time and not on the
    // screen yet, and presents it; nothing while stopped. Called once per frame.
    virtual void advance() = 0;
    // The movie's time has passed its last frame and its sound. A movie that could
    // not be opened is done at once.
    virtual bool done() = 0;
    virtual bool running() const = 0;
    // Milliseconds of the movie played.
    virtual Millis position() = 0;
    // Whether the file was read as a movie with a picture or a sound.
    virtual bool opened() const = 0;
};

// Plays movie files.
class MovieService {
public:
    virtual ~MovieService() = default;
    // Where the movies draw from now on: the display's primary surface, shown by
    // the display's present. Null draws nothing.
    virtual void attach(Display* display, Surface* primary) = 0;
    // A QuickTime movie file by its Linux path, read through the file system. A file
    // that cannot be read as a movie gives a movie that is done at once, and a debug
    // line naming the file and what is wrong.
    virtual std::unique_ptr<Movie> open(const std::string& path) = 0;
};

// The player on FFmpeg's libraries: the QuickTime container only, every codec
// libavcodec decodes, decoded on the calling thread. Sound is decoded whole when
// the movie opens, resampled to the device format, when the audio output is open.
// A movie that outlives the service draws nothing; once the backend's services are
// gone it may only be destroyed.
std::unique_ptr<MovieService> makeFfmpegMovies();
// The same player reading its files through the given file system (the fuzz
// target's files in memory) instead of a POSIX one of its own.
std::unique_ptr<MovieService> makeFfmpegMovies(std::shared_ptr<FileSystem> files);

} // namespace plat
