// What the tests of the stand-in applications share: where the built bundles are, a private bus with
// the environment that the started applications inherit, Orv's log, and Orv started by hand.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/linux/GObjectPtr.h"
#include "tests/platform/TestSupport.h"
#include "tests/platform/linux/GLibTestSupport.h"
#include "tests/platform/linux/PrivateSessionBus.h"

namespace orv::test {

inline const std::string hostExecutable = ORV_HOST_EXECUTABLE;
inline const std::string appExecutable = ORV_APP_EXECUTABLE;
inline const std::string appBundle = ORV_APP_BUNDLE_DIR;
inline const std::string extensionBundle = ORV_EXTENSION_BUNDLE_DIR;
inline const std::string mainAppName = "app.orv.mac";

// The bytes of a file below /proc; empty, or cut short, when its process is gone or is going (reading
// one of a process that ends meanwhile fails part way).
std::string procFileText(const std::filesystem::path& path);

// A private bus, named in DBUS_SESSION_BUS_ADDRESS for every process the test starts, and Orv's log
// in a folder of the test's own (ORV_APP_LOG). The Orv that a test starts carries out what it gets
// without touching the person's desktop: no display (its windows then refuse, as they do on a
// machine without one), and a config and a state folder of the test's own (the terminal setting is
// `true`).
class PrivateBusTest : public testing::Test {
protected:
    PrivateBusTest();
    ~PrivateBusTest() override;

    // Orv's lines so far for the actions it received, one each, in order; the lines it adds after an
    // action that failed ("failed: …") or was refused ("refused: …") are left out.
    std::vector<std::string> logLines() const;
    // Waits (generously) until the log has `count` such lines; returns them.
    std::vector<std::string> waitForLogLines(std::size_t count) const;
    // Orv's "failed: …" lines so far.
    std::vector<std::string> failureLines() const;
    // What the Orvs the test started wrote on standard error so far.
    std::string errorText() const;
    // Orv's "refused: …" lines so far.
    std::vector<std::string> refusalLines() const;

    // Starts Orv as a person would and waits until it owns its name.
    void startMainApplication();
    // Kills the Orv it started, as a crash or a power cut would end it, and waits until it is gone.
    void killMainApplication();

    TemporaryFolder folder;
    ScopedEnvironment environment;
    PrivateSessionBus bus;
    std::filesystem::path logPath = folder.path() / "state/orv/actions.log";
    std::filesystem::path journalPath = folder.path() / "state/orv/transfers";
    std::filesystem::path errorsPath = folder.path() / "orv.errors";

private:
    linux_platform::GObjectPtr<GSubprocess> mainApplication_;
};

}  // namespace orv::test
