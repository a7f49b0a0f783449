// How Orv tells a failure, or a notice: a line in its log after the action's own, and a desktop
// notification (GNotification) with the file concerned in its body. Where no notification service runs, the
// notification shows nowhere; the log still has the line.
#pragma once

#include <gio/gio.h>

#include "apps/orv-app/ActionLog.h"
#include "apps/orv-app/shell/Dispatcher.h"

namespace orv::app {

// On the main thread. `application` is registered (it sends the notifications) and, with `log`,
// outlives the teller. `echo` prints each line on standard output too, as Orv does on a terminal.
class NotifyingTeller final : public Teller {
public:
    NotifyingTeller(GApplication* application, ActionLog& log, bool echo)
        : application_(application), log_(log), echo_(echo) {}

    void tell(const OrvAction& action, const ActionError& failure) override;

private:
    GApplication* application_;
    ActionLog& log_;
    bool echo_;
};

}  // namespace orv::app
