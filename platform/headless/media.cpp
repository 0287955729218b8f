/*
 * Builds the font and movie services together, choosing the player's default files when movieFiles
 * is null.
 */
#include "platform/headless/media.h"

namespace plat::headless {

Media makeMedia(std::shared_ptr<FileSystem> movieFiles)
{
    return Media{makeFreetypeFonts(FontSet::pinned),
                 movieFiles != nullptr ? makeFfmpegMovies(std::move(movieFiles)) : makeFfmpegMovies()};
}

} // namespace plat::headless
