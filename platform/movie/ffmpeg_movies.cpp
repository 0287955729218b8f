#include "platform/movie.h"

#include "platform/audio.h"
#include "platform/file_system.h"
#include "platform/services.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

// A page: the demuxer reads a movie's atoms a few bytes at a time and its samples
// whole, straight into the packet, so that a larger buffer saves no reads worth
// its allocation for every file opened.
constexpr int ioBufferSize = 4096;
// Movie times are kept below a day, so that a broken time stamp cannot overflow them.
constexpr std::int64_t longestMs = 24LL * 60 * 60 * 1000;
// The most sound a movie keeps: what one buffer holds.
constexpr std::size_t maxSoundSamples = maxBufferBytes / 2;
constexpr int scaleFlags = SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT;
constexpr std::size_t scaleSlack = 64;
// Bounds on what a movie file can make the player allocate: the largest picture
// (a full-HD frame four times over), the largest single allocation of the
// libraries, and the streams a file may declare.
constexpr int maxMovieSide = 4096;
constexpr std::int64_t maxMoviePixels = 4096LL * 2160;
constexpr std::size_t maxMovieAllocation = 128u << 20;
constexpr int maxMovieStreams = 16;
// The sound rates a movie may have: the sound is resampled to the device, so that
// a rate far below it would make the samples of a small file a long sound.
constexpr int minSoundRate = 1000;
constexpr int maxSoundRate = 192000;
// The most channels the resampler takes: more fail its set-up.
constexpr int maxSoundChannels = 64;

// Why a file with no stream the player can decode is refused.
constexpr const char* nothingPlayable = "has neither a picture nor a sound that can be played";

bool playableRate(int rate) { return rate >= minSoundRate && rate <= maxSoundRate; }

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void debugLine(const std::string& text) { debug().output("\n" + text + "\n"); }

// Where the movies draw. The service and its movies share it, so that every movie
// sees each attach, and one that outlives the service draws nothing.
struct Binding {
    Display* display = nullptr;
    Surface* primary = nullptr;
};

// A movie file for the demuxer, read through a file system of the player's own
// (movies may be closed after the backend's services are gone).
class FileInput {
public:
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
    ~FileInput()
    {
        if (io_ != nullptr) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        files_->close(stream_);
    }

    // Null with error set when the file cannot be opened.
    static std::unique_ptr<FileInput> open(const std::shared_ptr<FileSystem>& files, const std::string& path,
                                           std::string& error)
    {
        FileStream* stream = files->openRead(path);
        if (stream == nullptr) {
            error = std::string("cannot be read (") + std::strerror(errno) + ")";
            return nullptr;
        }
        std::unique_ptr<FileInput> input(new FileInput(files, stream));
        auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
        if (buffer != nullptr) {
            input->io_ = avio_alloc_context(buffer, ioBufferSize, 0, input.get(), &FileInput::read, nullptr,
                                            &FileInput::seek);
        }
        if (input->io_ == nullptr) {
            av_free(buffer);
            error = "no memory to read it";
            return nullptr;
        }
        return input;
    }

    AVIOContext* io() const { return io_; }
    // The file's length in bytes, negative when it is not known.
    std::int64_t size() const { return files_->size(stream_); }

private:
    FileInput(std::shared_ptr<FileSystem> files, FileStream* stream) : files_(std::move(files)), stream_(stream) {}

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<FileInput*>(opaque);
        const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 0;
        const std::size_t got = wanted > 0 ? self->files_->read(self->stream_, buffer, wanted) : 0;
        self->at_ += static_cast<std::int64_t>(got);
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<FileInput*>(opaque);
        const std::int64_t size = self->files_->size(self->stream_);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) {
            return size >= 0 ? size : AVERROR(ENOSYS);
        }
        std::int64_t base = 0;
        switch (whence) {
        case SEEK_SET: break;
        case SEEK_CUR: base = self->at_; break;
        case SEEK_END:
            if (size < 0) {
                return AVERROR(EINVAL);
            }
            base = size;
            break;
        default: return AVERROR(EINVAL);
        }
        std::int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
            !self->files_->seek(self->stream_, target, SeekFrom::Start)) {
            return AVERROR(EINVAL);
        }
        self->at_ = target;
        return target;
    }

    std::shared_ptr<FileSystem> files_;
    FileStream* stream_;
    AVIOContext* io_ = nullptr;
    std::int64_t at_ = 0;
};

