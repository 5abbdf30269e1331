// The library store's operations on a real folder: recents, resume points, loading
// (missing, older, newer and corrupt files) and write failures.

#include "LibraryTestSupport.h"

#include "PlaybackCore/Library/LibraryStore.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

using namespace std::chrono_literals;
using test::folderNames;
using test::mayFirst;
using test::writeText;
namespace fs = std::filesystem;

using LibraryStoreTest = test::LibraryFolder;

// Runs a LibraryStore against a document in a temporary folder and compares three things: what the
// store answers, what the file decodes to and which names the folder holds. Store requests return
// futures, so a test waits on get() before it looks at the disk. fileDocument() reads the file
// without going through the store, which keeps memory and disk apart as evidence. Tests of old,
// newer and corrupt documents write the file by hand first and then load it. The last test calls
// the two file-moving functions directly, without a store.
const std::string precomposed = "/Movies/caf\u00e9.mkv";
// Looks the same as the path above but has different bytes: a plain e followed by the combining
// accent U+0301, where the other has the single code point U+00E9. A bytewise comparison would
// take them for two files.
const std::string decomposed = "/Movies/cafe\u0301.mkv";

TEST_F(LibraryStoreTest, MissingFileLoadsEmptyAndCreatesNothing) {
    auto store = makeStore();
    EXPECT_EQ(store->load().get(), LibraryDocument{});
    EXPECT_TRUE(store->recents().get().empty());
    // The fixture's folder does not exist at the start, so this shows that neither loading nor
    // asking for recents creates it.
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_FALSE(store->isReadOnly().get());
}

TEST_F(LibraryStoreTest, ChangesAreWrittenBeforeTheRequestCompletesAndReadBack) {
    {
        auto store = makeStore();
        // 750 ms past the second tells truncation from rounding: rounding would store the next
        // second, truncation stores mayFirst.
        store->recordOpened("/Movies/a.mkv", "a.mkv", std::nullopt, mayFirst + 750ms).get();
        store->updateResume("/Movies/a.mkv|10|20", 42.5, 3600.0, mayFirst + 250ms).get();
        // Read while the first store is still alive, so the data must have reached the disk by the
        // time get() returned and not in the store's destructor.
        const LibraryDocument onDisk = fileDocument();
        ASSERT_EQ(onDisk.recents.size(), 1u);
        EXPECT_EQ(onDisk.recents[0].lastOpened, mayFirst); // fraction dropped on disk
        EXPECT_EQ(onDisk.resumePoints.at("/Movies/a.mkv|10|20"),
                  (ResumePoint{42.5, 3600.0, mayFirst}));
    }
    // The first store went away with the inner scope, so the second can only know these values
    // from the file.
    auto reopened = makeStore();
    const LibraryDocument loaded = reopened->load().get();
    EXPECT_EQ(loaded.recents,
              (std::vector<RecentItem>{{"/Movies/a.mkv", "a.mkv", std::nullopt, mayFirst}}));
    EXPECT_EQ(reopened->resumePoint("/Movies/a.mkv|10|20").get(),
              (ResumePoint{42.5, 3600.0, mayFirst}));
    // Differs from the stored key only in its last digit, so a lookup by path alone would wrongly
    // find the point.
    EXPECT_EQ(reopened->resumePoint("/Movies/a.mkv|10|21").get(), std::nullopt);
}

TEST_F(LibraryStoreTest, ReopeningAFileMovesItToTheFrontWithTheNewerDetails) {
    auto store = makeStore();
    store->recordOpened("/a.mkv", "a", std::vector<std::uint8_t>{1}, mayFirst).get();
    store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst + 1s).get();
    // The third open repeats the first path with a new name, bookmark and time. All three must
    // replace the old ones, leaving two entries and not three.
    store->recordOpened("/a.mkv", "a again", std::vector<std::uint8_t>{2, 3}, mayFirst + 2s).get();
    const std::vector<RecentItem> expected{
        {"/a.mkv", "a again", std::vector<std::uint8_t>{2, 3}, mayFirst + 2s},
        {"/b.mkv", "b", std::nullopt, mayFirst + 1s},
    };
    EXPECT_EQ(store->recents().get(), expected);
    EXPECT_EQ(fileDocument().recents, expected); // the bookmark survives the file
}

