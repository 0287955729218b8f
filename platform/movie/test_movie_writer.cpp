/*
 * Turns raw pixels and 16-bit samples into a QuickTime file in memory by way of the FFmpeg
 * libraries. testMovieBytes uses one Writer per movie: it checks the input, opens the muxer and an
 * encoder for each kind of content present, then feeds pictures and sound chunks in time order
 * through drain, which passes the packets to the muxer. The muxer's output lands in MemoryOutput
 * and is handed over only once the trailer is written. Streams must be added before the header,
 * and the header written before the first packet. writeTestMovie stores the same bytes through
 * FileSystem.
 */
#include "platform/movie_writer.h"

#include "platform/file_system.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

namespace plat::movie {
namespace {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

constexpr int audioChunk = 1024;    // samples per channel in one sound packet

std::string errorText(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// The muxer's output: bytes in memory that it may seek back into, as the QuickTime
// muxer does to finish the file.
struct MemoryOutput {
    std::vector<unsigned char> bytes;
    // Position of the next write. It may lie past the end after a seek; the write that follows
    // fills the gap with zeros.
    std::size_t at = 0;

    // Callback for AVIOContext; opaque is the output_ that setUp registers. Returning size reports
    // that everything was taken.
    static int write(void* opaque, WrittenBytes data, int size)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        // A negative size would turn into a huge count in the cast, so it is raised to 0 first.
        const auto n = static_cast<std::size_t>(std::max(size, 0));
        // Grows only for the part past the end. With 100 bytes held and at = 40, writing 8
        // replaces bytes 40 to 47 and the size stays 100.
        if (self->bytes.size() < self->at + n) {
            self->bytes.resize(self->at + n);
        }
        std::memcpy(self->bytes.data() + self->at, data, n);
        self->at += n;
        return size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        // AVSEEK_FORCE is a flag bit combined with whence; left in, it would keep the cases below
        // from matching.
        whence &= ~AVSEEK_FORCE;
        std::int64_t target = offset;
        switch (whence) {
        // A question about the size, not a move: at stays where it is.
        case AVSEEK_SIZE: return static_cast<std::int64_t>(self->bytes.size());
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<std::int64_t>(self->at); break;
        case SEEK_END: target += static_cast<std::int64_t>(self->bytes.size()); break;
        default: return AVERROR(EINVAL);
        }
        // A refused seek leaves at unchanged, while a target past the end is accepted.
        if (target < 0) {
            return AVERROR(EINVAL);
        }
        self->at = static_cast<std::size_t>(target);
        return target;
    }
};

// Makes one movie and owns the FFmpeg objects it takes. Copying is deleted because two destructors
// would free the same objects, and because io_ holds the address of output_.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer()
    {
        // These calls accept pointers that are still null, so a Writer whose setUp stopped halfway
        // is released the same way.
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        sws_freeContext(converter_);
        if (format_ != nullptr) {
            avformat_free_context(format_);
        }
        if (io_ != nullptr) {
            // The buffer is freed through io_, not through the pointer allocated in setUp, because
            // libavformat may have replaced it. Freeing the context alone would leave the buffer
            // behind.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    // bytes is assigned only on success. error must be empty on entry, since check takes any text
    // in it as a failure.
    bool write(const TestMovie& movie, std::vector<unsigned char>& bytes, std::string& error)
    {
        // check has to run first: the code below divides by channels and sampleRate.
        if (!check(movie, error) || !setUp(movie, error)) {
            return false;
        }
        frameMs_ = movie.frameMs;
        // Pictures and sound in the order of their times.
        const std::size_t channels = static_cast<std::size_t>(movie.channels);
        // Counts one sample for each channel as one unit; a leftover partial unit is dropped, so 7
        // stereo samples give 3.
        const std::size_t soundFrames = movie.samples.size() / channels;
        std::size_t picture = 0;
        std::size_t sound = 0;
        while (picture < movie.frames.size() || sound < soundFrames) {
            const std::int64_t pictureAt = static_cast<std::int64_t>(picture) * movie.frameMs;
            const std::int64_t soundAt = static_cast<std::int64_t>(sound) * 1000 / movie.sampleRate;
            // On equal times the picture goes first. With 40 ms frames and 800 samples at 8000 Hz,
            // picture 0 is written at 0 ms, then the whole sound, as picture 1 at 40 ms is later
            // than sound at 0, then the remaining pictures.
            if (picture < movie.frames.size() && (sound >= soundFrames || pictureAt <= soundAt)) {
                if (!encodePicture(movie, picture, error)) {
                    return false;
                }
                ++picture;
            } else {
                // The last chunk takes what is left: 2500 samples go out as 1024, 1024 and 452.
                const std::size_t count = std::min<std::size_t>(audioChunk, soundFrames - sound);
                if (!encodeSound(movie, sound, count, error)) {
                    return false;
                }
                sound += count;
            }
        }
        // Encoders may hold packets back until told that the input has ended, so both are flushed
        // before the trailer. An encoder that was not opened is null and skipped.
        for (AVCodecContext* codec : {video_, audio_}) {
            if (codec != nullptr && !drain(codec, nullptr, error)) {
                return false;
            }
        }
        // Also writes out packets still queued for interleaving and the rest of the io_ buffer, so
        // output_ is not complete before this call.
        const int result = av_write_trailer(format_);
        if (result < 0) {
            error = errorText("finishing the file", result);
            return false;
        }
        bytes = std::move(output_.bytes);
        return true;
    }

private:
    static bool check(const TestMovie& movie, std::string& error)
    {
        // The upper limit keeps the int arithmetic on sizes small: a row has at most 4096 * 4 =
        // 16384 bytes.
        if (movie.width <= 0 || movie.height <= 0 || movie.width > 4096 || movie.height > 4096) {
            error = "the pictures must be 1 to 4096 pixels wide and high";
        } else if (movie.frameMs <= 0) {
            error = "frames must last at least 1 ms";
        } else if (movie.frames.empty() && movie.samples.empty()) {
            // The channel and rate limits that follow hold for silent movies too, because write
            // divides by both values regardless.
            error = "a movie needs pictures or a sound";
        } else if (movie.channels < 1 || movie.channels > 8 || movie.sampleRate < 1000 || movie.sampleRate > 192000) {
            error = "the sound must have 1 to 8 channels at 1000 to 192000 Hz";
        } else {
            const std::size_t pixels = static_cast<std::size_t>(movie.width) * static_cast<std::size_t>(movie.height);
            // The converter reads width x height pixels from each frame's memory without knowing
            // the vector's length; a shorter frame would be read past its end.
            const bool sized = std::all_of(movie.frames.begin(), movie.frames.end(),
                                           [&](const std::vector<std::uint32_t>& f) { return f.size() == pixels; });
            if (!sized) {
                error = "every frame must have width x height pixels";
            }
        }
        return error.empty();
    }

    // Builds in a fixed order: muxer, memory output, encoders with their streams, header. After a
    // failure the destructor frees whatever was already stored in the members.
    bool setUp(const TestMovie& movie, std::string& error)
    {
        int result = avformat_alloc_output_context2(&format_, nullptr, "mov", nullptr);
        if (result < 0 || format_ == nullptr) {
            error = errorText("the QuickTime muxer", result);
            return false;
        }
        // No library version in the file: the same movie gives the same bytes.
        format_->flags |= AVFMT_FLAG_BITEXACT;
        // The buffer must come from av_malloc, as libavformat may free or replace it itself.
        auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
        io_ = buffer != nullptr
                  ? avio_alloc_context(buffer, 4096, 1, &output_, nullptr, &MemoryOutput::write, &MemoryOutput::seek)
                  : nullptr;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (io_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            // Without io_ nothing owns the buffer, so it is freed here; with io_ the destructor
            // does it, and av_free ignores the null.
            av_free(io_ == nullptr ? buffer : nullptr);
            error = "out of memory";
            return false;
        }
        io_->seekable = AVIO_SEEKABLE_NORMAL;
        format_->pb = io_;

        // A stream exists only for content that is present, so a movie with sound alone keeps
        // video_ and videoStream_ null.
        if (!movie.frames.empty() && !openVideo(movie, error)) {
            return false;
        }
        if (!movie.samples.empty() && !openAudio(movie, error)) {
            return false;
        }
        result = avformat_write_header(format_, nullptr);
        if (result < 0) {
            error = errorText("writing the header", result);
            return false;
        }
        return true;
    }

    // Call this after avcodec_open2, so that the copied parameters include what the encoder filled
    // in on opening. The stream belongs to format_ and is not freed separately.
    AVStream* addStream(AVCodecContext* codec, std::string& error)
    {
        AVStream* stream = avformat_new_stream(format_, nullptr);
        if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
            error = "cannot add a stream";
            return nullptr;
        }
        // This is only a request: writing the header may choose another time base, which is why
        // drain rescales.
        stream->time_base = codec->time_base;
        return stream;
    }

    bool openVideo(const TestMovie& movie, std::string& error)
    {
        const bool jpeg = movie.codec == VideoCodec::photoJpeg;
        const AVCodec* encoder = avcodec_find_encoder(jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_QTRLE);
        video_ = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
        if (video_ == nullptr) {
            error = jpeg ? "no Motion JPEG encoder" : "no QuickTime Animation encoder";
            return false;
        }
        video_->width = movie.width;
        video_->height = movie.height;
        // Times are counted in milliseconds, so frameMs serves directly as a duration; 40 ms makes
        // a rate of 1000/40, or 25 frames a second.
        video_->time_base = AVRational{1, 1000};
        video_->framerate = AVRational{1000, movie.frameMs};
        video_->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_RGB24;
        video_->thread_count = 1;
        video_->flags |= AV_CODEC_FLAG_BITEXACT;
        if (jpeg) {
            // Asks for a fixed quantiser of 2 instead of a target bit rate. global_quality is in
            // lambda units, hence the factor.
            video_->flags |= AV_CODEC_FLAG_QSCALE;
            video_->global_quality = FF_QP2LAMBDA * 2;
        }
        // Such a muxer wants the codec's headers in the stream parameters, not in the packets. The
        // flag takes effect only if set before the encoder is opened.
        if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int result = avcodec_open2(video_, encoder, nullptr);
        if (result < 0) {
            error = errorText("opening the picture encoder", result);
            return false;
        }
        videoStream_ = addStream(video_, error);
        // The size stays the same and only the pixel format changes. On a little-endian machine
        // the pixel 0xFF204080 lies in memory as 80 40 20 FF, which is the BGRA order named here.
        converter_ = sws_getContext(movie.width, movie.height, AV_PIX_FMT_BGRA, movie.width, movie.height,
                                    video_->pix_fmt, SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                    nullptr);
        if (converter_ == nullptr) {
            error = "no converter for the pictures";
        }
        return videoStream_ != nullptr && converter_ != nullptr;
    }

    bool openAudio(const TestMovie& movie, std::string& error)
    {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audio_ = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
        if (audio_ == nullptr) {
            error = "no PCM encoder";
            return false;
        }
        audio_->sample_fmt = AV_SAMPLE_FMT_S16;
        audio_->sample_rate = movie.sampleRate;
        // Picks the usual layout for the count, such as mono for 1 and stereo for 2.
        av_channel_layout_default(&audio_->ch_layout, movie.channels);
        // One tick per sample, so encodeSound can use a sample index as the time.
        audio_->time_base = AVRational{1, movie.sampleRate};
        audio_->flags |= AV_CODEC_FLAG_BITEXACT;
        const int result = avcodec_open2(audio_, encoder, nullptr);
        if (result < 0) {
            error = errorText("opening the sound encoder", result);
            return false;
        }
        audioStream_ = addStream(audio_, error);
        return audioStream_ != nullptr;
    }

    bool encodePicture(const TestMovie& movie, std::size_t index, std::string& error)
    {
        // Drops the last buffer, which the encoder may still refer to, and resets the fields; the
        // new picture then gets a buffer of its own.
        av_frame_unref(frame_);
        frame_->format = video_->pix_fmt;
        frame_->width = movie.width;
        frame_->height = movie.height;
        if (av_frame_get_buffer(frame_, 0) < 0) {
            error = "out of memory";
            return false;
        }
        const auto* pixels = reinterpret_cast<const std::uint8_t*>(movie.frames[index].data());
        const std::uint8_t* const source[4] = {pixels, nullptr, nullptr, nullptr};
        // Source rows are packed at 4 bytes a pixel, 64 bytes at width 16; the frame's own rows
        // may be padded, so linesize is passed for them.
        const int strides[4] = {movie.width * 4, 0, 0, 0};
        sws_scale(converter_, source, strides, 0, movie.height, frame_->data, frame_->linesize);
        frame_->pts = static_cast<std::int64_t>(index) * movie.frameMs;
        return drain(video_, frame_, error);
    }

    bool encodeSound(const TestMovie& movie, std::size_t first, std::size_t count, std::string& error)
    {
        av_frame_unref(frame_);
        frame_->format = AV_SAMPLE_FMT_S16;
        frame_->sample_rate = movie.sampleRate;
        frame_->nb_samples = static_cast<int>(count);
        // The channel layout has to be set before the buffer is requested, as it helps decide the
        // buffer's size.
        if (av_channel_layout_copy(&frame_->ch_layout, &audio_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0) {
            error = "out of memory";
            return false;
        }
        const std::size_t channels = static_cast<std::size_t>(movie.channels);
        // Samples are interleaved and 2 bytes each: for stereo with first 1024 and count 452,
        // copying starts at element 2048 and takes 1808 bytes.
        std::memcpy(frame_->data[0], movie.samples.data() + first * channels, count * channels * 2);
        frame_->pts = static_cast<std::int64_t>(first);
        return drain(audio_, frame_, error);
    }

    // Sends a frame (null: the end) and writes every packet the encoder gives.
    bool drain(AVCodecContext* codec, AVFrame* frame, std::string& error)
    {
        // The encoder has room for this frame because the previous call read packets until none
        // were left.
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) {
            error = errorText("encoding", result);
            return false;
        }
        AVStream* stream = codec == video_ ? videoStream_ : audioStream_;
        for (;;) {
            result = avcodec_receive_packet(codec, packet_);
            // Both are normal ends: EAGAIN means the encoder wants another frame, AVERROR_EOF that
            // the flush is complete.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return true;
            }
            if (result < 0) {
                error = errorText("encoding", result);
                return false;
            }
            if (codec == video_) {
                // No later picture shows how long the last one lasts, so the packet carries its
                // length. It is set before the rescaling, which converts durations too.
                packet_->duration = frameMs_;
            }
            // If the muxer chose 1/16000 for the stream, for example, 40 ms becomes 640 ticks.
            av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            // Takes over the packet's data and leaves packet_ blank, ready for the next round
            // without an unref.
            result = av_interleaved_write_frame(format_, packet_);
            if (result < 0) {
                error = errorText("writing a packet", result);
                return false;
            }
        }
    }