// The resampler of the sound decoded last and the scaler of the pictures shown
// last, kept for the next movie: set up again for the same rates or sizes, each
// keeps its filters, the costly part of a set-up, and gives the same samples and
// pixels as a new one. Movies are decoded on the main thread only.
struct FreeResampler {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FreeScaler {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
std::unique_ptr<SwrContext, FreeResampler>& keptResampler()
{
    static std::unique_ptr<SwrContext, FreeResampler> context;
    return context;
}

// What a scaler is set up for: the frame's size and format, the target's size.
struct ScaleSource {
    int width = 0;
    int height = 0;
    int format = -1;
    int targetWidth = 0;
    int targetHeight = 0;
    bool operator==(const ScaleSource&) const = default;
};

// The scaler is kept with what it was asked for: the library's own cache compares
// what its set-up made of the request (a full-range format becomes its plain one,
// some sizes change the flags), so that it would set up anew every time.
struct KeptScaler {
    std::unique_ptr<SwsContext, FreeScaler> context;
    ScaleSource source;
};
KeptScaler& keptScaler()
{
    static KeptScaler kept;
    return kept;
}

// A movie's references to other files are not followed.
int refuseNestedFile(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The demuxer of a movie file and the decoder of one of its streams.
class StreamReader {
public:
    StreamReader() = default;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() { close(); }

    void close()
    {
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
        input_.reset();
        index_ = -1;
        draining_ = false;
        readToEnd_ = false;
        touched_ = false;
    }

    // Reads the file's header as a QuickTime movie; false with error set when it is not one.
    bool open(const std::shared_ptr<FileSystem>& files, const std::string& path, std::string& error)
    {
        close();
        input_ = FileInput::open(files, path, error);
        if (input_ == nullptr) {
            return false;
        }
        format_ = avformat_alloc_context();
        packet_ = av_packet_alloc();
        if (format_ == nullptr || packet_ == nullptr) {
            error = "no memory to read it";
            return false;
        }
        format_->pb = input_->io();
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        format_->io_open = refuseNestedFile;
        format_->max_streams = maxMovieStreams;
        // The container is QuickTime's whatever the bytes look like: nothing else is probed.
        static const AVInputFormat* const quickTime = av_find_input_format("mov");
        int result = avformat_open_input(&format_, path.c_str(), quickTime, nullptr);
        if (result < 0) {
            error = "is not a QuickTime movie (" + errorText(result) + ")";
            return false;
        }
        // The index is read with the header: a sample it claims is allocated whole
        // before it is read, while the streams are probed and as they play.
        if (!indexFits(error)) {
            return false;
        }
        // Probing cannot give a stream a decoder it lacks, and would read the whole
        // file for streams that have none: such a file is refused before it.
        if (!findDecoders()) {
            error = nothingPlayable;
            return false;
        }
        // The decoders that probe the pictures keep to the player's picture bound.
        std::vector<AVDictionary*> options(format_->nb_streams, nullptr);
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                av_dict_set_int(&options[i], "max_pixels", maxMoviePixels, 0);
            }
        }
        result = avformat_find_stream_info(format_, options.data());
        for (AVDictionary*& streamOptions : options) {
            av_dict_free(&streamOptions);
        }
        if (result < 0) {
            error = "has unreadable streams (" + errorText(result) + ")";
            return false;
        }
        // Probing may have read more of the index (a fragmented movie's).
        return indexFits(error);
    }

