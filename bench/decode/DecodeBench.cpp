// orvanto-decode-bench FILE [--runs K]
//
// Decodes every video and audio packet of FILE through the project's decoders (pictures into
// pool buffers, sound into float stereo), then has the ffmpeg tool do the same work with the
// same decoder thread count, and prints the CPU seconds of each and, on the last line,
// "ratio R" (project ÷ ffmpeg). With --runs K both sides run K times and the lowest CPU time
// of each counts. Also prints how often this program's own code called operator new per
// picture and per sound buffer once decoding has warmed up.

#include "support/AllocationCounter.h"

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

extern char** environ;

namespace orvanto::bench {
namespace {

// Pictures and buffers decoded before allocations are counted: pools and resamplers are
// built, the decoders' own set-up is done.
constexpr int kWarmupFrames = 30;
constexpr int kWarmupBuffers = 30;
// Pictures kept alive at once, as a renderer queue would.
constexpr std::size_t kPicturesInFlight = 4;

// User plus system time of all threads. With RUSAGE_CHILDREN the figure covers only children that
// have ended and been waited for.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        // Dividing by a double keeps the fraction: 2 s and 500000 µs give 2.5.
        return t.tv_sec + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds on a clock that never jumps when the system time is set. Its zero point is arbitrary, so
// only differences between two readings mean anything.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Outcome of one pass of runOurs. The times span opening the file through destroying the decoders;
// ffmpegCommand later reads the thread count and pixel format from here.
struct OursResult {
    double cpu = 0;
    double wall = 0;
    std::int64_t frames = 0;
    std::int64_t buffers = 0;
    std::int64_t decodeErrors = 0;
    std::int64_t videoAllocations = 0; // after warm-up
    // Divisor for videoAllocations: only pictures that came out after the warm-up. A clip of 100
    // pictures counts 70.
    std::int64_t countedFrames = 0;
    std::int64_t audioAllocations = 0; // after warm-up
    std::int64_t countedBuffers = 0;
    // Taken from the video decoder, or from the audio decoder when the video one has left it at 0.
    int threads = 0;
    std::string targetPixelFormat; // for the ffmpeg tool: nv12, p010le or bgra
    std::string description;
};

// Runs `call`, adding the operator-new calls it made to `counter` when `counted`.
template <typename Call>
auto counting(bool counted, std::int64_t& counter, Call&& call) {
    // The total only grows, so the calls made inside the span are the difference between two
    // readings.
    const std::int64_t before = test::countedAllocations();
    test::setAllocationCounting(counted);
    // The destructor does the bookkeeping so that it also happens when the call throws: counting
    // is switched off and the allocations made up to the exception are still added. It runs after
    // the return value has been built, so the result can be passed straight through.
    struct Stop {
        bool counted;
        std::int64_t& counter;
        std::int64_t before;
        ~Stop() {
            test::setAllocationCounting(false);
            if (counted)
                counter += test::countedAllocations() - before;
        }
    } stop{counted, counter, before};
    return call();
}

// Decodes the whole file once: opens a decoder for the best video and the best audio stream, sends
// each packet to its decoder and takes out everything that is ready, then flushes both. Errors
// while decoding packets are counted and the pass goes on; errors while opening leave as
// exceptions and end the program through main.
OursResult runOurs(const std::string& path) {
    OursResult result;
    // Read before the file is opened, because the ffmpeg process is also charged for opening and
    // probing it.
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    const double wallStart = wallSeconds();

    Demuxer demuxer(MediaUrl::fromPath(path), std::make_shared<InterruptFlag>());
    AVFormatContext* format = demuxer.context();
    // A negative result means there is no such stream; the decoder pointer then stays null and
    // that half of the work is skipped.
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    std::set<int> active;
    std::unique_ptr<VideoDecoder> video;
    std::unique_ptr<AudioDecoder> audio;
    if (videoIndex >= 0) {
        video = std::make_unique<VideoDecoder>(format->streams[videoIndex], videoIndex,
                                               demuxer.startTime(), false);
        active.insert(videoIndex);
        // Read back from the opened codec, so ffmpeg can be told to use the same number of
        // threads.
        result.threads = video->codec().context()->thread_count;
        const auto source =
            static_cast<AVPixelFormat>(format->streams[videoIndex]->codecpar->format);
        const AVPixelFormat target = PixelBufferConverter::targetFormat(source);
        result.targetPixelFormat = target == AV_PIX_FMT_BGRA     ? "bgra"
                                   : target == AV_PIX_FMT_P010LE ? "p010le"
                                                                 : "nv12";
        const AVCodecParameters* p = format->streams[videoIndex]->codecpar;
        // Null for a format FFmpeg has no name for, hence the question mark below.
        const char* sourceName = av_get_pix_fmt_name(source);
        result.description += "video " + video->codec().codecName() + " " +
                              std::to_string(p->width) + "x" + std::to_string(p->height) + " " +
                              (sourceName ? sourceName : "?") + " -> " + result.targetPixelFormat;
    }
    if (audioIndex >= 0) {
        audio = std::make_unique<AudioDecoder>(format->streams[audioIndex], audioIndex,
                                               demuxer.startTime());
        active.insert(audioIndex);
        if (!result.threads)
            result.threads = audio->codec().context()->thread_count;
        const AVCodecParameters* p = format->streams[audioIndex]->codecpar;
        if (!result.description.empty())
            result.description += "; ";
        // main searches the description for the word "audio " to decide whether ffmpeg gets the
        // sound options, so this wording must stay in step with it.
        result.description += "audio " + audio->codec().codecName() + " " +
                              std::to_string(p->sample_rate) + " Hz " +
                              std::to_string(p->ch_layout.nb_channels) + " ch -> float stereo";
    }
    demuxer.setActiveStreams(active);

    std::array<PixelBufferRef, kPicturesInFlight> inFlight;
    std::int64_t ignored = 0;

    // Takes pictures until the decoder has none ready. An exception counts as one decode error and
    // the loop asks again.
    auto drainVideo = [&] {
        for (;;) {
            // Fixed once per round, so that the allocations and the picture they belong to are
            // either both counted or both left out.
            const bool warm = result.frames >= kWarmupFrames;
            try {
                auto step =
                    counting(warm, result.videoAllocations, [&] { return video->receive(); });
                if (!step.isOutput())
                    return;
                // Replacing the oldest picture hands its buffer back to the pool.
                counting(warm, result.videoAllocations, [&] {
                    // The slots are used in turn: picture 5 goes to slot 5 % 4 = 1 and replaces
                    // picture 1. The index relies on the frame count being raised only afterwards.
                    inFlight[result.frames % kPicturesInFlight] =
                        std::move(step.value().pixelBuffer);
                    return 0;
                });
                if (warm)
                    ++result.countedFrames;
                ++result.frames;
            } catch (const std::exception&) {
                ++result.decodeErrors;
            }
        }
    };
    // Same scheme as for pictures, but the sound buffer is dropped at the end of each round
    // instead of being kept alive.
    auto drainAudio = [&] {
        for (;;) {
            const bool warm = result.buffers >= kWarmupBuffers;
            try {
                auto step =
                    counting(warm, result.audioAllocations, [&] { return audio->receive(); });
                if (!step.isOutput())
                    return;
                if (warm)
                    ++result.countedBuffers;
                ++result.buffers;
            } catch (const std::exception&) {
                ++result.decodeErrors;
            }
        }
    };

    AVPacketPtr packet = makePacket();
    // Any negative result ends the loop, so a read error is treated like the end of the file.
    while (av_read_frame(format, packet.get()) >= 0) {
        try {
            if (video && packet->stream_index == videoIndex) {
                const bool warm = result.frames >= kWarmupFrames;
                // Allocations made while sending count as well, since decoding work may happen
                // here and not only in receive.
                counting(warm, result.videoAllocations, [&] { return video->send(packet.get()); });
                drainVideo();
            } else if (audio && packet->stream_index == audioIndex) {
                const bool warm = result.buffers >= kWarmupBuffers;
                counting(warm, result.audioAllocations, [&] { return audio->send(packet.get()); });
                drainAudio();
            }
        } catch (const std::exception&) {
            ++result.decodeErrors;
        }
        // Reached for packets of other streams and after a failed decode too. The packet is
        // reused, so without this its data would leak on the next read.
        av_packet_unref(packet.get());
    }
    // Decoders hold back pictures for reordering and threading; these come out only once the end
    // has been announced. This is outside the loop's try block, so a failure to send it ends the
    // whole pass.
    if (video) {
        video->sendEndOfStream();
        drainVideo();
    }
    if (audio) {
        audio->sendEndOfStream();
        drainAudio();
    }
    (void)ignored;
    // The pictures and decoders are released before the clocks are read, so that tearing them down
    // is part of the measured cost, as it is for the ffmpeg process.
    inFlight = {};
    video.reset();
    audio.reset();
    result.cpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
    result.wall = wallSeconds() - wallStart;
    return result;
}

std::vector<std::string> ffmpegCommand(const std::string& path, const OursResult& ours,
                                       bool hasAudio) {
    // Options placed before -i apply to the input, so this -threads sets the decoders' thread
    // count, not an encoder's.
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-hide_banner",
                                     "-v",
                                     "error",
                                     "-threads",
                                     std::to_string(ours.threads),
                                     "-i",
                                     path};
    // The format is empty only when there was no video stream. Otherwise ffmpeg must convert to
    // the same format as the project, or the two sides would do different work.
    if (!ours.targetPixelFormat.empty()) {
        args.insert(args.end(), {"-pix_fmt", ours.targetPixelFormat});
    } else {
        args.push_back("-vn");
    }
    if (hasAudio) {
        // pcm_f32le takes the float samples as they are; the null muxer's default PCM encoder
        // would add a float-to-16-bit conversion the project does not do.
        args.insert(args.end(),
                    {"-af", "aformat=sample_fmts=flt:channel_layouts=stereo", "-c:a", "pcm_f32le"});
    }
    // The null muxer discards the output, so no file writing enters the figure.
    args.insert(args.end(), {"-f", "null", "-"});
    return args;
}

// CPU seconds of one ffmpeg run (its own and its threads'), or a negative value on failure.
double runFFmpeg(const std::vector<std::string>& args, double& wall) {
    // The pointers refer to the strings in args, which must stay alive and unchanged until the
    // process has been started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // This figure adds up all children waited for so far, earlier runs included, so one run is a
    // difference: 3.0 before and 5.5 after give 2.5.
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const double wallStart = wallSeconds();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    // Must come before the second CPU reading, because a child's time is added only when it has
    // been waited for.
    waitpid(pid, &status, 0);
    wall = wallSeconds() - wallStart;
    // Death by a signal counts as failure, just like a non-zero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

// Joins with single spaces and no quoting, so the text is for display; the process itself gets the
// separate arguments.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

} // namespace
} // namespace orvanto::bench

