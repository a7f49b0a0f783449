// The one way the new-files engine puts a file on disk: whole or not at all, under the first free
// name, never replacing anything (the promises NewFiles.h makes, kept here once for both actions).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace orv::app {

// A system call that failed: errno, and the call's name with the entry it concerned
// ("write(.orv-Xa3…)"). The error comes first so that `StepFailure{errno, "…" + name}` reads errno
// before building the text can change it (a braced list is evaluated in order).
struct StepFailure {
    int error;
    std::string step;
};

// "Rapor" and ".docx" stand for "Rapor.docx", then "Rapor 2.docx", "Rapor 3.docx", …
struct FreeName {
    std::string stem;
    std::string extension;

    std::string numbered(unsigned number) const;
};

// Splits a name before its last dot, unless that dot starts the name (".bashrc" has no extension).
FreeName splitName(const std::string& name);

enum class ModeRule {
    withinUmask,  // created with the mode, less the umask (the kernel applies it)
    exact,        // the mode as it is, whatever the umask
};

// Writes what `fill` writes into a new temporary file of the folder `folderFd` (a descriptor, O_PATH is
// enough), flushes it, sets its mode, and gives it the first free name of `name`. Returns the name
// given, or the first step that failed; on failure no temporary file is left. `fill` returns its own
// first failure, if any.
std::variant<std::string, StepFailure> placeWholeFile(int folderFd, const FreeName& name, mode_t mode, ModeRule rule,
                                                      const std::function<std::optional<StepFailure>(int fd)>& fill);

// Writes all of `size` bytes to `fd`, across short writes and interruptions; returns errno or 0.
int writeAll(int fd, const char* data, std::size_t size);

}  // namespace orv::app