    // Takes the best stream of that kind with a decoder that opens, in place of the
    // one taken before; every other stream is skipped. False when there is none.
    // The file is read on from where it stands.
    bool choose(AVMediaType type)
    {
        avcodec_free_context(&codec_);
        index_ = -1;
        const AVCodec* decoder = nullptr;
        const int index = av_find_best_stream(format_, type, -1, -1, &decoder, 0);
        if (index < 0 || decoder == nullptr) {
            return false;
        }
        AVStream* chosen = format_->streams[index];
        const AVCodecParameters* parameters = chosen->codecpar;
        if (type == AVMEDIA_TYPE_VIDEO
            && (parameters->width > maxMovieSide || parameters->height > maxMovieSide
                || static_cast<std::int64_t>(parameters->width) * parameters->height > maxMoviePixels)) {
            return false;   // pictures larger than any movie of the game
        }
        if (type == AVMEDIA_TYPE_AUDIO && parameters->sample_rate != 0 && !playableRate(parameters->sample_rate)) {
            return false;   // a rate no movie's sound has; an unknown one is the frames'
        }
        codec_ = avcodec_alloc_context3(decoder);
        if (codec_ == nullptr || avcodec_parameters_to_context(codec_, chosen->codecpar) < 0) {
            avcodec_free_context(&codec_);
            return false;
        }
        // One thread, the main one; the same pictures on every machine.
        codec_->thread_count = 1;
        codec_->flags |= AV_CODEC_FLAG_BITEXACT;
        codec_->max_pixels = maxMoviePixels;    // also for sizes that change within the stream
        codec_->pkt_timebase = chosen->time_base;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) {
            avcodec_free_context(&codec_);
            return false;
        }
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        index_ = index;
        draining_ = false;
        return true;
    }

    // The next decoded frame; false at the end of the stream. Packets that do not
    // decode are skipped.
    bool next(AVFrame* frame)
    {
        if (codec_ == nullptr) {
            return false;
        }
        touched_ = true;
        for (;;) {
            const int received = avcodec_receive_frame(codec_, frame);
            if (received == 0) {
                return true;
            }
            if (received == AVERROR_EOF || draining_) {
                return false;
            }
            if (av_read_frame(format_, packet_) < 0) {
                draining_ = true;
                readToEnd_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (packet_->stream_index == index_) {
                avcodec_send_packet(codec_, packet_);
            }
            av_packet_unref(packet_);
        }
    }

    // Back to the stream's first frame; false when the file does not seek.
    bool rewind()
    {
        if (codec_ == nullptr) {
            return false;
        }
        if (!touched_) {
            return true;
        }
        const AVStream* chosen = format_->streams[index_];
        if (readToEnd_ && avformat_index_get_entries_count(chosen) == 0) {
            // The file read to its end without a sample of the stream: there is no
            // first frame to go back to, and reading it again would find none.
            touched_ = false;
            return true;
        }
        const std::int64_t first = chosen->start_time != AV_NOPTS_VALUE ? chosen->start_time : 0;
        if (av_seek_frame(format_, index_, first, AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        avcodec_flush_buffers(codec_);
        draining_ = false;
        readToEnd_ = false;
        touched_ = false;
        return true;
    }

    // Whether a picture or sound stream has a decoder. The decoder of the only
    // stream of its kind is given to the demuxer, which would otherwise look it up
    // among all the libraries' codecs at each use while probing and choosing; it
    // is the one the lookup finds.
    bool findDecoders()
    {
        bool any = false;
        int pictures = 0;
        int sounds = 0;
        const AVCodec* picture = nullptr;
        const AVCodec* sound = nullptr;
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            const AVCodecParameters* parameters = format_->streams[i]->codecpar;
            const bool none = parameters->codec_id == AV_CODEC_ID_NONE;
            if (none) {
                // No codec at all: never played, and probing would look for its
                // decoder among all codecs at each of its samples.
                format_->streams[i]->discard = AVDISCARD_ALL;
            }
            const bool isPicture = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
            if (!isPicture && parameters->codec_type != AVMEDIA_TYPE_AUDIO) {
                continue;
            }
            const AVCodec* decoder = none ? nullptr : avcodec_find_decoder(parameters->codec_id);
            any = any || decoder != nullptr;
            ++(isPicture ? pictures : sounds);
            (isPicture ? picture : sound) = decoder;
        }
        format_->video_codec = pictures == 1 ? picture : nullptr;
        format_->audio_codec = sounds == 1 ? sound : nullptr;
        return any;
    }

    // Whether the file has a stream of that kind, decodable or not.
    bool has(AVMediaType type) const
    {
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            if (format_->streams[i]->codecpar->codec_type == type) {
                return true;
            }
        }
        return false;
    }

    const AVStream* stream() const { return index_ >= 0 ? format_->streams[index_] : nullptr; }
    AVCodecContext* codec() const { return codec_; }

private:
    // False with error set when a stream's index claims a sample larger than the
    // whole file: the index is damaged. Every stream counts, as the streams are
    // probed before any is chosen.
    bool indexFits(std::string& error) const
    {
        const std::int64_t fileSize = input_->size();
        if (fileSize < 0) {
            return true;
        }
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            AVStream* stream = format_->streams[i];
            const int count = avformat_index_get_entries_count(stream);
            for (int k = 0; k < count; ++k) {
                const AVIndexEntry* entry = avformat_index_get_entry(stream, k);
                if (entry != nullptr && entry->size > fileSize) {
                    error = "has a damaged index (a sample of " + std::to_string(entry->size) +
                            " bytes in a file of " + std::to_string(fileSize) + ")";
                    return false;
                }
            }
        }
        return true;
    }

