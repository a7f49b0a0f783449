// Why an action of the main application was not carried out, as every piece of Orv reports it; or,
// as a notice, what the person should know of an action that was carried out.
#pragma once

#include <string>

namespace orv::app {

struct ActionError {
    // For the person, in Turkish, naming the file or folder it concerns; valid UTF-8, so that it can
    // go into a notification as it is.
    std::string message;
    // The system's own words (errno or GError text) for the log; empty where the request itself was
    // at fault.
    std::string detail;
    // The action was carried out all the same: this is told (what a copy's target could not keep of
    // the files' metadata), but it is no failure.
    bool notice = false;
};

}  // namespace orv::app
