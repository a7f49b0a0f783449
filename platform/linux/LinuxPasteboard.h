// The general pasteboard on Linux: the host's own plain-text store, which the host stand-in shows,
// and, where the desktop has a clipboard tool, the desktop's clipboard as well.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"

namespace orv::linux_platform {

// The command that puts its standard input on the desktop's clipboard: wl-copy under Wayland
// (WAYLAND_DISPLAY set), else xclip under X (DISPLAY set), each only when found on PATH; else none.
std::optional<std::vector<std::string>> desktopClipboardCommand();

class LinuxPasteboard final : public Pasteboard {
public:
    // With the desktop's clipboard tool, if any.
    LinuxPasteboard();
    // `clipboardCommand` gets every stored text on its standard input; none keeps the text here only.
    explicit LinuxPasteboard(std::optional<std::vector<std::string>> clipboardCommand);

    // Safe to call from any thread.
    void clearContents() override;
    // Also hands the text to the clipboard tool and waits for it to take it (the tools hand the
    // clipboard to a background process of their own and return); a failing tool changes nothing here.
    void setString(const std::string& text) override;

    std::optional<std::string> contents() const;

private:
    std::optional<std::vector<std::string>> clipboardCommand_;
    mutable std::mutex mutex_;
    std::optional<std::string> contents_;
};

}  // namespace orv::linux_platform
