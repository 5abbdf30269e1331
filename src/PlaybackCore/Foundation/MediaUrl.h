#pragma once
// Where media comes from: a local file path, or any other URL kept as text so that it
// can be refused (the player opens local files only).

#include <filesystem>
#include <string>

namespace orvanto {

class MediaUrl {
public:
    MediaUrl() = default;

    static MediaUrl fromPath(std::filesystem::path path);
    // Command-line and drop text: "file://" URLs become paths (percent-decoded), other
    // "scheme://" texts stay remote URLs, anything else is a path.
    static MediaUrl fromString(const std::string& text);

    bool isFile() const { return isFile_; }
    // The file-system path (only for file URLs).
    const std::filesystem::path& path() const { return path_; }
    // The whole URL as text: "file://" plus the percent-encoded path, or the remote text.
    std::string absoluteString() const;
    // The last path component: the file name for files, the last segment of a remote URL.
    std::string lastPathComponent() const;

    bool operator==(const MediaUrl&) const = default;

private:
    bool isFile_ = true;
    std::filesystem::path path_;
    std::string remote_;
};

} // namespace orvanto
