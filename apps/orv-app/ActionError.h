// Why an action of the main application was not carried out, as every piece of Orv reports it.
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
};

}  // namespace orv::app
