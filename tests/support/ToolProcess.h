#pragma once
// Helpers for tests that run the project's command-line tools as processes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvanto::test {

// The built tool `name`: from ORVANTO_BIN, or beside this test program when run by hand.
inline std::filesystem::path toolPath(const std::string& name) {
    if (const char* bin = std::getenv("ORVANTO_BIN")) {
        return std::filesystem::path(bin) / name;
    }
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// `text` as one single-quoted shell word.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace orvanto::test
