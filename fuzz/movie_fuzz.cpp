// The movie player on arbitrary bytes read as a QuickTime file: the file is
// refused, or played for a bounded movie time (to its end at most), rewound and
// played again, onto a small 16-bit display with the sound decoded into a buffer;
// nothing is read or written outside the player's buffers. The player reads the
// input where it is.
#include <platform/file_system.h>
#include <platform/headless/backend.h>
#include <platform/movie.h>
#include <platform/services.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The QuickTime demuxer spells out the type of every atom it reads for a trace
// line that is never printed, one formatted print per character: some 6 % of the
// target's time. The same text here, built directly; it stands in for the
// library's own in this program only, and adds no coverage of its own.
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

// The input of the run as the only file there is, read in place: a file system of
// the player's own, as the game's on disk is, without the copies a file in memory
// costs at every write and open (some 4 % of the target's time).
class InputFiles final : public plat::FileSystem {
public:
    void set(const std::uint8_t* data, std::size_t size)
    {
        data_ = data;
        size_ = size;
    }

    plat::FileStream* openRead(const std::string&) override
    {
        return reinterpret_cast<plat::FileStream*>(new Stream);
    }
    std::size_t read(plat::FileStream* stream, void* buffer, std::size_t n) override
    {
        Stream& s = *reinterpret_cast<Stream*>(stream);
        const std::size_t got = s.position < size_ ? std::min(n, size_ - s.position) : 0;
        if (got > 0) {
            std::memcpy(buffer, data_ + s.position, got);
        }
        s.position += got;
        return got;
    }
    bool seek(plat::FileStream* stream, std::int64_t offset, plat::SeekFrom from) override
    {
        Stream& s = *reinterpret_cast<Stream*>(stream);
        const std::int64_t base = from == plat::SeekFrom::Start ? 0
                                  : from == plat::SeekFrom::End ? static_cast<std::int64_t>(size_)
                                                                : static_cast<std::int64_t>(s.position);
        if (offset < -base || offset > (std::int64_t{1} << 40)) {
            return false;
        }
        s.position = static_cast<std::size_t>(base + offset);
        return true;
    }
    std::int64_t size(plat::FileStream*) override { return static_cast<std::int64_t>(size_); }
    bool close(plat::FileStream* stream) override
    {
        delete reinterpret_cast<Stream*>(stream);
        return true;
    }

    // Nothing else is there, and nothing is written.
    std::unique_ptr<plat::OpenFolder> openFolder(const std::string&) override { return nullptr; }
    plat::FileStream* openReplace(const std::string&) override { return nullptr; }
    std::size_t write(plat::FileStream*, const void*, std::size_t) override { return 0; }
    plat::FileStatus status(const std::string&) override { return {}; }
    bool makeDirectory(const std::string&) override { return false; }
    bool listDirectory(const std::string&, std::vector<std::string>&) override { return false; }
    bool findEntries(const std::string&, std::string_view, std::vector<plat::FolderEntry>&) override { return false; }
    bool removeFile(const std::string&) override { return false; }
    bool removeDirectory(const std::string&) override { return false; }
    bool makeWritable(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    std::string workingDirectory() override { return "/"; }

private:
    struct Stream {
        std::size_t position = 0;
    };
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The backend of the run, with the player on its small 16-bit display.
struct Target {
    plat::headless::Backend* backend = nullptr;
    std::shared_ptr<InputFiles> files = std::make_shared<InputFiles>();
    std::unique_ptr<plat::MovieService> movies;
};

Target& target()
{
    static Target* const t = [] {
        auto* made = new Target;
        made->backend = new plat::headless::Backend(plat::headless::Backend::Files::memory);
        made->backend->display.keepFrames = false;
        made->backend->audio.open();
        // The device takes the sound but plays none of it: mixing is the device's
        // work, not the player's, and would cost more than the decoding.
        made->backend->audio.setPaused(true);
        made->movies = plat::makeFfmpegMovies(made->files);
        plat::headless::HeadlessDisplay& display = made->backend->display;
        plat::Surface* primary = nullptr;
        // A small screen: every picture goes through the same scaling and placing,
        // at a fraction of the cost of the stage's 640 x 480.
        display.modeList = {{40, 30, 16}};
        if (display.open() == plat::DisplayResult::Ok && display.enterFullScreen() == plat::DisplayResult::Ok &&
            display.setMode(40, 30, 16) == plat::DisplayResult::Ok &&
            display.createPrimary(primary) == plat::DisplayResult::Ok) {
            made->movies->attach(&display, primary);
        }
        return made;
    }();
    return *t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Target& t = target();
    plat::headless::Backend& b = *t.backend;
    t.files->set(data, size);
    const std::unique_ptr<plat::Movie> movie = t.movies->open("movie_fuzz_input.mov");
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
