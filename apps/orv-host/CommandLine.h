// orv-host's command line: which host request to make, with which context.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Menu.h"

namespace orv::host {

extern const char* const usageText;

// Bad input: one line for standard error; orv-host then exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Invocation {
    enum class Command { interactive, help, dirs, toolbar, templates, menu, pick, handle };

    Command command = Command::interactive;
    bool json = false;
    std::optional<std::string> home;
    bool watch = false;                  // dirs
    MenuKind kind = 0;                   // menu, pick
    std::string itemPath;                // pick: titles joined by "/"
    std::int64_t tag = 0;                // handle
    std::string title;                   // handle
    std::optional<std::string> target;   // pick, handle
    std::vector<std::string> selection;  // pick, handle
};

// Throws UsageError.
Invocation parseCommandLine(const std::vector<std::string>& arguments);

// "items", "container", "sidebar", "toolbar", or any unsigned 64-bit number.
std::optional<MenuKind> parseMenuKind(std::string_view text);
// Any signed 64-bit number, in decimal.
std::optional<std::int64_t> parseTag(std::string_view text);

}  // namespace orv::host
