// Small helpers for the new-files engine's tests: a temporary folder, a folder's entries and a file's
// bytes, and a program run to its end.
#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/orv-app/newfiles/NewFiles.h"
#include "tests/platform/TestSupport.h"

namespace orv::app::test {

// The tests' temporary folder (tests/platform/TestSupport.h), its paths as the engine takes them.
class TemporaryFolder {
public:
    const std::string& path() const { return path_; }
    // Makes the folder `name` inside, and returns its path.
    std::string folder(const std::string& name) const { return folder_.addFolder(name).string(); }

private:
    orv::test::TemporaryFolder folder_;
    std::string path_ = folder_.path().string();
};

// The names in `folder`, hidden ones included.
std::set<std::string> entries(const std::string& folder);
std::string readBytes(const std::string& path);
// Every entry below `folder` by its path from there, with what it is: "file 0644 <bytes>",
// "folder 0755", "link <target>", "other".
std::map<std::string, std::string> snapshot(const std::string& folder);
void writeBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644);
mode_t modeOf(const std::string& path);

// Sets the umask for the scope, and puts back the one before.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

struct ProgramRun {
    int exitStatus;      // -1 when the program could not be started or did not exit by itself
    std::string output;  // standard output and standard error, or why it could not be started
};
// Runs `argv` in `folder` to its end, its output collected.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder);

// The path made, or a test failure that shows the error.
std::string createdPath(const NewFileResult& result);
// The error returned, or a test failure that shows the path made.
NewFileError failure(const NewFileResult& result);

}  // namespace orv::app::test