    MemoryOutput output_;
    int frameMs_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    // Both streams are owned by format_ and go with it.
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    SwsContext* converter_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

} // namespace

// An empty result means failure, with the reason in error. The log level set here applies to the
// whole process, not just to this call.
std::vector<unsigned char> testMovieBytes(const TestMovie& movie, std::string& error)
{
    error.clear();
    // Failures come back in error; the libraries' own notes would only clutter test output.
    av_log_set_level(AV_LOG_QUIET);
    Writer writer;
    std::vector<unsigned char> bytes;
    if (!writer.write(movie, bytes, error)) {
        return {};
    }
    return bytes;
}

bool writeTestMovie(const std::string& path, const TestMovie& movie, std::string& error)
{
    // The bytes are made before path is opened, so a movie that cannot be encoded leaves the file
    // there untouched.
    const std::vector<unsigned char> bytes = testMovieBytes(movie, error);
    if (bytes.empty()) {
        return false;
    }
    const std::unique_ptr<FileSystem> files = makePosixFileSystem();
    FileStream* file = files->openReplace(path);
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = files->write(file, bytes.data(), bytes.size()) == bytes.size();
    // close stands first in the condition so that it runs even after a short write.
    if (!files->close(file) || !written) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::uint32_t> solidFrame(int width, int height, std::uint32_t colour)
{
    // Negative sizes count as 0 and give an empty frame.
    const std::size_t pixels = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    return std::vector<std::uint32_t>(pixels, colour);
}

std::vector<std::int16_t> tone(int sampleRate, int channels, int hertz, int ms, int amplitude)
{
    // Multiplies before dividing and rounds down: 11025 Hz for 60 ms gives 661, or 1322 values in
    // stereo.
    const std::size_t frames =
        static_cast<std::size_t>(std::max(sampleRate, 0)) * static_cast<std::size_t>(std::max(ms, 0)) / 1000;
    std::vector<std::int16_t> samples;
    samples.reserve(frames * static_cast<std::size_t>(std::max(channels, 0)));
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the index instead of a running sum, so rounding errors do not build
        // up over a long tone.
        const double phase = 2.0 * std::numbers::pi * hertz * static_cast<double>(i) / sampleRate;
        const auto value = static_cast<std::int16_t>(std::lround(amplitude * std::sin(phase)));
        for (int c = 0; c < channels; ++c) {
            samples.push_back(value);
        }
    }
    return samples;
}

} // namespace plat::movie
