// Fuzz target: an external subtitle file is loaded the way the engine loads one (with the
// second, Windows-1252 pass for text that is not UTF-8). The first byte picks the file's
// extension (SubRip, Advanced SubStation or WebVTT), the rest is the file. Any crash, leak
// or undefined behaviour is a finding; refusing the file is a fine outcome.

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::temp_directory_path() /
                                     ("orvanto-subtitle-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(base);
        return base;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const char* const extensions[] = {".srt", ".ass", ".vtt"};
    const auto path = scratchFolder() / (std::string("input") + extensions[data[0] % 3]);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        const orvanto::SubtitleTimeline timeline =
            orvanto::SubtitleDecoder::loadFile(orvanto::MediaUrl::fromPath(path));
        (void)timeline.isEmpty();
    } catch (...) {
    }
    return 0;
}