    std::unique_ptr<FileInput> input_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    int index_ = -1;
    bool draining_ = false;
    bool readToEnd_ = false;  // the demuxer found the end of the file since the open or the last seek
    bool touched_ = false;   // the file read from since the open or the last rewind
};

std::int64_t frameDurationOf(const AVFrame& frame)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}

// Milliseconds of a count of time-base units, held to 0..longestMs.
std::int64_t millisOf(std::int64_t units, AVRational base)
{
    if (units <= 0 || base.num <= 0 || base.den <= 0) {
        return 0;
    }
    const std::int64_t ms = av_rescale_q_rnd(units, base, AVRational{1, 1000},
                                             static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    return std::clamp<std::int64_t>(ms, 0, longestMs);
}

// Writes 0xAARRGGBB colours in a surface's pixel format.
class PixelWriter {
public:
    explicit PixelWriter(const PixelFormat& format) : bytes_(format.bytesPerPixel())
    {
        plain_ = format.bitsPerPixel == 32 && format.red == 0x00FF0000 && format.green == 0x0000FF00 &&
                 format.blue == 0x000000FF;
        channel(format.red, 16, channels_[0]);
        channel(format.green, 8, channels_[1]);
        channel(format.blue, 0, channels_[2]);
    }

    int bytesPerPixel() const { return bytes_; }

    // count pixels of the colours (or of one colour when colours is null) at out.
    void write(std::uint8_t* out, const std::uint32_t* colours, std::uint32_t colour, int count) const
    {
        if (count <= 0) {
            return;
        }
        if (colours == nullptr) {
            // One pixel converted, then copied over the run in doubling pieces.
            put(out, colour);
            const std::size_t total = static_cast<std::size_t>(count) * static_cast<std::size_t>(bytes_);
            for (std::size_t done = static_cast<std::size_t>(bytes_); done < total;) {
                const std::size_t piece = std::min(done, total - done);
                std::memcpy(out + done, out, piece);
                done += piece;
            }
            return;
        }
        if (plain_) {
            std::memcpy(out, colours, static_cast<std::size_t>(count) * 4);
            return;
        }
        // The size chosen once for the row, not for each pixel.
        const auto n = static_cast<std::size_t>(count);
        switch (bytes_) {
        case 2: {
            // The channels in locals: the loop calls nothing. It runs to an end
            // pointer, a comparison the fuzzing build does not report at each pixel.
            const Channel r = channels_[0];
            const Channel g = channels_[1];
            const Channel b = channels_[2];
            for (const std::uint32_t* const end = colours + n; colours != end; ++colours, out += 2) {
                const std::uint32_t c = *colours;
                const std::uint32_t native = part(r, c) | part(g, c) | part(b, c);
                out[0] = static_cast<std::uint8_t>(native);
                out[1] = static_cast<std::uint8_t>(native >> 8);
            }
            return;
        }
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                out[3 * i] = static_cast<std::uint8_t>(colours[i]);
                out[3 * i + 1] = static_cast<std::uint8_t>(colours[i] >> 8);
                out[3 * i + 2] = static_cast<std::uint8_t>(colours[i] >> 16);
            }
            return;
        default:
            for (std::size_t i = 0; i < n; ++i) {
                put(out + i * static_cast<std::size_t>(bytes_), colours[i]);
            }
            return;
        }
    }

private:
    // A channel's top bits onto its mask: the colour's byte shifted down to the
    // mask's width when it is narrower, then up to its place (and past it when
    // wider), so that a pixel takes no branch.
    struct Channel {
        std::uint32_t mask = 0;
        int from = 0;       // bit of the colour's channel byte
        int down = 0;
        int up = 0;
    };

    static void channel(std::uint32_t mask, int from, Channel& out)
    {
        const int bits = std::popcount(mask);
        out.mask = mask;
        out.from = from;
        out.down = bits < 8 ? 8 - bits : 0;
        out.up = (mask != 0 ? std::countr_zero(mask) : 0) + (bits > 8 ? bits - 8 : 0);
    }

    void put(std::uint8_t* p, std::uint32_t c) const
    {
        if (bytes_ == 3) {
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
            return;
        }
        const std::uint32_t native = plain_ ? c : pack(c);
        for (int b = 0; b < bytes_; ++b) {
            p[b] = static_cast<std::uint8_t>(native >> (8 * b));
        }
    }

    std::uint32_t pack(std::uint32_t c) const
    {
        return part(channels_[0], c) | part(channels_[1], c) | part(channels_[2], c);
    }

    [[gnu::always_inline]] static std::uint32_t part(const Channel& ch, std::uint32_t c)
    {
        return ((((c >> ch.from) & 0xFFu) >> ch.down) << ch.up) & ch.mask;
    }

    int bytes_;
    bool plain_ = false;
    Channel channels_[3];
};

