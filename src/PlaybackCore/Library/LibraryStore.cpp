/*
 * Keeps the library document in memory and writes it back to one JSON file. Public calls that
 * touch the document become tasks on a serial queue, so they see it one at a time and in the order
 * sent, and the outcome comes back through a completion. A change edits the document in memory and
 * then saves the whole of it. Load before making changes, since a save replaces whatever is on
 * disk with the copy in memory. When loading meets a file it must not replace, the store turns
 * read-only and later saves do nothing.
 */
#include "PlaybackCore/Library/LibraryStore.h"

#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Library/ResumeKey.h"
#include "PlaybackCore/State/ResumePolicy.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace orvanto {

namespace fs = std::filesystem;

namespace {

// Runs in the constructor's initializer list, so an unusable location throws before a store
// exists.
std::filesystem::path checkedFilePath(const MediaUrl& url) {
    if (!url.isFile() || url.path().empty()) {
        throw std::invalid_argument("the library location must be a file: " + url.absoluteString());
    }
    return url.path();
}

void requireUTF8(const std::string& text, const char* what) {
    if (!isValidUTF8(text)) {
        throw std::invalid_argument(std::string(what) + " is not valid UTF-8");
    }
}

// not_a_directory means a folder on the way is really a file, so there is no library at this path
// to protect.
bool isMissingFile(const fs::filesystem_error& error) {
    return error.code() == std::errc::no_such_file_or_directory ||
           error.code() == std::errc::not_a_directory;
}

// The home folder: $HOME, else the password database; empty when neither has one.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, hence the fixed fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a zero result with `found` still null, so both are tested. The
    // strings in the entry point into the buffer; returning a path copies the text before the
    // buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

} // namespace

LibraryStore::LibraryStore(MediaUrl fileURL, LibraryStoreOptions options)
    : fileURL_(std::move(fileURL)), filePath_(checkedFilePath(fileURL_)),
      options_(std::move(options)) {}

LibraryStore::~LibraryStore() {
    // Let every request already sent finish (and write) before the queue stops.
    queue_.sync([] {});
}

template <class T, class Work>
Completion<T> LibraryStore::request(Work work) {
    // The completion is taken before the task is queued, and the task holds its own copy of the
    // promise. Queue tasks are std::function objects, so both the promise and the work, with all
    // it captures, must be copyable.
    Promise<T> promise;
    Completion<T> completion = promise.completion();
    queue_.async([promise, work = std::move(work)]() mutable { promise.fulfil(work); });
    return completion;
}

Completion<LibraryDocument> LibraryStore::load() {
    return request<LibraryDocument>([this] { return loadNow(); });
}

Completion<std::vector<RecentItem>> LibraryStore::recents() {
    // The lambda returns the vector by value, so the caller gets a snapshot that later changes do
    // not touch.
    return request<std::vector<RecentItem>>([this] { return document_.recents; });
}

Completion<void> LibraryStore::recordOpened(std::string path, std::string displayName,
                                            std::optional<std::vector<std::uint8_t>> bookmark,
                                            LibraryDate at) {
    return request<void>([this, path = std::move(path), displayName = std::move(displayName),
                          bookmark = std::move(bookmark), at] {
        // Checked before the document changes. Encoding would refuse bad text too, but by then the
        // item would be in memory and would make later saves fail as well.
        requireUTF8(path, "recent path");
        requireUTF8(displayName, "recent display name");
        auto& recents = document_.recents;
        // Dropping the equivalent entry before inserting at the front moves a reopened file to the
        // top, with its new name and date, instead of listing it twice.
        std::erase_if(recents,
                      [&](const RecentItem& item) { return canonicallyEqual(item.path, path); });
        recents.insert(recents.begin(), RecentItem{path, displayName, bookmark, at});
        // The oldest entries are at the end. A loaded document may exceed the limit by more than
        // one and is cut here too.
        if (recents.size() > maxRecents) {
            recents.resize(maxRecents);
        }
        // If saving throws, the change stays in memory and goes out with the next save that
        // succeeds.
        save();
    });
}

Completion<void> LibraryStore::removeRecent(std::string path) {
    return request<void>([this, path = std::move(path)] {
        std::erase_if(document_.recents,
                      [&](const RecentItem& item) { return canonicallyEqual(item.path, path); });
        save();
    });
}

Completion<void> LibraryStore::clearRecents() {
    return request<void>([this] {
        document_.recents.clear();
        save();
    });
}

Completion<std::optional<ResumePoint>> LibraryStore::resumePoint(std::string key) {
    return request<std::optional<ResumePoint>>(
        [this, key = std::move(key)]() -> std::optional<ResumePoint> {
            auto found = document_.resumePoints.find(key);
            if (found == document_.resumePoints.end()) {
                return std::nullopt;
            }
            return found->second;
        });
}

