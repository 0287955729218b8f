#include "platform/headless/media.h"

namespace plat::headless {

Media makeMedia() { return Media{makeFreetypeFonts(FontSet::pinned), makeFfmpegMovies()}; }

} // namespace plat::headless