TEST_F(LibraryStoreTest, KeepsTheTwentyMostRecentFiles) {
    auto store = makeStore();
    // Opens /f0 to /f20, one second apart. The twenty-first entry exceeds the limit and pushes out
    // /f0, so the list runs from /f20 down to /f1.
    for (int i = 0; i < 21; ++i) {
        store->recordOpened("/f" + std::to_string(i), "f", std::nullopt, mayFirst + i * 1s).get();
    }
    const auto recents = store->recents().get();
    // An assertion that ends the test, because front() and back() below must not be called on an
    // empty list.
    ASSERT_EQ(recents.size(), LibraryStore::maxRecents);
    EXPECT_EQ(recents.front().path, "/f20");
    EXPECT_EQ(recents.back().path, "/f1");
    EXPECT_EQ(fileDocument().recents, recents);
}

TEST_F(LibraryStoreTest, CanonicallyEquivalentPathsAreOneRecentAndCaseIsSignificant) {
    auto store = makeStore();
    store->recordOpened(precomposed, "caf\u00e9.mkv", std::nullopt, mayFirst).get();
    // Differs from the first path only in letter case. Folding case would merge all three opens
    // into one entry.
    store->recordOpened("/Movies/CAF\u00c9.mkv", "upper", std::nullopt, mayFirst + 1s).get();
    store->recordOpened(decomposed, "cafe\u0301.mkv", std::nullopt, mayFirst + 2s).get();
    auto recents = store->recents().get();
    ASSERT_EQ(recents.size(), 2u);
    EXPECT_EQ(recents[0].path, decomposed); // the newer spelling is kept as given
    EXPECT_EQ(recents[1].path, "/Movies/CAF\u00c9.mkv");

    // Removes by the spelling that is not stored, since the list now holds the decomposed one.
    // Removal has to match paths by the same equivalence as adding does.
    store->removeRecent(precomposed).get();
    recents = store->recents().get();
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0].displayName, "upper");
}

TEST_F(LibraryStoreTest, RemovingAndClearingRecentsWriteTheFileAndKeepResumePoints) {
    auto store = makeStore();
    store->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst).get();
    store->updateResume("/a.mkv|1|1", 60, std::nullopt, mayFirst).get();

    store->removeRecent("/a.mkv").get();
    EXPECT_EQ(fileDocument().recents.size(), 1u);

    fs::remove(file()); // removing nothing still writes
    store->removeRecent("/nothing.mkv").get();
    EXPECT_EQ(fileDocument().recents.size(), 1u);

    store->clearRecents().get();
    const LibraryDocument onDisk = fileDocument();
    EXPECT_TRUE(onDisk.recents.empty());
    // The resume point belongs to a file whose recent entry is gone, so the two collections are
    // cleared independently.
    EXPECT_EQ(onDisk.resumePoints.size(), 1u);
}

TEST_F(LibraryStoreTest, PositionsNotWorthRememberingForgetTheKey) {
    auto store = makeStore();
    // No point under the key: nothing is written at all.
    store->updateResume("/a.mkv|1|1", 5, 3600.0, mayFirst).get();
    EXPECT_FALSE(fs::exists(file()));

    struct Case {
        double position;
        std::optional<double> duration;
    };
    // Each row is a position that must delete an existing point, not merely fail to store a new
    // one. In the second, 100 of 110 seconds leaves only 10 to play.
    const Case forgetting[] = {
        {5, 3600.0},                                      // before the minimum position
        {100, 110.0},                                     // within the end margin
        {std::numeric_limits<double>::quiet_NaN(), 10.0}, // not a position
    };
    for (const auto& c : forgetting) {
        SCOPED_TRACE(c.position);
        // Every round stores a good point again, because the round before ended with none. Without
        // it the later cases would pass with nothing to forget.
        store->updateResume("/a.mkv|1|1", 60, 3600.0, mayFirst).get();
        ASSERT_EQ(fileDocument().resumePoints.size(), 1u);
        store->updateResume("/a.mkv|1|1", c.position, c.duration, mayFirst + 1s).get();
        EXPECT_EQ(store->resumePoint("/a.mkv|1|1").get(), std::nullopt);
        EXPECT_TRUE(fileDocument().resumePoints.empty());
    }
}