class FfmpegMovie final : public Movie {
public:
    FfmpegMovie(std::shared_ptr<const Binding> binding, std::shared_ptr<FileSystem> files, std::string path)
        : binding_(std::move(binding)), files_(std::move(files)), path_(std::move(path))
    {
    }

    ~FfmpegMovie() override
    {
        av_frame_free(&next_);
        av_frame_free(&shown_);
        if (scaler_ != nullptr) {
            KeptScaler& kept = keptScaler();
            kept.context.reset(scaler_);
            kept.source = source_;
        }
    }

    FfmpegMovie(const FfmpegMovie&) = delete;
    FfmpegMovie& operator=(const FfmpegMovie&) = delete;

    // Reads the file; false with error set when it cannot be played.
    bool load(std::string& error)
    {
        next_ = av_frame_alloc();
        shown_ = av_frame_alloc();
        if (next_ == nullptr || shown_ == nullptr) {
            error = "no memory to play it";
            return false;
        }
        if (!video_.open(files_, path_, error)) {
            return false;
        }
        // The sound is decoded whole first, then the same file is rewound for the pictures.
        const bool hasSound = video_.has(AVMEDIA_TYPE_AUDIO) && loadSound(video_);
        hasVideo_ = video_.choose(AVMEDIA_TYPE_VIDEO);
        if (hasVideo_ && !video_.rewind()) {
            // A file that does not seek is read again from its start.
            std::string ignored;
            hasVideo_ = video_.open(files_, path_, ignored) && video_.choose(AVMEDIA_TYPE_VIDEO);
        }
        if (!hasVideo_ && !hasSound) {
            error = nothingPlayable;
            return false;
        }
        if (!hasVideo_) {
            video_.close();
        }
        videoEnded_ = !hasVideo_;
        opened_ = true;
        return true;
    }

    void rewind() override
    {
        if (!opened_) {
            return;
        }
        before_ = 0;
        if (running_) {
            startedAt_ = clock().milliseconds();
        }
        if (hasVideo_) {
            restartVideo();
        }
        if (sound_ != nullptr) {
            sound_->setPosition(0);
            if (running_ && soundEnd_ > 0) {
                sound_->play(false);
            }
        }
    }

    void start() override
    {
        if (!opened_ || running_) {
            return;
        }
        running_ = true;
        startedAt_ = clock().milliseconds();
        if (sound_ != nullptr && static_cast<std::int64_t>(before_) < soundEnd_) {
            // From the sample the movie's time stands at, so that picture and sound keep together.
            const std::uint64_t frame = static_cast<std::uint64_t>(before_) * deviceFormat.sampleRate / 1000;
            sound_->setPosition(static_cast<std::uint32_t>(frame * 2));
            sound_->play(false);
        }
    }

    void stop() override
    {
        if (!running_) {
            return;
        }
        before_ = position();
        running_ = false;
        if (sound_ != nullptr) {
            sound_->stop();
        }
    }

