/*
 * Builds the plain-text report of a MediaInfo as a list of lines joined at the end. reportText
 * writes the general section and container tags, then one block per stream through addStream, then
 * the chapters. Headings and blank lines go in through ReportLines::line as they are, while
 * labelled values go through add, which flattens them to one line and drops empty ones. The order
 * of the calls is the order of the report.
 */
#include "PlaybackCore/Media/MediaInfo.h"

#include "PlaybackCore/Media/MediaFormatting.h"

#include <string_view>

namespace orvanto {

namespace {

// Length of the line break starting at `text[i]` (LF, CR, VT, FF, NEL, LS, PS), else 0.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    // The index must lie inside the text. The longer checks below need no bounds test, because
    // substr shortens its result at the end of the text.
    char c = text[i];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        return 1;
    }
    // The multi-byte breaks begin with UTF-8 lead bytes, so in valid text they cannot match in the
    // middle of another character.
    if (text.substr(i, 2) == "\xC2\x85") {
        return 2;
    }
    if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
        return 3;
    }
    return 0;
}

// A stored text on one report line: every run of line breaks inside it becomes one space,
// breaks at either end are dropped. A tag or title of several lines (a description, a
// damaged header) would otherwise start lines that read as headings of their own.
std::string oneLine(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t length = lineBreakAt(text, i)) {
            // The space is only noted here and written before the next ordinary byte. "\nA\r\nB\n"
            // gives "A B": the first break finds an empty result, CR and LF merge into one space,
            // and the last break has nothing after it.
            pendingSpace = !result.empty();
            i += length;
            continue;
        }
        if (pendingSpace) {
            result += ' ';
            pendingSpace = false;
        }
        result += text[i++];
    }
    return result;
}

// Collects report lines; labelled lines with an absent or empty value are left out.
class ReportLines {
public:
    // Stores the text unchanged, so the caller must flatten stored text first. An empty text makes
    // a blank line.
    void line(std::string text) { lines_.push_back(std::move(text)); }

    void add(std::string_view label, const std::string& value) {
        // Only the value is flattened; the label is used as given. A value made up of line breaks
        // alone becomes empty and gives no line.
        std::string text = oneLine(value);
        if (!text.empty()) {
            lines_.push_back("  " + std::string(label) + ": " + text);
        }
    }

    // With both overloads present, a bare character pointer would be ambiguous, which is why
    // callers wrap literals and views in std::string.
    void add(std::string_view label, const std::optional<std::string>& value) {
        if (value) {
            add(label, *value);
        }
    }

    std::string joined() const {
        std::string text;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0) {
                text += '\n';
            }
            text += lines_[i];
        }
        return text;
    }

private:
    std::vector<std::string> lines_;
};

void addVideo(ReportLines& report, const VideoDetails& video) {
    // This is the coded size, before pixel aspect and rotation, so a portrait clip stored sideways
    // still reads "1920 × 1080".
    report.add("Resolution",
               std::to_string(video.width) + " \u00D7 " + std::to_string(video.height));
    if (video.frameRate) {
        report.add("Frame rate", MediaFormatting::frameRate(*video.frameRate));
    }
    report.add("Pixel format", video.pixelFormat);
    if (video.bitDepth) {
        report.add("Bit depth", std::to_string(*video.bitDepth) + "-bit");
    }
    report.add("Dynamic range", std::string(rawValue(video.dynamicRange)));
    report.add("Color primaries", video.colorPrimaries);
    report.add("Transfer", video.colorTransfer);
    report.add("Matrix", video.colorMatrix);
    report.add("Range", video.colorRange);
    // An upright picture gets no rotation line.
    if (video.rotation != 0) {
        report.add("Rotation", std::to_string(video.rotation) + "\u00B0");
    }
}

void addAudio(ReportLines& report, const AudioDetails& audio) {
    report.add("Sample rate", MediaFormatting::sampleRate(audio.sampleRate));
    // The stored layout is preferred, for example "6 (5.1(side))"; without one the text in
    // brackets is derived from the channel count.
    report.add("Channels",
               std::to_string(audio.channels) + " (" +
                   audio.channelLayout.value_or(MediaFormatting::channelSummary(audio.channels)) +
                   ")");
    report.add("Sample format", audio.sampleFormat);
}

void addStream(ReportLines& report, const StreamInfo& stream) {
    report.line({});
    // The heading number is the container index, so "Audio #1" need not be the first audio stream.
    report.line(capitalizedName(stream.kind) + " #" + std::to_string(stream.index));
    report.add("Codec", stream.codecLongName + " (" + stream.codecName + ")");
    report.add("Profile", stream.profile);
    report.add("Language", stream.language);
    report.add("Title", stream.title);
    // Optional numbers are tested before formatting, since the formatter needs a value; absent
    // text can go straight to add.
    if (stream.bitRate) {
        report.add("Bit rate", MediaFormatting::bitRate(*stream.bitRate));
    }
    // Each block depends on the details being present, not on the stream's kind.
    if (stream.video) {
        addVideo(report, *stream.video);
    }
    if (stream.audio) {
        addAudio(report, *stream.audio);
    }
    if (stream.subtitle) {
        report.add("Type", std::string(stream.subtitle->isTextBased ? "Text" : "Image-based"));
    }
}

} // namespace

std::string MediaInfo::reportText() const {
    ReportLines report;
    report.line("General");
    report.add("File", fileName);
    report.add("Container", containerName);
    if (fileSize) {
        report.add("Size", MediaFormatting::fileSize(*fileSize));
    }
    if (duration) {
        report.add("Duration", MediaFormatting::timecode(*duration, false));
    }
    if (overallBitRate) {
        report.add("Overall bit rate", MediaFormatting::bitRate(*overallBitRate));
    }
    for (const auto& tag : metadata) {
        // The key is shown as stored; a tag with an empty value says nothing.
        report.add(oneLine(tag.key), tag.value);
    }
    for (const auto& stream : streams) {
        addStream(report, stream);
    }
    // Without chapters, neither the blank line nor the heading appears.
    if (!chapters.empty()) {
        report.line({});
        report.line("Chapters");
        for (const auto& chapter : chapters) {
            // Chapters use line instead of add, so one with an empty title still shows its start
            // time. The title must therefore be flattened here.
            report.line("  " + MediaFormatting::timecode(chapter.start, false) + " " +
                        oneLine(chapter.title));
        }
    }
    return report.joined();
}

} // namespace orvanto
