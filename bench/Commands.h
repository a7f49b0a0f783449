// What the file benchmarks do around their timings: a command run to its end (cp, mv), and a file
// system written out so that no run pays for the writing back of the one before.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace orv::bench {

// Runs the command found on PATH; true when it ran and exited with 0.
inline bool run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    return ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           ::waitpid(child, &status, 0) == child && status == 0;
}

// Writes out the file system that holds `at` (syncfs).
inline void syncFileSystem(const std::filesystem::path& at) {
    if (const int folder = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
}

}  // namespace orv::bench