    void advance() override
    {
        if (!opened_ || !running_ || !hasVideo_) {
            return;
        }
        const std::int64_t now = position();
        bool fresh = false;
        for (;;) {
            if (!haveNext_ && !videoEnded_) {
                fetch();
            }
            if (!haveNext_ || nextAt_ > now) {
                break;
            }
            std::swap(next_, shown_);
            haveNext_ = false;
            fresh = true;
        }
        if (fresh) {
            show(*shown_);
        }
    }

    bool done() override
    {
        if (!opened_) {
            return true;
        }
        return videoEnded_ && !haveNext_ && static_cast<std::int64_t>(position()) >= std::max(videoEnd_, soundEnd_);
    }

    bool running() const override { return running_; }

    Millis position() override
    {
        Millis played = before_;
        if (running_) {
            played += clock().milliseconds() - startedAt_;
        }
        return played;
    }

    bool opened() const override { return opened_; }

private:
    // Decodes the whole sound track of the open file, resampled to the device format,
    // into a buffer of its own. False when the movie has no sound track that decodes.
    bool loadSound(StreamReader& reader)
    {
        if (!reader.choose(AVMEDIA_TYPE_AUDIO)) {
            return false;
        }
        std::vector<std::int16_t> samples;
        SwrContext* resampler = keptResampler().release();
        bool ready = false;     // the resampler set up for the frames' format
        AVChannelLayout layout{};
        int format = -1;
        int rate = 0;
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        bool cut = false;

        // Converts count samples of data (null: what the resampler holds back) onto the end.
        const auto convert = [&](const std::uint8_t** data, int count) {
            const int room = swr_get_out_samples(resampler, count);
            if (room <= 0) {
                return;
            }
            if (samples.size() + static_cast<std::size_t>(room) > maxSoundSamples) {
                cut = true;
                return;
            }
            const std::size_t at = samples.size();
            samples.resize(at + static_cast<std::size_t>(room));
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + at);
            const int got = swr_convert(resampler, &out, room, data, count);
            samples.resize(at + static_cast<std::size_t>(std::max(got, 0)));
        };

