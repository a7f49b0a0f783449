// Helpers for tests on the Linux platform: running GLib's main context for a bounded time, and
// writing a mount table the way a test mounts and unmounts without root.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glib.h>

namespace orv::test {

// Iterates the global default main context until `done` holds or `limit` has passed; whether `done`
// held. The limit is generous: it only stops a broken test from hanging.
bool runMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Iterates the global default main context for `duration`, to let late events show.
void runMainContextFor(std::chrono::milliseconds duration);

// What a finished process left behind.
struct ProcessResult {
    int exitStatus = -1;  // -1: it, or its output, did not end by itself within the limit, and it was killed
    std::string output;
    std::string errors;
};

// Runs `argv` (argv[0] found on PATH or given as a path) with `input` on its standard input and its
// output and errors in pipes, in this process's environment, while iterating the default main
// context; waits at most `limit` for it to end and for both pipes to reach their end.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "",
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// A mount table file in the format of /proc/mounts, rewritten whole (by a rename, so a reader never
// sees half a table) on every change.
class MountTableFile {
public:
    explicit MountTableFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    // A removable disk at `mountPath` (GIO shows those below /media/).
    void mount(const std::string& mountPath);
    // A line as it stands in the table.
    void addLine(const std::string& line);
    void unmount(const std::string& mountPath);

private:
    void write() const;

    std::filesystem::path path_;
    std::vector<std::string> lines_;
};

}  // namespace orv::test
