/*
 * Checks how media files are opened, read and positioned through FFmpeg, and how decoders are set
 * up for their streams. Most tests share one small generated video, with H.264 in stream 0 and AAC
 * in stream 1, and build damaged, locked or slow files in their own temporary directories. Failed
 * opens are compared as PlaybackError values, so the error's kind and the file name it carries are
 * part of the contract. The remaining tests cover the decoder's thread count and its errors
 * without opening a file.
 */
#include "PlaybackCore/Foundation/CodecContext.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace orvanto;
using orvanto::test::TempDir;

namespace {

// Opens the location only to collect its error, with a fresh interrupt flag unless the caller
// passes one. If the open succeeds, the test is marked as failed and an error that no test here
// expects is returned, since the function has to return something.
PlaybackError openError(const MediaUrl& url, std::shared_ptr<InterruptFlag> flag = nullptr) {
    try {
        Demuxer demuxer(url, flag ? flag : std::make_shared<InterruptFlag>());
    } catch (const PlaybackError& error) {
        return error;
    }
    ADD_FAILURE() << "opening " << url.absoluteString() << " succeeded";
    return PlaybackError::outOfMemory();
}

// The video is generated once for the whole suite, because encoding it for each test would be
// slow. Tests must therefore leave it unchanged and cut or lock a copy instead.
class DemuxerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        video_ = orvanto::test::makeSmallVideo(*dir_ / "small video.mkv");
    }
    static void TearDownTestSuite() { delete dir_; }
    static inline TempDir* dir_ = nullptr;
    static inline std::filesystem::path video_;
};

} // namespace

TEST_F(DemuxerTest, OpensAndProbesALocalFile) {
    ASSERT_TRUE(std::filesystem::exists(video_));
    Demuxer demuxer(MediaUrl::fromPath(video_), std::make_shared<InterruptFlag>());
    ASSERT_NE(demuxer.context(), nullptr);
    EXPECT_EQ(demuxer.context()->nb_streams, 2u);
    EXPECT_EQ(demuxer.url().lastPathComponent(), "small video.mkv");
    // FFmpeg polls this callback during blocking calls. Its opaque pointer must be the demuxer's
    // own flag, or setting the flag would not stop an open or a read.
    EXPECT_EQ(demuxer.context()->interrupt_callback.opaque, demuxer.interrupt()->raw());
}

TEST_F(DemuxerTest, BadLocationsGiveTheirErrors) {
    TempDir dir;
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the demuxer looks at it.
    std::ofstream(dir / "notes.txt") << "this is not a media file, just some words\n";
    std::filesystem::create_directory(dir / "folder.mkv");

    EXPECT_EQ(openError(MediaUrl::fromPath(dir / "missing.mp4")),
              PlaybackError::fileNotFound("missing.mp4"));
    // A web address is refused as a kind of location, with the full address in the error instead
    // of the last path component.
    EXPECT_EQ(openError(MediaUrl::fromString("https://example.invalid/movie.mp4")),
              PlaybackError::unsupportedLocation("https://example.invalid/movie.mp4"));
    auto notMedia = openError(MediaUrl::fromPath(dir / "notes.txt"));
    EXPECT_EQ(notMedia.kind(), PlaybackError::Kind::unreadable);
    EXPECT_EQ(notMedia.name(), "notes.txt");
    EXPECT_EQ(notMedia.ffmpegError()->operation, "Open");
    auto folder = openError(MediaUrl::fromPath(dir / "folder.mkv"));
    EXPECT_EQ(folder.kind(), PlaybackError::Kind::unreadable);
    EXPECT_EQ(folder.name(), "folder.mkv");
}

TEST_F(DemuxerTest, TruncatedFileIsUnreadableOrOpensWhatIsThere) {
    TempDir dir;
    auto full = std::filesystem::file_size(video_);
    std::filesystem::copy_file(video_, dir / "cut.mkv");
    // Forty bytes are too few to describe any stream, so the open itself has to fail.
    std::filesystem::resize_file(dir / "cut.mkv", 40);
    auto error = openError(MediaUrl::fromPath(dir / "cut.mkv"));
    EXPECT_EQ(error.kind(), PlaybackError::Kind::unreadable);
    // Confirms that the resize really shortened the file instead of extending a smaller one.
    EXPECT_GT(full, 40u);
}

