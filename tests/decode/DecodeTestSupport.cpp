/*
 * Shells out to the ffmpeg tool for test inputs and reference bytes, and drives the project's own
 * decoders over the same files. One lazily made folder per process holds the files that makeMedia
 * caches by name and the short-lived outputs of ffmpegOutput. A DecoderFixture opens a file, picks
 * one stream and keeps demuxer and decoder together, while run() alternates between taking output
 * and feeding packets and records errors instead of stopping at them. Decoded pictures are then
 * flattened by packedPlanes, so that largestSampleDifference can measure them against the tool's
 * raw output.
 */
#include "DecodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace orvanto::test {

namespace {

// Owns the process's media folder and removes it at exit.
class MediaFolder {
public:
    MediaFolder() {
        // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be
        // a writable string. On failure path_ stays empty, which tells the destructor to remove
        // nothing.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvanto-decode-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) {
            path_ = made;
        }
    }
    ~MediaFolder() {
        // The error_code overload reports a failed removal through its argument, because an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

MediaFolder& folder() {
    // Constructed on first use, so the folder is made only if a test asks for it; the static's
    // destructor removes it at normal process exit.
    static MediaFolder instance;
    return instance;
}

// Single quotes keep a path with spaces as one shell argument.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

bool runFFmpeg(const std::string& arguments) {
    // The line is run by the shell, so callers quote paths themselves. With -nostdin ffmpeg
    // doesn't read the test runner's input, and -y overwrites an existing file instead of asking.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

// A file that can't be opened reads as empty, the same as a file with no bytes.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::filesystem::path mediaFolder() {
    return folder().path();
}

std::filesystem::path makeMedia(const std::string& name, const std::string& arguments) {
    // The key is the name alone: a second call with the same name but other arguments gets the
    // first file back, so different media need different names.
    static std::map<std::string, std::filesystem::path> made;
    if (auto found = made.find(name); found != made.end()) {
        return found->second;
    }
    const std::filesystem::path path = mediaFolder() / name;
    if (!runFFmpeg(arguments + " " + quoted(path))) {
        ADD_FAILURE() << "ffmpeg could not make " << name << " from: " << arguments;
        return {};
    }
    // Entered only after success, so a failed name is tried again on the next call.
    made.emplace(name, path);
    return path;
}

std::vector<std::uint8_t> ffmpegOutput(const std::filesystem::path& input,
                                       const std::string& arguments, const std::string& format) {
    static int counter = 0;
    // The counter gives each call its own file. The name has no extension to infer a container
    // from, hence the explicit -f in the command.
    const std::filesystem::path output = mediaFolder() / ("reference-" + std::to_string(++counter));
    if (!runFFmpeg("-i " + quoted(input) + " " + arguments + " -f " + format + " " +
                   quoted(output))) {
        return {};
    }
    std::vector<std::uint8_t> bytes = readFile(output);
    std::filesystem::remove(output);
    return bytes;
}

// Throws when the file has no stream of the wanted kind, so a constructed fixture has a valid
// stream index and a decoder.
template <typename Decoder>
DecoderFixture<Decoder>::DecoderFixture(const std::filesystem::path& path) {
    demuxer_ =
        std::make_unique<Demuxer>(MediaUrl::fromPath(path), std::make_shared<InterruptFlag>());
    constexpr AVMediaType kind =
        std::is_same_v<Decoder, VideoDecoder> ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    streamIndex_ = av_find_best_stream(demuxer_->context(), kind, -1, -1, nullptr, 0);
    if (streamIndex_ < 0) {
        throw std::runtime_error("no stream of the wanted kind in " + path.string());
    }
    demuxer_->setActiveStreams({streamIndex_});
    AVStream* stream = demuxer_->context()->streams[streamIndex_];
    // The two decoder constructors take different arguments, so the branch must be resolved at
    // compile time: the untaken call would not compile for the other type.
    if constexpr (std::is_same_v<Decoder, VideoDecoder>) {
        decoder_ =
            std::make_unique<VideoDecoder>(stream, streamIndex_, demuxer_->startTime(), false);
    } else {
        decoder_ = std::make_unique<AudioDecoder>(stream, streamIndex_, demuxer_->startTime());
    }
}

// Each turn first asks the decoder for output and feeds it only when it wants input, so pending
// output is drained before the next packet goes in. Demuxer and decoder keep their state between
// calls, so a run cut short by the limit can be continued; the packet index restarts at 0, and
// corruptPackets then counts from the new start.
template <typename Decoder>
auto DecoderFixture<Decoder>::run(const PacketTampering& tampering, std::size_t limit)
    -> DecodeRun<Output> {
    DecodeRun<Output> result;
    AVPacketPtr packet = makePacket();
    int packetIndex = 0;
    bool demuxFinished = false;
    // Far more iterations than any test file needs: a decoder that never ends fails the test.
    for (int guard = 0; guard < 200000; ++guard) {
        try {
            auto step = decoder_->receive();
            if (step.isOutput()) {
                if (result.outputs.empty()) {
                    result.packetsBeforeFirstOutput = packetIndex;
                }
                result.outputs.push_back(std::move(step).value());
                // Tested after the output is stored, so a limit of 0 still returns one output.
                if (result.outputs.size() >= limit) {
                    return result;
                }
                continue;
            }
            if (step.isEndOfStream()) {
                result.reachedEnd = true;
                return result;
            }
        } catch (const FFmpegError& error) {
            // Asks the decoder again without feeding it. A decoder that throws every time is
            // stopped by the guard.
            result.receiveErrors.push_back(error);
            continue;
        }
        // Reached only when the decoder wants input. With no packets left it gets the end of
        // stream once; wanting more after that fails the test.
        if (demuxFinished) {
            if (decoder_->sentEndOfStream()) {
                ADD_FAILURE() << "decoder wants input after the end of stream";
                return result;
            }
            decoder_->sendEndOfStream();
            continue;
        }
        // A read error ends the input just as the end of the file does.
        if (av_read_frame(demuxer_->context(), packet.get()) < 0) {
            demuxFinished = true;
            continue;
        }
        if (packet->stream_index != streamIndex_) {
            av_packet_unref(packet.get());
            continue;
        }
        if (tampering.stripTimestamps) {
            packet->pts = avNoPTS;
            packet->dts = avNoPTS;
        }
        for (int index : tampering.corruptPackets) {
            // The payload may be shared with other references, so it is made writable first; if
            // that fails, the packet goes out undamaged.
            if (index == packetIndex && av_packet_make_writable(packet.get()) >= 0) {
                // Seeding with the index gives each damaged packet its own bytes, the same on
                // every run. The top byte of the state is used because the low bits of such a
                // generator repeat after short periods.
                std::uint32_t state = 0x2545F491u + static_cast<std::uint32_t>(index);
                for (int i = 0; i < packet->size; ++i) {
                    state = state * 1664525u + 1013904223u;
                    packet->data[i] = static_cast<std::uint8_t>(state >> 24);
                }
            }
        }
        // Counted before sending, so a packet the decoder rejects still takes an index and is
        // included in packetsBeforeFirstOutput.
        ++packetIndex;
        try {
            decoder_->send(packet.get());
        } catch (const FFmpegError& error) {
            result.sendErrors.push_back(error);
        }
        // Also reached after a failed send, so the packet is empty before the next read fills it.
        av_packet_unref(packet.get());
    }
    ADD_FAILURE() << "decoding did not finish";
    return result;
}

// The member definitions live in this source file, so tests that include only the header link
// against these two instantiations.
template class DecoderFixture<VideoDecoder>;
template class DecoderFixture<AudioDecoder>;

std::vector<std::uint8_t> packedPlanes(const PixelBuffer& buffer) {
    std::vector<std::uint8_t> bytes;
    const int sampleBytes = PixelBuffer::bytesPerSample(buffer.format());
    const bool interleaved =
        buffer.format() == PixelFormat::nv12 || buffer.format() == PixelFormat::p010;
    for (int plane = 0; plane < buffer.planeCount(); ++plane) {
        // An interleaved chroma plane's width counts U/V pairs, so it holds two samples per unit.
        // For NV12 33 pixels wide, plane 1 has 17 pairs and gives 34 bytes a row; P010 gives 68.
        const int samplesPerRow = buffer.planeWidth(plane) * (plane > 0 && interleaved ? 2 : 1);
        const std::size_t rowBytes = static_cast<std::size_t>(samplesPerRow * sampleBytes);
        for (int row = 0; row < buffer.planeHeight(plane); ++row) {
            // Steps by the buffer's stride but copies only rowBytes, which leaves the row padding
            // out.
            const std::uint8_t* start = buffer.planeData(plane) + row * buffer.bytesPerRow(plane);
            bytes.insert(bytes.end(), start, start + rowBytes);
        }
    }
    return bytes;
}

std::size_t largestSampleDifference(PixelFormat format, const std::vector<std::uint8_t>& a,
                                    const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) {
        return SIZE_MAX;
    }
    std::size_t largest = 0;
    if (format == PixelFormat::p010 || format == PixelFormat::yuv420p10) {
        // P010 keeps its ten bits at the top of each 16-bit word: 0xFFC0 shifted right by 6 is
        // 1023. YUV420P10 keeps them at the bottom, so without the shift one step in P010 would
        // count as 64.
        const int shift = format == PixelFormat::p010 ? 6 : 0;
        for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
            const int va = (a[i] | (a[i + 1] << 8)) >> shift;
            const int vb = (b[i] | (b[i + 1] << 8)) >> shift;
            largest = std::max<std::size_t>(largest, static_cast<std::size_t>(std::abs(va - vb)));
        }
        return largest;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max<std::size_t>(largest, static_cast<std::size_t>(std::abs(a[i] - b[i])));
    }
    return largest;
}

} // namespace orvanto::test