TEST_F(LibraryStoreTest, StoringAPointReplacesTheEarlierOneUnderAnEquivalentKey) {
    auto store = makeStore();
    const std::string key = LibraryStore::resumeKey(precomposed, 1000, std::nullopt);
    // Only the spelling of the path differs from the key above, so both keys must reach the same
    // point.
    const std::string sameKey = LibraryStore::resumeKey(decomposed, 1000, std::nullopt);
    store->updateResume(key, 60, std::nullopt, mayFirst).get();
    EXPECT_EQ(store->resumePoint(sameKey).get(), (ResumePoint{60, std::nullopt, mayFirst}));

    store->updateResume(sameKey, 90, 1000.0, mayFirst + 1s).get();
    const LibraryDocument onDisk = fileDocument();
    ASSERT_EQ(onDisk.resumePoints.size(), 1u);
    // The stored key changes to the newer spelling along with the value. Overwriting only the
    // value under the old key would fail here.
    EXPECT_EQ(onDisk.resumePoints.begin()->first, sameKey);
    EXPECT_EQ(store->resumePoint(key).get(), (ResumePoint{90, 1000.0, mayFirst + 1s}));
}

TEST_F(LibraryStoreTest, KeepsTheFiveHundredMostRecentlyUpdatedPoints) {
    auto store = makeStore();
    // Update times are a permutation of 0..500 s unrelated to key order and insertion
    // order, so the oldest point is neither the first stored nor the first key.
    const int count = static_cast<int>(LibraryStore::maxResumePoints) + 1;
    std::string oldestKey;
    for (int i = 0; i < count; ++i) {
        // With a count of 501, 7919 shares no factor with it, so every age from 0 to 500 comes up
        // exactly once. For example, i = 0 gives 250, i = 1 gives 153 and i = 235 gives 0, which
        // makes /m/235 the oldest.
        const int age = (i * 7919 + 250) % count;
        const std::string key = "/m/" + std::to_string(i) + "|1|1";
        if (age == 0) {
            oldestKey = key;
        }
        store->updateResume(key, 60, std::nullopt, mayFirst + age * 1s).get();
    }
    ASSERT_FALSE(oldestKey.empty());
    // Checks the test's own setup: if the first point stored were also the oldest, eviction by
    // insertion order would pass unnoticed.
    ASSERT_NE(oldestKey, "/m/0|1|1");
    EXPECT_EQ(store->resumePoint(oldestKey).get(), std::nullopt);
    const LibraryDocument onDisk = fileDocument();
    EXPECT_EQ(onDisk.resumePoints.size(), LibraryStore::maxResumePoints);
    EXPECT_EQ(onDisk.resumePoints.count(oldestKey), 0u);
}

TEST_F(LibraryStoreTest, AnUnusableDurationIsStoredAsUnknown) {
    auto store = makeStore();
    // A bad duration costs only the duration: the position of 60 is kept. A bad position, by
    // contrast, forgets the whole key.
    store->updateResume("/a.mkv|1|1", 60, std::numeric_limits<double>::infinity(), mayFirst).get();
    EXPECT_EQ(fileDocument().resumePoints.at("/a.mkv|1|1"),
              (ResumePoint{60, std::nullopt, mayFirst}));
}

TEST_F(LibraryStoreTest, TextsJSONCannotHoldAreRefusedWithoutChangingAnything) {
    auto store = makeStore();
    store->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    // The byte 0xFF never occurs in valid UTF-8, so this path cannot be written as a JSON string.
    // The error arrives through the future, when get() is called.
    EXPECT_THROW(store->recordOpened("/\xff.mkv", "x", std::nullopt, mayFirst).get(),
                 std::invalid_argument);
    EXPECT_THROW(store->updateResume("/\xff.mkv|1|1", 60, std::nullopt, mayFirst).get(),
                 std::invalid_argument);
    EXPECT_EQ(store->recents().get().size(), 1u);
    // The library stays writable.
    store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst).get();
    // Two entries, /a.mkv and /b.mkv: the refused path did not linger in memory to be written with
    // the next change.
    EXPECT_EQ(fileDocument().recents.size(), 2u);
}

