#pragma once
// Shared helpers of the decoder tests: small media files made with the ffmpeg tool into a
// private temporary folder, reference output from the ffmpeg tool, and a driver that reads
// a file's packets and runs them through a decoder the way the engine does.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanto::test {

// The folder of files made for this test process (removed when the process ends).
std::filesystem::path mediaFolder();

// Makes `name` in the media folder with `ffmpeg <arguments> <file>` once per process and
// returns its path. Fails the current test (and returns an empty path) when ffmpeg fails.
std::filesystem::path makeMedia(const std::string& name, const std::string& arguments);

// Runs `ffmpeg -i <input> <arguments> -f <format> <temporary file>` and returns the bytes
// written; empty when ffmpeg fails.
std::vector<std::uint8_t> ffmpegOutput(const std::filesystem::path& input,
                                       const std::string& arguments, const std::string& format);

// Optional damage the driver applies to packets before sending them.
struct PacketTampering {
    // Drop pts and dts of every packet (a file without timestamps).
    bool stripTimestamps = false;
    // Overwrite the payload of the packets with these indices (counted among the decoded
    // stream's packets, from 0) with deterministic garbage.
    std::vector<int> corruptPackets;
};

template <typename Output>
struct DecodeRun {
    std::vector<Output> outputs;
    std::vector<FFmpegError> receiveErrors;
    std::vector<FFmpegError> sendErrors;
    bool reachedEnd = false;
    // Packets sent before the first output of this run (-1: no output).
    int packetsBeforeFirstOutput = -1;
};

// An opened file and the decoder of its best stream of one kind.
template <typename Decoder>
class DecoderFixture {
public:
    explicit DecoderFixture(const std::filesystem::path& path);

    Demuxer& demuxer() { return *demuxer_; }
    Decoder& decoder() { return *decoder_; }
    int streamIndex() const { return streamIndex_; }

    using Output =
        std::conditional_t<std::is_same_v<Decoder, VideoDecoder>, DecodedVideoFrame, DecodedAudio>;
    // Reads and decodes until the decoder reports its end (or `limit` outputs).
    DecodeRun<Output> run(const PacketTampering& tampering = {}, std::size_t limit = SIZE_MAX);

private:
    std::unique_ptr<Demuxer> demuxer_;
    int streamIndex_ = -1;
    std::unique_ptr<Decoder> decoder_;
};

using VideoFixture = DecoderFixture<VideoDecoder>;
using AudioFixture = DecoderFixture<AudioDecoder>;

// The picture of a buffer as tightly packed planes (the layout the ffmpeg tool writes for
// -f rawvideo): the rows of plane 0, then of plane 1 (and 2).
std::vector<std::uint8_t> packedPlanes(const PixelBuffer& buffer);

// The largest difference between corresponding samples of two packed pictures of the same
// layout (8-bit samples for NV12/YUV420P/BGRA, 16-bit little-endian for P010 and YUV420P10,
// compared in 10-bit units); SIZE_MAX when their sizes differ.
std::size_t largestSampleDifference(PixelFormat format, const std::vector<std::uint8_t>& a,
                                    const std::vector<std::uint8_t>& b);

} // namespace orvanto::test
