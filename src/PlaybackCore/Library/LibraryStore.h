#pragma once
// The application's persistent playback state — recently opened files and resume points —
// kept in one JSON document on disk.
//
// Threads: the store lives on its own serial queue. Every public operation except the two
// static ones is a request queued there and answered through a Completion, fulfilled on
// that queue; requests run one at a time in the order sent, so the document needs no
// lock. Changing requests write the file before they complete. Destroying the store waits
// for the requests already sent; it must not be destroyed on its own queue (for example
// from a continuation).

#include "PlaybackCore/Foundation/Completion.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Foundation/SerialQueue.h"
#include "PlaybackCore/Library/AtomicFile.h"
#include "PlaybackCore/Library/LibraryDocument.h"
#include "PlaybackCore/Library/LibraryStoreError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

struct LibraryStoreOptions {
    // The current time; used to name a corrupt file set aside. Defaults to the system clock.
    std::function<LibraryDate()> now = {};
    // Test seam for interrupted writes, called on the store's queue (see AtomicFile.h).
    BeforeReplaceHook beforeReplace = {};
};

class LibraryStore {
public:
    static constexpr std::size_t maxRecents = 20;
    static constexpr std::size_t maxResumePoints = 500;

    // A store for the document at `fileURL` (a file location) with a new, empty document.
    // Reads nothing. Throws std::invalid_argument for a location that is not a file.
    explicit LibraryStore(MediaUrl fileURL, LibraryStoreOptions options = {});
    ~LibraryStore();

    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    const MediaUrl& fileURL() const { return fileURL_; }

    // Reads the document. A missing file leaves the in-memory document as it is; a corrupt
    // one is set aside as "library.corrupt-<date>.json" and the library starts empty,
    // without an error. A file of a newer schema fails with LibraryStoreError::newerSchema
    // and a file that cannot be read fails with the read error; in both cases the store
    // becomes read-only for its life, so the file on disk is never overwritten.
    Completion<LibraryDocument> load();

    // The recents, most recent first.
    Completion<std::vector<RecentItem>> recents();

    // Puts `path` at the front of the recents (removing earlier entries for it), keeps at
    // most maxRecents, and saves. Fails, leaving the document unchanged, when a text is not
    // valid UTF-8.
    Completion<void> recordOpened(std::string path, std::string displayName,
                                  std::optional<std::vector<std::uint8_t>> bookmark,
                                  LibraryDate at);

    // Removes every recent item for `path` and saves (also when there was none).
    Completion<void> removeRecent(std::string path);

    // Removes every recent item and saves; resume points stay.
    Completion<void> clearRecents();

    // The point stored under `key`, if any.
    Completion<std::optional<ResumePoint>> resumePoint(std::string key);

    // Stores the point under `key` when ResumePolicy::shouldRemember(position, duration),
    // keeping the maxResumePoints most recently updated, and saves; otherwise forgets the
    // key, saving only when a point was removed. A duration that is not finite is stored
    // as unknown. Fails, leaving the document unchanged, when `key` is not valid UTF-8.
    Completion<void> updateResume(std::string key, double position, std::optional<double> duration,
                                  LibraryDate at);

    // True once a newer or unreadable file has made the store read-only.
    Completion<bool> isReadOnly();

    // "$XDG_DATA_HOME/Orvanto/library.json", or "~/.local/share/Orvanto/library.json" when
    // XDG_DATA_HOME is unset or not absolute. Creates the data folder when missing; throws
    // when there is no home folder or the data folder cannot be created. Any thread.
    static MediaUrl defaultURL();

    // The resume key of a file (see ResumeKey.h). Any thread.
    static std::string resumeKey(std::string_view path, std::optional<std::int64_t> size,
                                 std::optional<LibraryDate> modified);

private:
    template <class T, class Work>
    Completion<T> request(Work work);

    // On the queue.
    LibraryDocument loadNow();
    void save();
    void setAsideCorruptFile() const;

    const MediaUrl fileURL_;
    const std::filesystem::path filePath_;
    const LibraryStoreOptions options_;

    // Confined to queue_.
    LibraryDocument document_;
    bool readOnly_ = false;

    // Last member: destroyed first, so its thread stops before the state above goes.
    SerialQueue queue_{"orvanto.library"};
};

} // namespace orvanto
