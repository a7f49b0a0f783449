// Whether well-known names on a bus have an owner, answered without a round trip to the bus daemon:
// the first question about a name asks the daemon once (NameHasOwner) and starts watching the name's
// owner (NameOwnerChanged); every later answer comes from what the watch has seen.
//
// The watch is a filter on the connection, which GDBus runs on its own worker thread as each message
// arrives: the answers stay current in a process that never iterates its main loop (a one-shot
// command that sends at once after it starts). An answer is as fresh as the last message that has
// reached this process; an owner change still on its way through the socket is not seen yet, just as
// it would not be by a NameHasOwner reply that the daemon sent before the change.
#pragma once

#include <memory>
#include <string_view>

#include <gio/gio.h>

namespace orv::linux_platform {

class BusNameOwners {
public:
    // Watches on `bus`, which it keeps a reference to; with no bus (null) no name has an owner.
    explicit BusNameOwners(GDBusConnection* bus);
    // Stops every watch. Any thread.
    ~BusNameOwners();
    BusNameOwners(const BusNameOwners&) = delete;
    BusNameOwners& operator=(const BusNameOwners&) = delete;

    // Whether `name` has an owner; false for a string that is not a bus name and once the connection
    // has closed. The first question about a name blocks for the daemon's answer; the later ones do
    // not reach the bus. Safe to call from any thread, also from several at once.
    bool hasOwner(std::string_view name) const;

private:
    struct Names;
    struct Filter;
    // The filter: on GDBus's worker thread, for every message that comes in.
    static GDBusMessage* onMessage(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer filter);

    GDBusConnection* bus_;
    std::shared_ptr<Names> names_;  // shared with the filter, which may still run after it is removed
    guint filter_ = 0;
};

}  // namespace orv::linux_platform
