// Helpers shared by the tests: a temporary folder per test and whole-file access.
#pragma once

#include "file_error.h"
#include "file_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvanel::testing {

// A path in the program's own text (UTF-8 on Windows, bytes on Linux) for the standard
// library, which takes 8-bit names on Windows to be in the ANSI code page; and back.
inline std::filesystem::path FsPath(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
    return std::filesystem::path(path);
#endif
}

inline std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                base / ("tarvanel-test-" + std::to_string(random() % 1000000007));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            throw std::runtime_error("no temporary folder");
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return PathText(path_ / FsPath(name)); }
    const std::filesystem::path& path() const { return path_; }
    // The names in the folder, to see that no temporary file was left behind.
    std::size_t entryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                      std::filesystem::directory_iterator()));
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Replaces the file at path with content through the file layer; the failure's text
// and reason, or "" when it succeeded.
inline std::string ReplaceWith(const std::string& path, const std::string& content) {
    try {
        OutputFile out(path);
        out.write(content);
        out.commit();
    } catch (const FileError& e) {
        return std::string(e.what()) + ": " + e.reason();
    }
    return {};
}

#ifndef _WIN32
// Runs work in a child process as the user and group nobody (65534), as an ordinary
// user without privileges would; returns its result, or -1 when it did not finish.
inline int AsNobody(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(99);
        }
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The files that a process ("self" or a number) has open in folder and that have no
// name there (unnamed or deleted), as the system lists them under /proc.
inline std::vector<std::string> UnnamedFilesOf(const std::string& process,
                                               const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + process + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder.string() + "/", 0) == 0 &&
            target.ends_with(" (deleted)")) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// Whether the tests may act as another user (nobody) and give files to it.
inline bool CanActAsAnotherUser() {
    return ::geteuid() == 0;
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}

// The folder of a TempDir opened to every user, for tests that run as nobody.
inline void OpenToEveryone(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
}

#endif

} // namespace tarvanel::testing