int main(int argc, char** argv) {
    using namespace orvanto;
    using namespace orvanto::bench;
    std::string path;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            // Text that is not a number gives 0, which is raised to 1, so at least one run takes
            // place.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: orvanto-decode-bench FILE [--runs K]\n");
        return 2;
    }
    FFmpegRuntime::configure();

    std::optional<OursResult> best;
    // Negative means no run has finished yet; a real CPU time cannot be below zero.
    double bestFFmpeg = -1, bestFFmpegWall = 0;
    std::vector<std::string> command;
    try {
        for (int run = 0; run < runs; ++run) {
            OursResult ours = runOurs(path);
            // The whole result is replaced, so the printed figures come from one and the same run.
            // With CPU times 3.2, 2.9 and 3.0 the second run is kept.
            if (!best || ours.cpu < best->cpu)
                best = ours;
            command =
                ffmpegCommand(path, ours, ours.description.find("audio ") != std::string::npos);
            double wall = 0;
            const double cpu = runFFmpeg(command, wall);
            if (cpu < 0) {
                std::fprintf(stderr, "orvanto-decode-bench: ffmpeg failed: %s\n",
                             joined(command).c_str());
                return 1;
            }
            // Chosen by CPU time alone; the wall time belongs to that run and need not be the
            // shortest.
            if (bestFFmpeg < 0 || cpu < bestFFmpeg) {
                bestFFmpeg = cpu;
                bestFFmpegWall = wall;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvanto-decode-bench: %s\n", error.what());
        return 1;
    }

    // Holds a value here: at least one run was made, and a failed run has already left main.
    const OursResult& ours = *best;
    std::printf("file %s\n", path.c_str());
    std::printf("%s\n", ours.description.c_str());
    std::printf("decoded %lld pictures, %lld sound buffers, %lld decode errors\n",
                static_cast<long long>(ours.frames), static_cast<long long>(ours.buffers),
                static_cast<long long>(ours.decodeErrors));
    std::printf("threads %d\n", ours.threads);
    std::printf("ffmpeg command: %s\n", joined(command).c_str());
    std::printf("project cpu %.3f s (wall %.3f s)\n", ours.cpu, ours.wall);
    std::printf("ffmpeg cpu %.3f s (wall %.3f s)\n", bestFFmpeg, bestFFmpegWall);
    auto per = [](std::int64_t n, std::int64_t d) {
        // A file too short to get past the warm-up has a divisor of 0 and prints 0. Otherwise 35
        // allocations in 70 pictures give 0.5.
        return d ? static_cast<double>(n) / d : 0.0;
    };
    std::printf(
        "allocations after warm-up: video %lld in %lld pictures (%.3f per picture), "
        "audio %lld in %lld buffers (%.3f per buffer)\n",
        static_cast<long long>(ours.videoAllocations), static_cast<long long>(ours.countedFrames),
        per(ours.videoAllocations, ours.countedFrames),
        static_cast<long long>(ours.audioAllocations), static_cast<long long>(ours.countedBuffers),
        per(ours.audioAllocations, ours.countedBuffers));
    // Above 1 the project used more CPU than ffmpeg: 6 s against 4 s prints 1.500. A measured
    // ffmpeg time of zero prints 0.000 instead of dividing by it.
    std::printf("ratio %.3f\n", bestFFmpeg > 0 ? ours.cpu / bestFFmpeg : 0.0);
    return 0;
}
