#include "apps/orv-app/shell/NotifyingTeller.h"

#include <cstdio>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;

void NotifyingTeller::tell(const OrvAction& action, const ActionError& failure) {
    const std::string line = failure.notice ? describeNotice(action.kind, failure.message)
                                            : describeFailure(action.kind, failure.message, failure.detail);
    log_.append(line);
    if (echo_) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    GNotification* notification =
        g_notification_new(failure.notice ? noticeTitle(action.kind) : failureTitle(action.kind));
    // A D-Bus string must be UTF-8, whatever an engine put in its message.
    const GCharPtr body(g_utf8_make_valid(failure.message.c_str(), static_cast<gssize>(failure.message.size())));
    g_notification_set_body(notification, body.get());
    // No id: each failure is a notification of its own, none replaces an earlier one.
    g_application_send_notification(application_, nullptr, notification);
    g_object_unref(notification);
}

}  // namespace orv::app
