/*
 * Takes one failed action or notice from its log line to the person's eyes in two steps. `tell`
 * writes the log first, so that record does not depend on the bus, then asks asynchronously who
 * owns the notification name. The answer reaches `onServerAnswer`, which hands it to `show` to
 * pick the notification, the window or standard error. Between the steps a heap-allocated Told
 * carries the texts, since the action and its failure may be gone by then.
 */
#include "apps/orv-app/shell/NotifyingTeller.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;
using linux_platform::GErrorPtr;
using linux_platform::GObjectPtr;

// One failure, while the bus is asked whether a notification server runs.
struct NotifyingTeller::Told {
    NotifyingTeller* teller;
    std::string title;
    std::string body;
};

NotifyingTeller::NotifyingTeller(GApplication* application, ActionLog& log, ShowWindow showWindow)
    : application_(application), log_(log), showWindow_(std::move(showWindow)) {}

// A question still out ends in `onServerAnswer` as cancelled, where its Told is freed and `teller`
// is not touched.
NotifyingTeller::~NotifyingTeller() { g_cancellable_cancel(cancellable_.get()); }

void NotifyingTeller::tell(const OrvAction& action, const ActionError& failure) {
    const std::string line = failure.notice ? describeNotice(action.kind, failure.message)
                                            : describeFailure(action.kind, failure.message, failure.detail);
    log_.append(line);
    // A D-Bus string must be UTF-8, whatever an engine put in its message.
    const GCharPtr body(g_utf8_make_valid(failure.message.c_str(), static_cast<gssize>(failure.message.size())));
    g_dbus_connection_call(
        g_application_get_dbus_connection(application_), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &NotifyingTeller::onServerAnswer,
        new Told{this, failure.notice ? noticeTitle(action.kind) : failureTitle(action.kind), body.get()});
}

void NotifyingTeller::onServerAnswer(GObject* bus, GAsyncResult* result, gpointer data) {
    // Owns the Told from here, so every return below frees it.
    const std::unique_ptr<Told> told(static_cast<Told*>(data));
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (answer == nullptr) {
        const GErrorPtr failed(error);
        // The teller is gone.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // The question itself failed, so no server is assumed: the window still tells the failure.
        told->teller->show(told->title, told->body, false);
        return;
    }
    gboolean owned = false;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    told->teller->show(told->title, told->body, owned != 0);
}

void NotifyingTeller::show(const std::string& title, const std::string& body, bool serverRuns) {
    if (serverRuns) {
        const GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
        g_notification_set_body(notification.get(), body.c_str());
        // No id: each failure is a notification of its own, none replaces an earlier one.
        g_application_send_notification(application_, nullptr, notification.get());
        return;
    }
    // Orv stays while the window does.
    g_application_hold(application_);
    // The callback captures this pointer, not `this`, because the window may close after the
    // teller is gone.
    GApplication* application = application_;
    if (showWindow_(title, body, [application] { g_application_release(application); })) return;
    // Nothing was shown, so `closed` will not come to give the hold back.
    g_application_release(application_);
    std::fprintf(stderr, "Orv: %s: %s\n", title.c_str(), body.c_str());
}

}  // namespace orv::app
