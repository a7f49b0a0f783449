#include "hosts/module-common/Caught.h"

#include <errno.h>

#include <exception>

#include <glib.h>

namespace orv::module_common {

namespace {
void log(const char* failed, const char* what) noexcept {
    // A message, not a warning: a file manager run with fatal warnings would end where the module
    // meant to go on.
    g_log("Orv", G_LOG_LEVEL_MESSAGE, "%s failed in %s: %s", failed, program_invocation_short_name, what);
}
}  // namespace

void logCaught(const char* failed) noexcept {
    if (!std::current_exception()) return;
    try {
        throw;
    } catch (const std::exception& caught) { log(failed, caught.what()); } catch (...) {
        log(failed, "something that is no exception was thrown");
    }
}

}  // namespace orv::module_common
