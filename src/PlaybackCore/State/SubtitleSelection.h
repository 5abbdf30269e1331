#pragma once
// Which subtitles are shown: none, an embedded stream, or a loaded external file.

#include <cstddef>
#include <functional>
#include <string>

namespace orvanto {

// Tagged variant: off, embedded(streamIndex), external(name). Equal when the case and its
// payload are equal; hashable (std::hash below).
class SubtitleSelection {
public:
    enum class Kind { off, embedded, external };

    // A new selection is off.
    SubtitleSelection() = default;

    static SubtitleSelection off() { return SubtitleSelection(); }
    // `streamIndex`: the container index of a subtitle stream.
    static SubtitleSelection embedded(int streamIndex) {
        SubtitleSelection s;
        s.kind_ = Kind::embedded;
        s.streamIndex_ = streamIndex;
        return s;
    }
    // `name`: the display name of the external file, normally its file name.
    static SubtitleSelection external(std::string name) {
        SubtitleSelection s;
        s.kind_ = Kind::external;
        s.name_ = std::move(name);
        return s;
    }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // The stream index of `embedded`; 0 for the other cases.
    int streamIndex() const { return streamIndex_; }
    // The file name of `external`; empty for the other cases.
    const std::string& name() const { return name_; }

    bool operator==(const SubtitleSelection&) const = default;

private:
    Kind kind_ = Kind::off;
    int streamIndex_ = 0;
    std::string name_;
};

// "off", "embedded(<index>)", "external(<name>)".
std::string toString(const SubtitleSelection& selection);

} // namespace orvanto

template <>
struct std::hash<orvanto::SubtitleSelection> {
    std::size_t operator()(const orvanto::SubtitleSelection& s) const noexcept {
        std::size_t seed = std::hash<int>()(static_cast<int>(s.kind()));
        auto mix = [&seed](std::size_t h) {
            seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<int>()(s.streamIndex()));
        mix(std::hash<std::string>()(s.name()));
        return seed;
    }
};
