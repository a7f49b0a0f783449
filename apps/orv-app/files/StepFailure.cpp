/*
 * Translates an errno for the messages: causeOf groups related errors under one cause, with failed
 * for those it does not list, and detail joins the step to the system's text for the error.
 */
#include "apps/orv-app/files/StepFailure.h"

#include <cerrno>
#include <cstring>

namespace orv::app::files {

Cause causeOf(int error) {
    switch (error) {
    case ECANCELED: return Cause::cancelled;
    case ENOSPC:
    case EDQUOT: return Cause::noSpace;
    case EROFS: return Cause::readOnly;
    case ENOENT: return Cause::gone;
    case EACCES:
    case EPERM: return Cause::denied;
    case ENAMETOOLONG: return Cause::nameTooLong;
    case EILSEQ: return Cause::badName;
    case ENOTSUP:
    case ENOSYS: return Cause::unsupported;
    case EEXIST:
    case ENOTEMPTY: return Cause::exists;
    default: return Cause::failed;
    }
}

std::string StepFailure::detail() const {
    // Without an errno the step stands alone, since strerror would add words about no error.
    if (error == 0) return step;
    return step + ": " + std::strerror(error);
}

}  // namespace orv::app::files
