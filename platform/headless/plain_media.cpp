/*
 * Supplies makeMedia with box fonts and a movie service that ignores its file system and display.
 */
#include "platform/headless/media.h"

namespace plat::headless {

namespace {

// A movie that could not be read: done at once, never drawn.
class NoMovie final : public Movie {
public:
    void rewind() override {}
    void start() override {}
    void stop() override {}
    void advance() override {}
    bool done() override { return true; }
    bool running() const override { return false; }
    Millis position() override { return 0; }
    bool opened() const override { return false; }
};

class NoMovies final : public MovieService {
public:
    void attach(Display*, Surface*) override {}
    // Never returns null: the caller learns that nothing was opened from opened(), and done() is
    // true from the start, so waiting for the end finishes at once.
    std::unique_ptr<Movie> open(const std::string&) override { return std::make_unique<NoMovie>(); }
};

} // namespace

Media makeMedia(std::shared_ptr<FileSystem>) { return Media{makeBoxFonts(), std::make_unique<NoMovies>()}; }

} // namespace plat::headless
