#include "PlaybackCore/Subtitles/SubtitleText.h"

#include <cstdint>

namespace orvanto::SubtitleText {
namespace {

std::string removeOverrideBlocks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    for (char c : text) {
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(from, pos);
        if (found == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, found - pos));
        out.append(to);
        pos = found + from.size();
    }
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Removes every match of </?[a-zA-Z][^>]*>, scanning left to right like a regular
// expression search: at each '<' the tag runs to the first '>' after it, if any.
std::string removeTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '/') {
                ++j;
            }
            if (j < text.size() && isAsciiLetter(text[j])) {
                const std::size_t close = text.find('>', j + 1);
                if (close != std::string_view::npos) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string_view trimSpacesAndTabs(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

std::string trimLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t lf = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        out.append(trimSpacesAndTabs(line));
        if (lf == std::string_view::npos) {
            return out;
        }
        out += '\n';
        pos = lf + 1;
    }
}

// Unicode white space and line breaks: tab, LF, VT, FF, CR, space, NEL and the separators
// (categories Zs, Zl, Zp).
bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence starting at `i`; returns its length, or 0 when it is not a
// well-formed sequence (such bytes are never trimmed).
std::size_t decodeAt(std::string_view s, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t length = b0 < 0x80           ? 1
                         : (b0 >> 5) == 0x6  ? 2
                         : (b0 >> 4) == 0xE  ? 3
                         : (b0 >> 3) == 0x1E ? 4
                                             : 0;
    if (length == 0 || i + length > s.size()) {
        return 0;
    }
    c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        if ((b >> 6) != 0x2) {
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    return length;
}

std::string_view trimWhitespaceAndNewlines(std::string_view s) {
    // Leading.
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c = 0;
        const std::size_t length = decodeAt(s, begin, c);
        if (length == 0 || !isWhitespaceOrNewline(c)) {
            break;
        }
        begin += length;
    }
    // Trailing: step back to the start of the last sequence and test it.
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(s[start]) >> 6) == 0x2 &&
               end - start < 4) {
            --start;
        }
        char32_t c = 0;
        if (decodeAt(s, start, c) != end - start || !isWhitespaceOrNewline(c)) {
            break;
        }
        end = start;
    }
    return s.substr(begin, end - begin);
}

} // namespace

std::string plainTextFromASSText(std::string_view text) {
    std::string s = removeOverrideBlocks(text);
    s = replaceAll(s, "\\N", "\n");
    s = replaceAll(s, "\\n", "\n");
    s = replaceAll(s, "\\h", " ");
    s = removeTags(s);
    s = trimLines(s);
    return std::string(trimWhitespaceAndNewlines(s));
}

std::string plainTextFromASSEvent(std::string_view line) {
    // The text starts after the 8th comma; with fewer commas the whole line is the text.
    std::size_t pos = 0;
    for (int commas = 0; commas < 8; ++commas) {
        const std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) {
            return plainTextFromASSText(line);
        }
        pos = comma + 1;
    }
    return plainTextFromASSText(line.substr(pos));
}

} // namespace orvanto::SubtitleText
