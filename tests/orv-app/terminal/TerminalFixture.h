// A small world for the terminal action's tests: a PATH folder of planted programs, Orv's settings
// file, the desktop's setting, and planted terminals that record how they were started.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/orv-app/terminal/Terminal.h"
#include "tests/platform/TestSupport.h"

namespace orv::test {

// How a planted terminal was started, as it wrote it down.
struct TerminalRecord {
    std::string workingDirectory;  // its physical working directory
    std::string pid, session;
    std::string input, output, errors;   // what its descriptors 0, 1 and 2 are
    std::string descriptor57;            // "open" when it inherited descriptor 57, else "closed"
    std::vector<std::string> arguments;  // after argv[0]
};

class TerminalWorld : public testing::Test {
protected:
    TemporaryFolder root;
    const std::filesystem::path bin = root.addFolder("bin");
    const std::filesystem::path settingsFile = root.path() / "config" / "settings.ini";
    const std::filesystem::path recordFile = root.path() / "record";
    std::optional<std::string> desktopTerminal;

    // On the PATH: "name" a planted terminal, "name!" a file without the executable bit, "name/" a
    // folder, "name->target" a symbolic link to target.
    void plant(const std::string& entry) const;
    // A script at `path` that writes a TerminalRecord to recordFile when it runs.
    void plantRecorder(const std::filesystem::path& path) const;
    void writeSettings(const std::string& text) const;
    orv::app::TerminalEnvironment environment() const;

    // Waits, within a generous bound, for a planted terminal's record; nothing if none came.
    std::optional<TerminalRecord> awaitRecord() const;
};

}  // namespace orv::test
