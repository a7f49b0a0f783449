/*
 * Builds the small file tree a terminal test needs and reads back what a planted program wrote
 * when it ran. Programs and settings are planted first, then environment() points the code under
 * test at them, and awaitRecord() is called after a start. The planted script and the reader share
 * one file and one layout, so a field added to one side must be added at the same place in the
 * other.
 */
#include "tests/orv-app/terminal/TerminalFixture.h"

#include <chrono>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace orv::test {

namespace fs = std::filesystem;

void TerminalWorld::plant(const std::string& entry) const {
    // In "x-terminal-emulator->xterm" the arrow is at 19, so the link's name is the first 19
    // characters and the target starts at 21. The target stays relative and so resolves beside the
    // link, in bin.
    if (const auto arrow = entry.find("->"); arrow != std::string::npos) {
        fs::create_symlink(entry.substr(arrow + 2), bin / entry.substr(0, arrow));
    } else if (entry.ends_with('/')) {
        fs::create_directory(bin / entry.substr(0, entry.size() - 1));
    } else if (entry.ends_with('!')) {
        plantRecorder(bin / entry.substr(0, entry.size() - 1));
        fs::permissions(bin / entry.substr(0, entry.size() - 1), fs::perms::owner_read | fs::perms::owner_write);
    } else {
        plantRecorder(bin / entry);
    }
}

void TerminalWorld::plantRecorder(const fs::path& path) const {
    // The record is written whole under another name and then renamed, so that it appears complete.
    // The working directory comes first, ended by pwd's own line feed, and every other field after a
    // NUL, so that no name can be mistaken for a separator.
    const std::string record = recordFile.string();
    // The descriptors are read through /proc/$$, the script's own process, since readlink's own
    // output is the pipe of the substitution. The unnamed stream closes at the end of the
    // statement, so the script is complete before it becomes executable.
    std::ofstream(path)
        << "#!/bin/sh\n"
           "if [ -e /proc/$$/fd/57 ]; then inherited=open; else inherited=closed; fi\n"
           "in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)\n"
           "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
           "{ pwd -P; printf '\\0%s' \"$$\" \"$sid\" \"$in\" \"$out\" \"$err\" \"$inherited\" \"$@\"; } > '"
        << record << ".part' && mv '" << record << ".part' '" << record << "'\n";
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void TerminalWorld::writeSettings(const std::string& text) const {
    fs::create_directories(settingsFile.parent_path());
    std::ofstream(settingsFile) << text;
}

orv::app::TerminalEnvironment TerminalWorld::environment() const {
    // The desktop's setting is read when the function is called, so the result must not outlive
    // this fixture.
    return {settingsFile.string(), bin.string(), [this] { return desktopTerminal; }};
}

std::optional<TerminalRecord> TerminalWorld::awaitRecord() const {
    // Watching starts before the first look for the file, so a rename that falls between the look
    // and the poll still wakes it.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0) return std::nullopt;
    ::inotify_add_watch(watch, root.path().c_str(), IN_MOVED_TO);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(recordFile)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{watch, POLLIN, 0};
        // Reading only empties the queue, so that the next poll waits again; the loop's own test
        // decides whether the record is there.
        if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            [[maybe_unused]] const auto ignored = ::read(watch, events, sizeof events);
        }
    }
    ::close(watch);
    if (!fs::exists(recordFile)) return std::nullopt;

    std::ifstream input(recordFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << input.rdbuf();
    const std::string text = bytes.str();
    std::vector<std::string> fields;
    // An empty last argument still yields a field, because the NUL before it is there. For the
    // last field the length runs past the end, and substr cuts it to what is left.
    for (std::size_t start = 0;;) {
        const auto end = text.find('\0', start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.size() < 7 || !fields[0].ends_with('\n')) return std::nullopt;
    // Removes only pwd's line feed: a folder whose name ends in one arrives with two and keeps its
    // own.
    fields[0].pop_back();
    return TerminalRecord{fields[0], fields[1], fields[2], fields[3],
                          fields[4], fields[5], fields[6], {fields.begin() + 7, fields.end()}};
}

}  // namespace orv::test