        AVFrame* frame = av_frame_alloc();
        while (frame != nullptr && !cut && reader.next(frame)) {
            AVChannelLayout frameLayout{};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0) {
                av_channel_layout_default(&frameLayout, frame->ch_layout.nb_channels);
            } else {
                av_channel_layout_copy(&frameLayout, &frame->ch_layout);
            }
            // A change of format mid-stream: what the old resampler holds goes first.
            if (!ready || frame->format != format || frame->sample_rate != rate ||
                av_channel_layout_compare(&frameLayout, &layout) != 0) {
                if (ready) {
                    convert(nullptr, 0);
                }
                ready = false;
                av_channel_layout_uninit(&layout);
                av_channel_layout_copy(&layout, &frameLayout);
                format = frame->format;
                rate = frame->sample_rate;
                // A resampler whose set-up fails is kept for the next, which starts it
                // afresh; too many channels are refused before, as a failed option
                // setting frees it.
                if (!playableRate(rate) || layout.nb_channels > maxSoundChannels ||
                    swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, deviceFormat.sampleRate, &layout,
                                        static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
                    swr_init(resampler) < 0) {
                    ready = false;
                } else {
                    ready = true;
                }
            }
            av_channel_layout_uninit(&frameLayout);
            if (ready && frame->nb_samples > 0) {
                convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            }
            av_frame_unref(frame);
        }
        if (ready && !cut) {
            convert(nullptr, 0);
        }
        av_frame_free(&frame);
        keptResampler().reset(resampler);
        av_channel_layout_uninit(&layout);
        av_channel_layout_uninit(&mono);
        if (cut) {
            debugLine("Movie " + path_ + ": the sound is cut after " + std::to_string(samples.size()) + " samples");
        }

        soundEnd_ = static_cast<std::int64_t>((samples.size() * 1000 + deviceFormat.sampleRate - 1) /
                                              static_cast<std::size_t>(deviceFormat.sampleRate));
        Audio& audio = plat::audio();
        if (samples.empty() || !audio.isOpen()) {
            return true;
        }
        const auto bytes = static_cast<std::uint32_t>(std::max<std::size_t>(samples.size() * 2, minBufferBytes));
        sound_ = audio.createBuffer(deviceFormat, bytes);
        AudioRegion region;
        if (sound_ == nullptr || !sound_->lock(0, bytes, region)) {
            sound_.reset();
            debugLine("Movie " + path_ + ": no buffer for its sound");
            return true;
        }
        std::memcpy(region.first, samples.data(), samples.size() * 2);
        sound_->unlock();
        return true;
    }

    // Back to the first frame; a file that does not seek is read again from its start.
    void restartVideo()
    {
        if (!video_.rewind()) {
            std::string error;
            if (!video_.open(files_, path_, error) || !video_.choose(AVMEDIA_TYPE_VIDEO)) {
                debugLine("Movie " + path_ + ": cannot be rewound (" + error + ")");
                hasVideo_ = false;
            }
        }
        haveNext_ = false;
        videoEnded_ = !hasVideo_;
        origin_ = AV_NOPTS_VALUE;
        lastAt_ = 0;
        lastDuration_ = 0;
    }

    // Decodes the next frame into next_ with its time, or marks the end of the pictures.
    void fetch()
    {
        const AVStream* stream = video_.stream();
        if (stream == nullptr || !video_.next(next_)) {
            videoEnded_ = true;
            return;
        }
        const AVRational base = stream->time_base;
        const std::int64_t pts = next_->best_effort_timestamp;
        std::int64_t at = lastAt_ + lastDuration_;
        if (pts != AV_NOPTS_VALUE) {
            if (origin_ == AV_NOPTS_VALUE) {
                origin_ = pts;
            }
            std::int64_t units = 0;
            at = __builtin_sub_overflow(pts, origin_, &units) ? longestMs : millisOf(units, base);
        }
        // Frames come in decoding order: a time stamp that goes back shows the frame at once.
        at = std::clamp(at, lastAt_, longestMs);

        std::int64_t duration = millisOf(frameDurationOf(*next_), base);
        if (duration == 0 && stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
            duration = millisOf(1, av_inv_q(stream->avg_frame_rate));
        }
        if (duration == 0) {
            duration = lastDuration_;
        }
        nextAt_ = at;
        lastAt_ = at;
        lastDuration_ = duration;
        videoEnd_ = std::max(videoEnd_, std::min(at + duration, longestMs));
        haveNext_ = true;
    }

    // Fits the picture into the primary surface with its aspect kept, draws it with
    // black beside it, and presents it.
    void show(const AVFrame& frame)
    {
        const Binding binding = *binding_;
        if (binding.display == nullptr || binding.primary == nullptr) {
            return;
        }
        Surface& primary = *binding.primary;
        const int width = primary.width();
        const int height = primary.height();
        if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 ||
            !prepareScaler(frame, width, height)) {
            return;
        }
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(scaled_.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {placed_.width * 4, 0, 0, 0};
        sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);

        LockedPixels pixels;
        DisplayResult result = primary.lock(pixels);
        if (result == DisplayResult::SurfaceLost && primary.restore() == DisplayResult::Ok) {
            result = primary.lock(pixels);
        }
        if (result != DisplayResult::Ok) {
            return;
        }
        const PixelWriter writer(primary.format());
        const int bytes = writer.bytesPerPixel();
        const std::uint32_t black = 0xFF000000u;
        for (int y = 0; y < height; ++y) {
            auto* row = static_cast<std::uint8_t*>(pixels.bits) + static_cast<std::ptrdiff_t>(y) * pixels.pitch;
            const int inside = y - placed_.y;
            if (inside < 0 || inside >= placed_.height) {
                writer.write(row, nullptr, black, width);
                continue;
            }
            const int right = placed_.x + placed_.width;
            writer.write(row, nullptr, black, placed_.x);
            writer.write(row + static_cast<std::ptrdiff_t>(placed_.x) * bytes,
                         scaled_.data() + static_cast<std::size_t>(inside) * static_cast<std::size_t>(placed_.width),
                         0, placed_.width);
            writer.write(row + static_cast<std::ptrdiff_t>(right) * bytes, nullptr, black, width - right);
        }
        primary.unlock();
        binding.display->present();
    }

    // The scaler from the frame's size and format to its place on a target of that size.
    bool prepareScaler(const AVFrame& frame, int width, int height)
    {
        const ScaleSource source{frame.width, frame.height, frame.format, width, height};
        if (scaler_ != nullptr && source == source_) {
            return true;
        }
        source_ = source;
        // The larger of the two fits: the full width, or the full height.
        std::int64_t w = width;
        std::int64_t h = static_cast<std::int64_t>(frame.height) * width / frame.width;
        if (h > height) {
            h = height;
            w = static_cast<std::int64_t>(frame.width) * height / frame.height;
        }
        placed_.width = static_cast<int>(std::max<std::int64_t>(w, 1));
        placed_.height = static_cast<int>(std::max<std::int64_t>(h, 1));
        placed_.x = (width - placed_.width) / 2;
        placed_.y = (height - placed_.height) / 2;
        // Room past the last row: the scaler's wide paths may write a few pixels beyond it.
        const std::size_t pixels = static_cast<std::size_t>(placed_.width) * static_cast<std::size_t>(placed_.height);
        scaled_.assign(pixels + scaleSlack, 0);
        if (scaler_ == nullptr) {
            KeptScaler& kept = keptScaler();
            if (kept.context != nullptr && kept.source == source) {
                scaler_ = kept.context.release();
                return true;
            }
            kept.context.reset();
        }
        // A scaler for other pictures goes.
        sws_freeContext(scaler_);
        scaler_ = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), placed_.width,
                                 placed_.height, AV_PIX_FMT_BGRA, scaleFlags, nullptr, nullptr, nullptr);
        if (scaler_ == nullptr && !scalerReported_) {
            scalerReported_ = true;
            debugLine("Movie " + path_ + ": its pictures (" + std::to_string(frame.width) + "x" +
                      std::to_string(frame.height) + ", format " + std::to_string(frame.format) +
                      ") cannot be shown");
        }
        return scaler_ != nullptr;
    }

    struct Placement {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    std::shared_ptr<const Binding> binding_;
    std::shared_ptr<FileSystem> files_;
    std::string path_;
    bool opened_ = false;

    // Pictures: the frame decoded next and its time, the frame on the screen.
    StreamReader video_;
    bool hasVideo_ = false;
    AVFrame* next_ = nullptr;
    AVFrame* shown_ = nullptr;
    bool haveNext_ = false;
    bool videoEnded_ = false;
    std::int64_t nextAt_ = 0;
    std::int64_t origin_ = AV_NOPTS_VALUE;  // time stamp of the first frame
    std::int64_t lastAt_ = 0;
    std::int64_t lastDuration_ = 0;
    std::int64_t videoEnd_ = 0;             // end of the latest frame, ms

    // Sound: the whole track in one buffer played once.
    std::unique_ptr<AudioBuffer> sound_;
    std::int64_t soundEnd_ = 0;

    // The movie's time: what was played before the current run, and when it began.
    bool running_ = false;
    Millis before_ = 0;
    Millis startedAt_ = 0;

    // Drawing.
    SwsContext* scaler_ = nullptr;
    ScaleSource source_;
    Placement placed_;
    std::vector<std::uint32_t> scaled_;
    bool scalerReported_ = false;
};

