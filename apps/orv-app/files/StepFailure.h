// What the file primitives and the engines return when a step fails: a value, never an exception, that
// keeps errno's meaning (ENOSPC, EXDEV, EPERM, ECANCELED for a cancel, …) and says why in a cause that the
// person's words are made from, with the entry it concerns.
#pragma once

#include <optional>
#include <string>

namespace orv::app::files {

// Why a step failed, as the messages tell it. Most causes are what the kernel's errno says; some are
// what Orv found itself, whatever the errno was.
enum class Cause {
    failed,            // an error with no words of its own: the detail has the system's
    cancelled,         // ECANCELED: the person stopped the work
    noSpace,           // ENOSPC, EDQUOT
    readOnly,          // EROFS
    gone,              // ENOENT: the entry is no longer where it was
    denied,            // EACCES, EPERM
    nameTooLong,       // ENAMETOOLONG
    badName,           // EILSEQ, EINVAL of a name the file system refuses
    unsupported,       // ENOTSUP, ENOSYS, EOPNOTSUPP: a kind of entry the target cannot hold
    exists,            // EEXIST: the name is taken
    changedMeanwhile,  // the name no longer holds what the walk or the question saw
};

// The cause errno `error` means.
Cause causeOf(int error);

// The errno of the call that failed, and the call with the entry it concerned
// ("write(.orv-Xa3…)", "mknodat(sda1)"); the cause, unless errno says it; and the path of the entry,
// for messages only, where the step knows it. The error comes first so that `StepFailure{errno, "…" +
// name}` reads errno before building the text can change it (a braced list is evaluated in order).
struct StepFailure {
    int error;
    std::string step;
    std::optional<Cause> found = std::nullopt;  // a cause Orv found itself
    std::string path = {};

    Cause cause() const { return found ? *found : causeOf(error); }
    // The system's words: "openat(sub): Too many levels of symbolic links".
    std::string detail() const;
};

// The entry `path` no longer holds what was seen there; `step` is the look that showed it.
inline StepFailure changedMeanwhile(int error, std::string step, std::string path = {}) {
    return {error, std::move(step), Cause::changedMeanwhile, std::move(path)};
}

// A step that returns nothing when it succeeds.
using StepResult = std::optional<StepFailure>;

}  // namespace orv::app::files
