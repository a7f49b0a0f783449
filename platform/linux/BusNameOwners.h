// Whether well-known names on a bus have an owner, answered without ever waiting for the bus daemon:
// the first question about a name starts its watch (a match rule for NameOwnerChanged, then the
// question NameHasOwner, both sent without waiting) and is answered "not known yet"; from then on
// every answer comes from what the watch has seen.
//
// The watch is a filter on the connection, which GDBus runs on its own worker thread as each message
// arrives, the daemon's reply to the question included: the answers stay current in a process that
// never iterates its main loop (a one-shot command that sends at once after it starts). An answer is
// as fresh as the last message that has reached this process; an owner change still on its way
// through the socket is not seen yet, just as it would not be by a NameHasOwner reply that the daemon
// sent before the change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <gio/gio.h>

namespace orv::linux_platform {

class BusNameOwners {
public:
    // Watches on `bus`, which it keeps a reference to; with no bus (null) no name has an owner.
    explicit BusNameOwners(GDBusConnection* bus);
    // Stops every watch and ends every subscription. Any thread.
    ~BusNameOwners();
    BusNameOwners(const BusNameOwners&) = delete;
    BusNameOwners& operator=(const BusNameOwners&) = delete;

    // Starts watching `name` unless it is watched already, and returns without waiting. Any thread.
    void watch(std::string_view name) const;

    // Whether `name` has an owner, or none while neither the daemon's answer nor a change of the
    // owner has come in yet. Starts the watch. Known to have none: a string that is not a bus name,
    // any name without a bus, and every name once the connection has closed. Never waits; safe to
    // call from any thread, also from several at once.
    std::optional<bool> hasOwner(std::string_view name) const;

    // Whether owners can be seen at all: false without a bus and once the connection has closed, when
    // no name can come to have an owner. Any thread.
    bool isConnected() const;

    // Ends its subscription when destroyed; destroy it on the thread that iterates the subscription's
    // context. The watch may go first.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class BusNameOwners;
        struct Subscriber;
        explicit Subscription(std::shared_ptr<Subscriber> subscriber) : subscriber_(std::move(subscriber)) {}
        std::shared_ptr<Subscriber> subscriber_;
    };

    // Calls `observer` on `context` with whether `name` has an owner: once the answer is known (on the
    // context's next iteration when it is known already), then after every change, until the
    // subscription ends. Starts the watch. Subscribe on the thread that iterates `context`: the
    // observer is told through a main queue of its own there (GLibMainQueue.h).
    [[nodiscard]] Subscription subscribe(std::string_view name, GMainContext* context,
                                         std::function<void(bool hasOwner)> observer) const;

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