class FfmpegMovies final : public MovieService {
public:
    explicit FfmpegMovies(std::shared_ptr<FileSystem> files) : files_(std::move(files))
    {
        // The player reports what matters itself; the libraries' own chatter would
        // flood the debug output on a damaged file.
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(maxMovieAllocation);
    }
    ~FfmpegMovies() override { *binding_ = Binding{}; }
    FfmpegMovies(const FfmpegMovies&) = delete;
    FfmpegMovies& operator=(const FfmpegMovies&) = delete;

    void attach(Display* display, Surface* primary) override
    {
        *binding_ = display != nullptr && primary != nullptr ? Binding{display, primary} : Binding{};
    }

    std::unique_ptr<Movie> open(const std::string& path) override
    {
        auto movie = std::make_unique<FfmpegMovie>(binding_, files_, path);
        std::string error;
        if (!movie->load(error)) {
            debugLine("Movie " + path + ": " + error);
        }
        return movie;
    }

private:
    std::shared_ptr<Binding> binding_ = std::make_shared<Binding>();
    std::shared_ptr<FileSystem> files_;
};

} // namespace

std::unique_ptr<MovieService> makeFfmpegMovies() { return std::make_unique<FfmpegMovies>(makePosixFileSystem()); }

std::unique_ptr<MovieService> makeFfmpegMovies(std::shared_ptr<FileSystem> files)
{
    return std::make_unique<FfmpegMovies>(std::move(files));
}

} // namespace plat
