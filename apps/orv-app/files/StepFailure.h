// What the file primitives return when a system call fails: a value, never an exception, that keeps
// errno's meaning (ENOSPC, EXDEV, EPERM, ECANCELED for a cancel, …) for the caller to word.
#pragma once

#include <optional>
#include <string>

namespace orv::app::files {

// The errno of the call that failed, and the call with the entry it concerned
// ("write(.orv-Xa3…)", "mknodat(sda1)"). The error comes first so that `StepFailure{errno, "…" + name}`
// reads errno before building the text can change it (a braced list is evaluated in order).
struct StepFailure {
    int error;
    std::string step;
};

// A step that returns nothing when it succeeds.
using StepResult = std::optional<StepFailure>;

}  // namespace orv::app::files
