/*
 * Classifies text as a local path or a remote URL and converts between paths and their
 * percent-encoded form. Parsing looks for a scheme first: file URLs lose their host and are
 * decoded into a path, other schemes are kept verbatim, and the rest is taken as a path unchanged.
 * The text-producing methods then branch on that choice, so only one of path_ and remote_ carries
 * the value.
 */
#include "PlaybackCore/Foundation/MediaUrl.h"

#include <cctype>

namespace orvanto {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%2520" becomes "%20", not a space. A "%" without two hex digits
// after it is copied as it stands: "50%" and "%zz" survive.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". "/" is kept as the separator, and "%"
// becomes "%25", which lets percentDecode() restore the path.
std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// "scheme://" with a scheme of letters, digits, '+', '-', '.' starting with a letter.
bool hasScheme(const std::string& text, std::string* scheme) {
    // *scheme is written only on success.
    auto pos = text.find("://");
    if (pos == std::string::npos || pos == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (std::size_t i = 0; i < pos; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    *scheme = text.substr(0, pos);
    for (auto& c : *scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

} // namespace

MediaUrl MediaUrl::fromPath(std::filesystem::path path) {
    MediaUrl url;
    url.isFile_ = true;
    url.path_ = std::move(path);
    return url;
}

MediaUrl MediaUrl::fromString(const std::string& text) {
    std::string scheme;
    if (!hasScheme(text, &scheme)) {
        // No decoding here: a file really named "a%20b.mkv" must keep its name.
        return fromPath(text);
    }
    if (scheme == "file") {
        std::string rest = text.substr(7); // after "file://"
        // "file://localhost/x" and "file:///x" both name /x.
        if (!rest.empty() && rest[0] != '/') {
            // Drops whatever host is given: "localhost/x" becomes "/x", and a host with no path
            // becomes "/". This precedes decoding, so an encoded "%2F" is not mistaken for the end
            // of the host.
            auto slash = rest.find('/');
            rest = slash == std::string::npos ? "/" : rest.substr(slash);
        }
        return fromPath(percentDecode(rest));
    }
    MediaUrl url;
    url.isFile_ = false;
    url.remote_ = text;
    return url;
}

std::string MediaUrl::absoluteString() const {
    if (!isFile_) {
        return remote_;
    }
    // A relative path is resolved against the current directory at the time of the call.
    // Normalising is purely textual: ".." is folded without following symbolic links.
    auto absolute = path_.is_absolute() ? path_ : std::filesystem::absolute(path_);
    return "file://" + percentEncodePath(absolute.lexically_normal().string());
}

std::string MediaUrl::lastPathComponent() const {
    if (isFile_) {
        auto name = path_.filename().string();
        // A trailing slash leaves the filename empty, so "/media/film/" falls back to its parent
        // path and gives "film". The root "/" still gives an empty name.
        if (name.empty()) {
            name = path_.parent_path().filename().string();
        }
        return name;
    }
    std::string text = remote_;
    // Cut the query and fragment before decoding, so an encoded "%3F" stays part of the name:
    // "/a/b%3F.mkv?x=1" gives "b?.mkv".
    auto cut = text.find_first_of("?#");
    if (cut != std::string::npos)
        text.resize(cut);
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    auto slash = text.rfind('/');
    return percentDecode(slash == std::string::npos ? text : text.substr(slash + 1));
}

} // namespace orvanto
