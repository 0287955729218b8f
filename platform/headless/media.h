#pragma once
#include "platform/movie.h"
#include "platform/text.h"

#include <memory>

namespace plat::headless {

// The fonts and the movie player behind the headless backend's text and movie
// services. zib_platform_headless has FreeType's pinned fonts and FFmpeg's player
// (media.cpp); zib_platform_headless_plain, for tests that draw no text and play no
// movie, has the synthetic fonts and a player that opens nothing (plain_media.cpp).
// The player reads through movieFiles when given, else through a POSIX file system.
struct Media {
    std::unique_ptr<TextService> pinnedFonts;
    std::unique_ptr<MovieService> player;
};
Media makeMedia(std::shared_ptr<FileSystem> movieFiles);

} // namespace plat::headless
