#pragma once
// Helpers shared by tests: temporary folders, the generated fixture folder, and small
// media files made on demand with the ffmpeg tool.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orvanto::test {

// A fresh folder below the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvanto-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of generated fixtures (ORVANTO_FIXTURES), or empty when unset.
inline std::filesystem::path fixturesDir() {
    const char* dir = std::getenv("ORVANTO_FIXTURES");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::filesystem::path fixture(const std::string& name) {
    return fixturesDir() / name;
}

// Runs a shell command quietly; true on exit status 0.
inline bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Makes a small file with the ffmpeg tool: `inputsAndOptions` goes between
// "ffmpeg -y" and the output path. Returns the path.
inline std::filesystem::path makeMedia(const std::filesystem::path& out,
                                       const std::string& inputsAndOptions) {
    run("ffmpeg -hide_banner -nostdin -y " + inputsAndOptions + " '" + out.string() + "'");
    return out;
}

// A one-second 64x48 H.264 + AAC Matroska file.
inline std::filesystem::path makeSmallVideo(const std::filesystem::path& out) {
    return makeMedia(out, "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 "
                          "-f lavfi -i sine=duration=1 -c:v libx264 -c:a aac -shortest");
}

// A two-second H.264 + AAC Matroska file whose timestamps start at one hour, cut after its
// first 6000 bytes: the container then states no start time while the packets that are
// left are stamped 3600 s. Returns the cut copy; the whole file is `out`.
inline std::filesystem::path makeCutFileWithoutStartTime(const std::filesystem::path& out) {
    makeMedia(out, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
                   "-f lavfi -i sine=frequency=440:duration=2:sample_rate=48000 "
                   "-c:v libx264 -c:a aac -output_ts_offset 3600");
    std::filesystem::path cut = out;
    cut.replace_filename("cut-" + out.filename().string());
    std::error_code ignored;
    std::filesystem::copy_file(out, cut, std::filesystem::copy_options::overwrite_existing,
                               ignored);
    std::filesystem::resize_file(cut, 6000, ignored);
    return cut;
}

} // namespace orvanto::test