TEST_F(LibraryStoreTest, AnOlderSchemaIsUpgradedOnTheNextSave) {
    // The point has no duration, which must load as unknown, and both dates are mayFirst written
    // out as text.
    writeText(file(), R"({"schemaVersion": 0, "recents": [{"path": "/a.mkv", "displayName": "a",
        "lastOpened": "2024-05-01T18:22:03Z"}], "resumePoints": {"/a.mkv|1|1": {"position": 60,
        "updated": "2024-05-01T18:22:03Z"}}})");
    auto store = makeStore();
    const LibraryDocument loaded = store->load().get();
    EXPECT_EQ(loaded.schemaVersion, 1);
    EXPECT_EQ(loaded.recents.size(), 1u);
    EXPECT_EQ(store->resumePoint("/a.mkv|1|1").get(), (ResumePoint{60, std::nullopt, mayFirst}));

    store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst).get();
    // Searches the raw text, so it checks the version the file itself carries. The match relies on
    // the writer putting one space after the colon.
    EXPECT_NE(readWholeFile(file()).find("\"schemaVersion\": 1"), std::string::npos);
    EXPECT_EQ(fileDocument().recents.size(), 2u);
}

TEST_F(LibraryStoreTest, ANewerSchemaMakesTheStoreReadOnlyAndLeavesTheFileAlone) {
    // Here recents is a string and not a list, so reading the members in the current form would
    // fail. Expecting the newer-schema error means the version has to decide before the contents
    // do.
    const std::string newer =
        R"({"schemaVersion": 2, "recents": "a form we do not know", "future": [1, 2]})";
    writeText(file(), newer);
    auto store = makeStore();
    auto loading = store->load(); // held while the error it shares with the queue is examined
    try {
        loading.get();
        FAIL() << "load succeeded";
    } catch (const LibraryStoreError& error) {
        EXPECT_EQ(error, LibraryStoreError::newerSchema(2));
    }
    EXPECT_TRUE(store->isReadOnly().get());

    // Changes still succeed and show in memory, but never reach the disk.
    store->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    store->updateResume("/a.mkv|1|1", 60, std::nullopt, mayFirst).get();
    store->removeRecent("/zzz").get();
    EXPECT_EQ(store->recents().get().size(), 1u);
    EXPECT_TRUE(store->resumePoint("/a.mkv|1|1").get().has_value());
    store->clearRecents().get();
    EXPECT_EQ(readWholeFile(file()), newer);
    // A newer document must not be treated as a corrupt one: no set-aside copy and no temporary
    // file may appear next to it.
    EXPECT_EQ(folderNames(folder()), std::set<std::string>{"library.json"});
}

TEST_F(LibraryStoreTest, ACorruptFileIsSetAsideAndTheLibraryStartsEmpty) {
    const std::string corrupt[] = {
        "this is not JSON {",
        // A date with a fraction of a second.
        R"({"schemaVersion": 1, "recents": [{"path": "/a.mkv", "displayName": "a",
            "lastOpened": "2024-05-01T18:22:03.5Z"}], "resumePoints": {}})",
        // A required member missing.
        R"({"schemaVersion": 1, "recents": []})",
    };
    for (const auto& text : corrupt) {
        SCOPED_TRACE(text);
        // The previous round left a set-aside file and a new document. With the clock fixed, the
        // old copy would occupy the name expected below.
        fs::remove_all(folder());
        // A fixed clock makes the set-aside name predictable. The extra 400 ms must not show in
        // it: the name ends at second 03.
        auto store = makeStore({.now = [] {
            return mayFirst + 400ms;
        }});
        // Something in memory first: loading the corrupt file replaces it with nothing.
        store->recordOpened("/before.mkv", "x", std::nullopt, mayFirst).get();
        writeText(file(), text);

        EXPECT_EQ(store->load().get(), LibraryDocument{});
        EXPECT_TRUE(store->recents().get().empty());
        const fs::path setAside = folder() / "library.corrupt-2024-05-01T18-22-03Z.json";
        EXPECT_EQ(folderNames(folder()), std::set<std::string>{setAside.filename().string()});
        EXPECT_EQ(readWholeFile(setAside), text);

        EXPECT_FALSE(store->isReadOnly().get());
        store->recordOpened("/after.mkv", "y", std::nullopt, mayFirst).get();
        // One entry only, /after.mkv: the one recorded before loading was really dropped and does
        // not return with the next write.
        EXPECT_EQ(fileDocument().recents.size(), 1u);
    }
}

