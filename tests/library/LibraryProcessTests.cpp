// The library store across threads and processes: requests from many threads, where
// completions are fulfilled, a process killed between writing and replacing the file, a
// file the user cannot read, and the default location.

#include "LibraryTestSupport.h"

#include "PlaybackCore/Library/LibraryStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvanto {
namespace {

using namespace std::chrono_literals;
using test::folderNames;
using test::mayFirst;
using test::writeText;
namespace fs = std::filesystem;

using LibraryProcessTest = test::LibraryFolder;

// Runs `body` in a child process and returns its wait status. The child reports a failed
// check by returning a non-empty text, printed to stderr, and exits with status 1.
// Only call with no other threads running in this process.
template <class Body>
int inChildProcess(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::string failure;
        try {
            failure = body();
        } catch (const std::exception& error) {
            failure = std::string("unexpected exception: ") + error.what();
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "child: %s\n", failure.c_str());
        }
        std::fflush(stderr);
        ::_exit(failure.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(LibraryProcessTest, RequestsFromManyThreadsRunOneAtATime) {
    auto store = makeStore();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&store, t] {
            std::vector<Completion<void>> sent;
            for (int i = 0; i < 25; ++i) {
                const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                sent.push_back(store->recordOpened(path, "f", std::nullopt, mayFirst + i * 1s));
                sent.push_back(store->updateResume(path + "|1|1", 60, std::nullopt, mayFirst));
                store->recents().get();
            }
            for (auto& completion : sent) {
                completion.get();
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    const auto recents = store->recents().get();
    EXPECT_EQ(recents.size(), LibraryStore::maxRecents);
    const LibraryDocument onDisk = fileDocument();
    EXPECT_EQ(onDisk.recents, recents);
    EXPECT_EQ(onDisk.resumePoints.size(), 100u);
}

TEST_F(LibraryProcessTest, CompletionsAreFulfilledOnTheStoresQueue) {
    std::promise<void> attached;
    std::shared_future<void> mayFinish = attached.get_future().share();
    std::promise<std::thread::id> writerThread;
    auto store = makeStore({.beforeReplace = [&](const fs::path&) {
        writerThread.set_value(std::this_thread::get_id());
        mayFinish.wait();
    }});
    std::promise<std::thread::id> continuationThread;
    store->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).then([&](Result<void> result) {
        EXPECT_TRUE(result.ok());
        continuationThread.set_value(std::this_thread::get_id());
    });
    attached.set_value();
    const auto writer = writerThread.get_future().get();
    const auto continuation = continuationThread.get_future().get();
    EXPECT_EQ(continuation, writer);
    EXPECT_NE(continuation, std::this_thread::get_id());
}

TEST_F(LibraryProcessTest, DestroyingTheStoreFinishesTheRequestsAlreadySent) {
    std::vector<Completion<void>> sent;
    {
        auto store = makeStore();
        for (int i = 0; i < 30; ++i) {
            sent.push_back(
                store->recordOpened("/f" + std::to_string(i), "f", std::nullopt, mayFirst));
        }
    }
    for (auto& completion : sent) {
        ASSERT_TRUE(completion.isReady());
        EXPECT_TRUE(completion.peek()->ok());
    }
    const LibraryDocument onDisk = fileDocument();
    ASSERT_EQ(onDisk.recents.size(), LibraryStore::maxRecents);
    EXPECT_EQ(onDisk.recents.front().path, "/f29");
}

TEST_F(LibraryProcessTest, AProcessKilledBeforeTheRenameLeavesTheOldDocument) {
    makeStore()->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    const std::string before = readWholeFile(file());

    const int status = inChildProcess([this]() -> std::string {
        auto store = makeStore({.beforeReplace = [](const fs::path&) {
            ::kill(::getpid(), SIGKILL);
        }});
        store->load().get();
        store->recordOpened("/b.mkv", "b", std::nullopt, mayFirst + 1s).get();
        return "the write was not interrupted";
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(readWholeFile(file()), before);
    // The new document was complete in its temporary file when the process died.
    auto names = folderNames(folder());
    ASSERT_EQ(names.size(), 2u);
    names.erase("library.json");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->rfind(".library.json.", 0), 0u) << *names.begin();
    EXPECT_EQ(decodeLibraryDocument(readWholeFile(folder() / *names.begin())).recents.size(), 2u);

    auto store = makeStore();
    EXPECT_EQ(store->load().get().recents.size(), 1u);
    store->recordOpened("/c.mkv", "c", std::nullopt, mayFirst + 2s).get();
    const auto recents = fileDocument().recents;
    ASSERT_EQ(recents.size(), 2u);
    EXPECT_EQ(recents[0].path, "/c.mkv");
    EXPECT_EQ(recents[1].path, "/a.mkv");
}

// Loads a document the process may not read: the read error is reported and the file is
// never replaced, even though the folder would allow it.
std::string loadUnreadable(const fs::path& file) {
    LibraryStore store(MediaUrl::fromPath(file));
    // Held while the error is examined: the error object is shared with the store's queue,
    // which may drop its reference at any time.
    auto loading = store.load();
    try {
        loading.get();
        return "load succeeded";
    } catch (const fs::filesystem_error& error) {
        if (error.code() != std::errc::permission_denied) {
            return std::string("unexpected error: ") + error.what();
        }
    }
    if (!store.isReadOnly().get()) {
        return "the store stayed writable";
    }
    store.recordOpened("/b.mkv", "b", std::nullopt, mayFirst).get();
    store.updateResume("/b.mkv|1|1", 60, std::nullopt, mayFirst).get();
    if (store.recents().get().size() != 1) {
        return "the change is not in memory";
    }
    return {};
}

TEST_F(LibraryProcessTest, AnUnreadableFileIsReportedAndNeverOverwritten) {
    makeStore()->recordOpened("/a.mkv", "a", std::nullopt, mayFirst).get();
    const std::string before = readWholeFile(file());
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    // Anyone may create and replace files in the folder: only the store protects the file.
    fs::permissions(temp.path(), fs::perms::all);
    fs::permissions(folder(), fs::perms::all);

    if (::geteuid() == 0) {
        // Root reads everything: check as the unprivileged user "nobody".
        const int status = inChildProcess([this]() -> std::string {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                return "cannot become an unprivileged user";
            }
            return loadUnreadable(file());
        });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        fs::permissions(file(), fs::perms::none);
        EXPECT_EQ(loadUnreadable(file()), "");
        fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(readWholeFile(file()), before);
    EXPECT_EQ(folderNames(folder()), std::set<std::string>{"library.json"});
}

// Sets an environment variable (or unsets it, for nullptr) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(LibraryProcessTest, DefaultLocationFollowsXDGDataHomeThenTheHomeFolder) {
    const fs::path home = temp.path() / "home";
    const fs::path xdg = temp.path() / "xdg" / "data";
    struct Case {
        const char* xdgValue;
        fs::path expectedFolder;
    };
    const Case cases[] = {
        {xdg.c_str(), xdg},
        {nullptr, home / ".local" / "share"},
        {"relative/data", home / ".local" / "share"}, // not absolute: ignored
        {"", home / ".local" / "share"},
    };
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgValue ? c.xdgValue : "(unset)");
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgValue);
        const MediaUrl url = LibraryStore::defaultURL();
        ASSERT_TRUE(url.isFile());
        EXPECT_EQ(url.path(), c.expectedFolder / "Orvanto" / "library.json");
        EXPECT_TRUE(fs::is_directory(c.expectedFolder));        // the data folder is made…
        EXPECT_FALSE(fs::exists(c.expectedFolder / "Orvanto")); // …the library's on first save
    }

    writeText(temp.path() / "blocked", "");
    ScopedEnv xdgEnv("XDG_DATA_HOME", (temp.path() / "blocked" / "data").c_str());
    EXPECT_THROW(LibraryStore::defaultURL(), fs::filesystem_error);
}

} // namespace
} // namespace orvanto
