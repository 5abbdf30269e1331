#pragma once
// Shared by the library store tests: a private folder with the document's location, and
// small file helpers.

#include "PlaybackCore/Library/AtomicFile.h"
#include "PlaybackCore/Library/LibraryDocument.h"
#include "PlaybackCore/Library/LibraryStore.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace orvanto::test {

inline LibraryDate secondsAfterEpoch(std::int64_t seconds) {
    return LibraryDate{} + std::chrono::seconds(seconds);
}

// 2024-05-01T18:22:03Z
inline const LibraryDate mayFirst = secondsAfterEpoch(1714587723);

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder.
inline std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class LibraryFolder : public ::testing::Test {
protected:
    // The document sits in a folder that does not exist yet, as on first launch.
    std::filesystem::path folder() const { return temp.path() / "Orvanto"; }
    std::filesystem::path file() const { return folder() / "library.json"; }

    std::unique_ptr<LibraryStore> makeStore(LibraryStoreOptions options = {}) const {
        return std::make_unique<LibraryStore>(MediaUrl::fromPath(file()), std::move(options));
    }
    LibraryDocument fileDocument() const { return decodeLibraryDocument(readWholeFile(file())); }

    TempDir temp;
};

} // namespace orvanto::test