TEST_F(LibraryStoreTest, ASecondCorruptFileInTheSameSecondKeepsTheFirstCopy) {
    // Both stores get the same time, so their set-aside names collide and the second copy needs
    // the suffix -2.
    const auto now = [] {
        return mayFirst;
    };
    writeText(file(), "first corrupt");
    makeStore({.now = now})->load().get();
    writeText(file(), "second corrupt");
    makeStore({.now = now})->load().get();
    EXPECT_EQ(readWholeFile(folder() / "library.corrupt-2024-05-01T18-22-03Z.json"),
              "first corrupt");
    EXPECT_EQ(readWholeFile(folder() / "library.corrupt-2024-05-01T18-22-03Z-2.json"),
              "second corrupt");
}

TEST_F(LibraryStoreTest, WriteFailuresAreReportedAndTheChangeStaysInMemory) {
    // A file where the document's folder should be: nothing can be created there.
    writeText(temp.path() / "blocker", "");
    // Built directly because makeStore() points at the fixture's own folder, where writing would
    // succeed.
    LibraryStore store(MediaUrl::fromPath(temp.path() / "blocker" / "library.json"));
    EXPECT_EQ(store.load().get(), LibraryDocument{}); // a folder on the way is a file: missing
    EXPECT_THROW(store.recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get(),
                 fs::filesystem_error);
    EXPECT_EQ(store.recents().get().size(), 1u);
    // A failed write does not make the store read-only, unlike a newer schema, so later changes
    // can still try the disk.
    EXPECT_FALSE(store.isReadOnly().get());
}

TEST_F(LibraryStoreTest, AFailedReplaceLeavesTheOldDocumentAndNoTemporaryFile) {
    // Declared before the store, so it outlives the hook that refers to it. It is atomic because
    // the hook may run on another thread than the test.
    std::atomic<bool> failNext{false};
    auto store = makeStore({.beforeReplace = [&](const fs::path& temporary) {
        EXPECT_EQ(temporary.parent_path(), folder());
        // The exchange clears the flag as it reads it, so one write fails and the next goes
        // through without a reset.
        if (failNext.exchange(false)) {
            throw std::runtime_error("disk full");
        }
    }});
    store->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    const std::string before = readWholeFile(file());

    failNext = true;
    EXPECT_THROW(store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst).get(),
                 std::runtime_error);
    EXPECT_EQ(readWholeFile(file()), before);
    EXPECT_EQ(folderNames(folder()), std::set<std::string>{"library.json"});

    store->recordOpened("/c.mkv", "c", std::nullopt, mayFirst).get();
    EXPECT_EQ(fileDocument().recents.size(), 3u); // b stayed in memory and is written now
}

TEST_F(LibraryStoreTest, ANonFileLocationIsRefused) {
    // The constructor itself throws, so a store for such a location never exists and there is no
    // future to wait on.
    EXPECT_THROW(LibraryStore(MediaUrl::fromString("https://example.com/library.json")),
                 std::invalid_argument);
}

} // namespace
} // namespace orvanto

namespace orvanto {

TEST_F(LibraryStoreTest, MovesWithoutReplacingBothWays) {
    // The one-call rename and the link-then-unlink way behave alike: a free name is taken,
    // an existing one is left alone with both files as they were.
    using Move = bool (*)(const std::filesystem::path&, const std::filesystem::path&);
    const std::pair<const char*, Move> ways[] = {{"rename", &moveWithoutReplacing},
                                                 {"link", &moveWithoutReplacingByLink}};
    for (const auto& [name, move] : ways) {
        SCOPED_TRACE(name);
        // The way's name is part of each file name, so the second round does not meet files left
        // by the first in the same folder.
        const auto from = temp.path() / (std::string(name) + "-from");
        const auto taken = temp.path() / (std::string(name) + "-taken");
        const auto free = temp.path() / (std::string(name) + "-free");
        writeText(from, "moved");
        writeText(taken, "kept");
        EXPECT_FALSE(move(from, taken));
        EXPECT_EQ(readWholeFile(taken), "kept");
        // A refused move must also leave the source in place, or its contents would be lost.
        EXPECT_EQ(readWholeFile(from), "moved");
        EXPECT_TRUE(move(from, free));
        EXPECT_EQ(readWholeFile(free), "moved");
        // For the link way this checks the second step: after linking, the file has both names
        // until the old one is unlinked.
        EXPECT_FALSE(std::filesystem::exists(from));
    }
}

} // namespace orvanto
