// The movie player on arbitrary bytes read as a QuickTime file: the file is
// refused, or played for a bounded movie time (to its end at most), rewound and
// played again, onto a small 16-bit display with the sound decoded into a buffer;
// nothing is read or written outside the player's buffers. The file is kept in
// memory.
#include "fuzz/memory_files.h"

#include <platform/headless/backend.h>
#include <platform/movie.h>
#include <platform/services.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The QuickTime demuxer spells out the type of every atom it reads for a trace
// line that is never printed, one formatted print per character: a fifth of a
// refused file's reading. The same text here, built directly; it stands in for
// the library's own in this program only, and adds no coverage of its own.
extern "C" __attribute__((no_sanitize("coverage"))) char* av_fourcc_make_string(char* buf, std::uint32_t fourcc)
{
    char* out = buf;
    for (int i = 0; i < 4; ++i, fourcc >>= 8) {
        const unsigned c = fourcc & 0xFFu;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == ' ' ||
            c == '-' || c == '_') {
            *out++ = static_cast<char>(c);
            continue;
        }
        // "[n]", as the library writes a byte that is not a letter, a digit or one of ". -_".
        *out++ = '[';
        if (c >= 100) {
            *out++ = static_cast<char>('0' + c / 100);
        }
        if (c >= 10) {
            *out++ = static_cast<char>('0' + c / 10 % 10);
        }
        *out++ = static_cast<char>('0' + c % 10);
        *out++ = ']';
    }
    *out = '\0';
    return buf;
}

namespace {

plat::headless::Backend& backend()
{
    static plat::headless::Backend* const b = [] {
        auto* made = new plat::headless::Backend(plat::headless::Backend::Files::memory);
        made->display.keepFrames = false;
        made->audio.open();
        // The device takes the sound but plays none of it: mixing is the device's
        // work, not the player's, and would cost more than the decoding.
        made->audio.setPaused(true);
        plat::headless::HeadlessDisplay& display = made->display;
        plat::Surface* primary = nullptr;
        // A small screen: every picture goes through the same scaling and placing,
        // at a fraction of the cost of the stage's 640 x 480.
        display.modeList = {{40, 30, 16}};
        if (display.open() == plat::DisplayResult::Ok && display.enterFullScreen() == plat::DisplayResult::Ok &&
            display.setMode(40, 30, 16) == plat::DisplayResult::Ok &&
            display.createPrimary(primary) == plat::DisplayResult::Ok) {
            plat::movies().attach(&display, primary);
        }
        return made;
    }();
    return *b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& b = backend();
    static const char* const path = "movie_fuzz_input.mov";
    FuzzFiles::put(path, data, size);
    const std::unique_ptr<plat::Movie> movie = plat::movies().open(path);
    for (int pass = 0; pass < 2; ++pass) {
        movie->rewind();
        movie->start();
        for (int step = 0; step < 40 && !movie->done(); ++step) {
            b.advance(50);
            movie->advance();
        }
        movie->stop();
    }
    b.debugOutput.clear();
    return 0;
}