Completion<void> LibraryStore::updateResume(std::string key, double position,
                                            std::optional<double> duration, LibraryDate at) {
    return request<void>([this, key = std::move(key), position, duration, at] {
        auto& points = document_.resumePoints;
        // A position not worth keeping also removes the point stored earlier. The file is written
        // only if there was one, so repeated calls of this kind cost no disk writes.
        if (!ResumePolicy::shouldRemember(position, duration)) {
            if (points.erase(key) > 0) {
                save();
            }
            return;
        }
        requireUTF8(key, "resume key");
        // JSON has no infinities or NaN; an unusable duration is an unknown one.
        const std::optional<double> storedDuration =
            duration && std::isfinite(*duration) ? duration : std::nullopt;
        // Erase first so the key's new spelling replaces an equivalent old one.
        points.erase(key);
        points.emplace(key, ResumePoint{position, storedDuration, at});
        if (points.size() > maxResumePoints) {
            // Erasing from a map leaves iterators to its other elements valid, so they can be
            // collected first and erased one by one.
            std::vector<ResumePointMap::iterator> byAge;
            byAge.reserve(points.size());
            for (auto it = points.begin(); it != points.end(); ++it) {
                byAge.push_back(it);
            }
            // With 3 points too many, surplus is 3 and nth_element puts the three oldest, in no
            // particular order, into byAge[0] to byAge[2]. The point just added has no special
            // protection: with an old enough date it is dropped itself.
            const std::size_t surplus = points.size() - maxResumePoints;
            std::nth_element(
                byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(surplus), byAge.end(),
                [](const auto& a, const auto& b) { return a->second.updated < b->second.updated; });
            for (std::size_t i = 0; i < surplus; ++i) {
                points.erase(byAge[i]);
            }
        }
        save();
    });
}

Completion<bool> LibraryStore::isReadOnly() {
    return request<bool>([this] { return readOnly_; });
}

LibraryDocument LibraryStore::loadNow() {
    std::string text;
    try {
        text = readWholeFile(filePath_);
    } catch (const fs::filesystem_error& error) {
        if (isMissingFile(error)) {
            // A missing file is no error: the document in memory stands, and the first save
            // creates the file.
            return document_;
        }
        // A file we cannot read might hold the user's whole library: never replace it.
        readOnly_ = true;
        throw;
    }
    // Must come before decoding: a newer document might fail to decode and would then be set aside
    // as corrupt.
    if (auto version = probeSchemaVersion(text);
        version && *version > LibraryDocument::currentSchema) {
        readOnly_ = true;
        throw LibraryStoreError::newerSchema(*version);
    }
    try {
        LibraryDocument decoded = decodeLibraryDocument(text);
        // A lower version number is raised, because the next save writes the current form.
        decoded.schemaVersion = LibraryDocument::currentSchema;
        document_ = std::move(decoded);
    } catch (const LibraryDecodeError&) {
        logCurrentException(LogCategory::library,
                            "reading " + filePath_.string() + " (set aside, starting empty)");
        setAsideCorruptFile();
        document_ = LibraryDocument{};
    }
    return document_;
}

void LibraryStore::setAsideCorruptFile() const {
    const LibraryDate now = options_.now ? options_.now() : LibraryClock::now();
    std::string stamp = formatInternetDate(now);
    // Colons are not allowed in names on some file systems. 2024-05-01T18:22:03Z gives
    // library.corrupt-2024-05-01T18-22-03Z.json, and the second candidate ends in Z-2.json.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const fs::path folder = filePath_.parent_path();
    // Never overwrite an earlier corrupt copy set aside in the same second: the next
    // candidate gets a counter. A move that fails for another reason is given up.
    for (int n = 1; n < 100; ++n) {
        const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
        const fs::path destination = folder / ("library.corrupt-" + stamp + suffix + ".json");
        std::error_code error;
        if (moveWithoutReplacing(filePath_, destination)) {
            return;
        }
        // If nothing exists at the destination, the name was not the obstacle and another would
        // not help. The error_code form reports a failed check as false instead of throwing, which
        // also ends the loop.
        if (!fs::exists(destination, error)) {
            break;
        }
    }
    logLine(LogCategory::library, LogLevel::warning,
            "the unreadable library file could not be set aside; it will be replaced");
}

void LibraryStore::save() {
    // The calling request still succeeds; its change lives in memory only.
    if (readOnly_) {
        return;
    }
    // A bare file name has no parent, so there is no folder to create.
    if (filePath_.has_parent_path()) {
        fs::create_directories(filePath_.parent_path());
    }
    // The document is encoded before the writer starts, so an encoding error leaves the file as it
    // was.
    writeFileAtomically(filePath_, encodeLibraryDocument(document_), options_.beforeReplace);
}

MediaUrl LibraryStore::defaultURL() {
    fs::path dataHome;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require; an empty one
    // counts as relative.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        dataHome = xdg;
    } else {
        const fs::path home = homeFolder();
        if (home.empty()) {
            throw std::runtime_error("no home folder to keep the library in");
        }
        dataHome = home / ".local" / "share";
    }
    // Creates only the data folder. The application's own folder inside it appears with the first
    // save.
    fs::create_directories(dataHome);
    return MediaUrl::fromPath(dataHome / "Orvanto" / "library.json");
}

std::string LibraryStore::resumeKey(std::string_view path, std::optional<std::int64_t> size,
                                    std::optional<LibraryDate> modified) {
    return makeResumeKey(path, size, modified);
}

} // namespace orvanto
