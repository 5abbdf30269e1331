#pragma once
// Whole-file replacement that never leaves a half-written file: the data goes to a
// temporary file in the target's folder, is flushed to the disk, and then renamed over
// the target; the folder is flushed too, so the rename itself survives a power cut.
// A crash or a full disk at any point leaves either the old file or the new one.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orvanto {

// Called after the temporary file is written and flushed, before it replaces the target.
// Test seam for interrupted writes: it may throw (the write then fails and the temporary
// file is removed) or end the process.
using BeforeReplaceHook = std::function<void(const std::filesystem::path& temporary)>;

// Replaces `target` with `contents`. The target keeps its permission bits; a new file gets
// rw-r--r--. Throws std::filesystem::filesystem_error naming the failed step.
void writeFileAtomically(const std::filesystem::path& target, std::string_view contents,
                         const BeforeReplaceHook& beforeReplace = {});

// Reads the whole file. Throws std::filesystem::filesystem_error; a missing file has the
// error code std::errc::no_such_file_or_directory (or not_a_directory when a folder on the
// way is a file).
std::string readWholeFile(const std::filesystem::path& path);

// Renames `from` to `to` unless `to` exists. False when `to` exists or the move fails.
// Uses Linux's no-replace rename where there is one, else moveWithoutReplacingByLink().
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// The POSIX way (link, then unlink the old name), for systems and file systems without a
// no-replace rename; also false when `to` exists or the move fails.
bool moveWithoutReplacingByLink(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace orvanto
