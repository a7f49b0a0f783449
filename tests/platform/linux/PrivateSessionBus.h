// A session bus of a test's own: a dbus-daemon on a socket in a temporary folder, so that no test ever
// talks to the machine's bus. The daemon, and the applications it still sees owning a name, are ended
// with the bus.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include <gio/gio.h>

#include "platform/linux/GObjectPtr.h"
#include "tests/platform/TestSupport.h"

namespace orv::test {

class PrivateSessionBus {
public:
    // Starts the daemon and waits for its address; throws when it cannot.
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }

    // A new connection of the test's own.
    linux_platform::GObjectPtr<GDBusConnection> connect() const;

    // The process that owns `name`, if one does.
    std::optional<pid_t> ownerOf(const std::string& name) const;

    // Stops the daemon (SIGSTOP), as a hung or overloaded daemon stops answering, and lets it go on
    // (SIGCONT). The bus goes on when the test ends, stopped or not.
    void stopDaemon() const;
    void continueDaemon() const;

    // Ends the owner of `name` with SIGTERM, if it was started for this test, and waits until the
    // name is free.
    void endOwnerOf(const std::string& name) const;

private:
    TemporaryFolder folder_;
    linux_platform::GObjectPtr<GSubprocess> daemon_;
    std::string address_;
    linux_platform::GObjectPtr<GDBusConnection> watcher_;
};

}  // namespace orv::test