TEST_F(DemuxerTest, UnreadableFileForAnUnprivilegedUserIsPermissionDenied) {
    TempDir dir;
    // The directory is opened to everyone so that the unprivileged child can reach the file; the
    // refusal then comes from the file's own mode.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    auto locked = dir / "locked.mkv";
    std::filesystem::copy_file(video_, locked);
    chmod(locked.c_str(), 0);
    // Root ignores permission bits, and privileges given up cannot be regained, so the open runs
    // in a child process and reports through its exit status: 0 for the expected error, 1 for
    // another error, 2 if the file opened, 3 if dropping privileges failed.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user ID has changed, the process may no longer change its
        // group.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            // _exit leaves without running the exit handlers and buffer flushes inherited from the
            // parent test program.
            _exit(3);
        }
        try {
            Demuxer demuxer(MediaUrl::fromPath(locked), std::make_shared<InterruptFlag>());
        } catch (const PlaybackError& error) {
            _exit(error == PlaybackError::permissionDenied("locked.mkv") ? 0 : 1);
        }
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DemuxerTest, InterruptDuringSlowOpenIsCancelled) {
    TempDir dir;
    auto fifo = dir / "slow.ts";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // When the demuxer gives up and closes its end, the next write would raise SIGPIPE and kill
    // the test program. Ignored, it makes write() fail instead, and the writer loop ends.
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> stop{false};
    // The writer feeds one byte every 100 ms, so every read returns and FFmpeg polls the flag.
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until a reader opens it, so the writer starts feeding
        // only once the demuxer is there.
        int fd = open(fifo.c_str(), O_WRONLY);
        while (fd >= 0 && !stop) {
            const char byte = 0x47;
            if (write(fd, &byte, 1) < 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (fd >= 0) {
            close(fd);
        }
    });
    auto flag = std::make_shared<InterruptFlag>();
    std::thread canceller([&] {
        // The delay lets the open get well under way, about four bytes in, so that the flag
        // interrupts running work and is not already set at the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        flag->set();
    });
    auto error = openError(MediaUrl::fromPath(fifo), flag);
    // Set before the joins, because the writer loops until it sees this or a write fails.
    stop = true;
    canceller.join();
    writer.join();
    EXPECT_EQ(error, PlaybackError::cancelled());
}

TEST_F(DemuxerTest, ActiveStreamsAndSeeking) {
    Demuxer demuxer(MediaUrl::fromPath(video_), std::make_shared<InterruptFlag>());
    auto* context = demuxer.context();
    // An empty set means that no stream is wanted, not that all of them are.
    demuxer.setActiveStreams({});
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        EXPECT_EQ(context->streams[i]->discard, AVDISCARD_ALL);
    }
    demuxer.setActiveStreams({1});
    EXPECT_EQ(context->streams[0]->discard, AVDISCARD_ALL);
    EXPECT_EQ(context->streams[1]->discard, AVDISCARD_DEFAULT);
    EXPECT_NO_THROW(demuxer.seek(0.5));

    // The target is in microseconds and counts from the container's start: 0 s with a start of
    // 1400000 gives 1400000. A missing start counts as zero, so 2.5 s gives 2500000.
    EXPECT_EQ(Demuxer::seekTimestamp(0, 1400000), 1400000);
    EXPECT_EQ(Demuxer::seekTimestamp(2.5, avNoPTS), 2500000);
    EXPECT_EQ(Demuxer::seekTimestamp(0.0000005, 0), 1); // halves round away from zero
}

