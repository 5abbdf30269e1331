#pragma once
// Helpers for tests that run the project's command-line tools as processes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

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

// What a finished run printed, and its exit status (-1 when it did not exit normally).
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `tool` with `arguments` (each one shell word) behind `prefix` (e.g. "env A=B " or a user
// switch), standard input from /dev/null, the outputs captured through files in `scratch`.
inline ToolRun runTool(const std::filesystem::path& scratch, const std::filesystem::path& tool,
                       const std::vector<std::string>& arguments, const std::string& prefix = {}) {
    std::string command = prefix + quoted(tool.string());
    for (const auto& argument : arguments) {
        command += " " + quoted(argument);
    }
    const auto out = scratch / "stdout.txt";
    const auto err = scratch / "stderr.txt";
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

} // namespace orvanto::test
