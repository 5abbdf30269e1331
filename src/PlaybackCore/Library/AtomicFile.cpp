/*
 * Replaces, reads and moves whole files with POSIX calls, turning errno values into
 * filesystem_error where a function throws. During a replacement two scope guards own the
 * descriptor and the temporary name, so a throw before the rename closes the one and unlinks the
 * other. The move functions report failure as false instead of throwing.
 */
#include "PlaybackCore/Library/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace orvanto {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Closes a descriptor on scope exit unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports close's error (write errors on some file systems surface here).
    int close() {
        int result = ::close(fd_);
        // Cleared even when close fails, so the destructor cannot close a number the system may
        // have given to another file by then.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Removes the temporary file on scope exit unless it was renamed.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    // The empty path is what the destructor tests, so call this only once the rename has
    // succeeded.
    void keep() { path_.clear(); }

private:
    fs::path path_;
};

void writeAll(int fd, std::string_view data, const fs::path& path) {
    // write may accept only part of the data: if it takes 6 of 10 bytes, the view shrinks to the
    // last 4 and the loop goes on.
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("cannot write temporary file", path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void syncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        throwErrno("cannot open folder to flush it", folder, errno);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) { // EINVAL: the file system has no folder sync
        throwErrno("cannot flush folder", folder, errno);
    }
}

} // namespace

void writeFileAtomically(const fs::path& target, std::string_view contents,
                         const BeforeReplaceHook& beforeReplace) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // library.json the pattern is .library.json.XXXXXX, and mkostemp overwrites the X's in place,
    // so the string then holds the real name.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int rawFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (rawFd < 0) {
        throwErrno("cannot create temporary file", pattern, errno);
    }
    FileDescriptor fd(rawFd);
    TemporaryFile temporary{fs::path(pattern)};

    struct stat existing {};
    // mkostemp creates the file readable by its owner only, so the mode is set explicitly; fchmod
    // ignores the umask. Any stat failure, not just a missing target, selects 0644.
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd.get(), mode) != 0) {
        throwErrno("cannot set permissions of temporary file", temporary.path(), errno);
    }
    writeAll(fd.get(), contents, temporary.path());
    if (::fsync(fd.get()) != 0) {
        throwErrno("cannot flush temporary file", temporary.path(), errno);
    }
    // Closed before the hook and the rename, so a late write error still leaves the target
    // untouched.
    if (int error = fd.close(); error != 0) {
        throwErrno("cannot close temporary file", temporary.path(), error);
    }
    if (beforeReplace) {
        beforeReplace(temporary.path());
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        throwErrno("cannot replace file", target, errno);
    }
    // The temporary name is gone now. If the folder flush below throws, the target already has its
    // new contents.
    temporary.keep();
    syncFolder(folder);
}

std::string readWholeFile(const fs::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throwErrno("cannot open file", path, errno);
    }
    std::string contents;
    char buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("cannot read file", path, errno);
        }
        if (count == 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

bool moveWithoutReplacingByLink(const fs::path& from, const fs::path& to) {
    // A hard link fails when `to` exists; then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // When the old name cannot be removed, the new link is taken back, so that a failed move does
    // not leave the file under two names.
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    // Linux: one call. File systems without no-replace renames answer EINVAL.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Other errors, such as EEXIST for an existing target, are final. Just these two mean the call
    // is unsupported and the link method is worth trying.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    return moveWithoutReplacingByLink(from, to);
}

} // namespace orvanto