// A damaged file that lost its container start time: the first packet's time becomes the
// start, and the packets read to find it are delivered first. A file with a start time is
// left alone.
TEST_F(DemuxerTest, FirstPacketTimeIsTheStartWhenTheContainerStatesNone) {
    const auto whole = *dir_ / "hour offset.mkv";
    const auto cut = orvanto::test::makeCutFileWithoutStartTime(whole);

    Demuxer plain(MediaUrl::fromPath(whole), std::make_shared<InterruptFlag>());
    plain.adoptStartTime();
    EXPECT_NEAR(plain.startTime(), 3600.0, 0.05); // the container's own

    Demuxer damaged(MediaUrl::fromPath(cut), std::make_shared<InterruptFlag>());
    ASSERT_EQ(damaged.context()->start_time, avNoPTS) << "the cut file should state no start";
    // Until a start is adopted, a file that states none counts from zero.
    EXPECT_EQ(damaged.startTime(), 0.0);
    damaged.adoptStartTime();
    EXPECT_NEAR(damaged.startTime(), 3600.0, 0.05);

    // Delivered in the order a fresh reader sees them.
    Demuxer fresh(MediaUrl::fromPath(cut), std::make_shared<InterruptFlag>());
    // The damaged demuxer has already read packets to find its start. It is compared with an
    // untouched reader, called directly through av_read_frame, to show that none of them is lost,
    // repeated or reordered.
    AVPacketPtr mine = makePacket();
    AVPacketPtr theirs = makePacket();
    int packets = 0;
    for (;;) {
        const int status = damaged.readPacket(mine.get());
        // Both readers must reach the end on the same turn; a packet too many or too few on either
        // side fails here.
        ASSERT_EQ(status < 0, av_read_frame(fresh.context(), theirs.get()) < 0);
        if (status < 0) {
            break;
        }
        EXPECT_EQ(mine->stream_index, theirs->stream_index);
        EXPECT_EQ(mine->pts, theirs->pts);
        EXPECT_EQ(mine->size, theirs->size);
        av_packet_unref(mine.get());
        av_packet_unref(theirs.get());
        ++packets;
    }
    // Without this, two readers that both ended at once would pass without comparing anything.
    EXPECT_GT(packets, 0);

    // Kept packets of streams discarded since are skipped.
    Demuxer again(MediaUrl::fromPath(cut), std::make_shared<InterruptFlag>());
    // The order matters: the packets are kept while all streams are still active, and only then
    // are the streams discarded. The read must pass over the kept ones and reach the end.
    again.adoptStartTime();
    again.setActiveStreams({});
    EXPECT_LT(again.readPacket(mine.get()), 0);
}

TEST_F(DemuxerTest, DecoderOpensInSoftwareWhenHardwareIsUnavailable) {
    Demuxer demuxer(MediaUrl::fromPath(video_), std::make_shared<InterruptFlag>());
    auto* stream = demuxer.context()->streams[0];
    // Hardware is only a preference: when it cannot be used, construction still succeeds with a
    // software decoder.
    CodecContext codec(stream, 0, /*preferHardware=*/true);
    EXPECT_FALSE(codec.isHardwareAccelerated());
    EXPECT_GE(codec.context()->thread_count, 1);
    EXPECT_LE(codec.context()->thread_count, 8);
    EXPECT_EQ(codec.codecName(), "h264");
    EXPECT_EQ(codec.streamIndex(), 0);

    CodecContext audio(demuxer.context()->streams[1], 1, false);
    EXPECT_EQ(audio.codecName(), "aac");
}

// Zero cores still gives one thread, and 16 cores give 8.
TEST(CodecContext, ThreadCountIsCoresClampedToOneToEight) {
    EXPECT_EQ(CodecContext::softwareThreadCount(16), 8);
    EXPECT_EQ(CodecContext::softwareThreadCount(8), 8);
    EXPECT_EQ(CodecContext::softwareThreadCount(4), 4);
    EXPECT_EQ(CodecContext::softwareThreadCount(1), 1);
    EXPECT_EQ(CodecContext::softwareThreadCount(0), 1);
}

TEST(CodecContext, MissingDecoderAndParametersAreReported) {
    // A hand-made stream without a codec reaches the error path without needing a file.
    AVFormatContext* context = avformat_alloc_context();
    AVStream* stream = avformat_new_stream(context, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_DATA;
    stream->codecpar->codec_id = AV_CODEC_ID_NONE;
    try {
        CodecContext codec(stream, 3, false);
        ADD_FAILURE() << "opened a decoder for no codec";
    } catch (const PlaybackError& error) {
        EXPECT_EQ(error.kind(), PlaybackError::Kind::decoderUnavailable);
    }
    try {
        // With no stream to describe, the error names the index that was passed, hence "stream 3".
        CodecContext codec(nullptr, 3, false);
        ADD_FAILURE() << "opened a decoder without a stream";
    } catch (const PlaybackError& error) {
        EXPECT_EQ(error, PlaybackError::noPlayableStreams("stream 3"));
    }
    // The context owns the stream, so this frees both. It comes last because the first attempt
    // above uses the stream.
    avformat_free_context(context);
}

TEST(CodecContext, ActiveCoresFollowTheProcessAffinity) {
    // The affinity is saved and put back before the result is checked, so that later tests and the
    // threads they start are not confined to one core.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int cores = CodecContext::activeProcessorCount();
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(cores, 1);
}
