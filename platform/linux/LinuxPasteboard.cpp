/*
 * Text is kept in memory under a mutex and, when there is a clipboard command, is also written to
 * that tool's standard input. The command is settled at construction, by default from the
 * environment and the search path. Reads come from memory alone, so they do not show what other
 * programs copy.
 */
#include "platform/linux/LinuxPasteboard.h"

#include <utility>

#include <gio/gio.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

bool isSet(const char* variable) {
    const char* value = g_getenv(variable);
    return value != nullptr && *value != '\0';
}

std::optional<std::string> programOnPath(const char* name) {
    GCharPtr path(g_find_program_in_path(name));
    if (!path) return std::nullopt;
    return std::string(path.get());
}

}  // namespace

std::optional<std::vector<std::string>> desktopClipboardCommand() {
    // Without wl-copy the search goes on to X11, since a Wayland session may set DISPLAY too.
    if (isSet("WAYLAND_DISPLAY"))
        if (auto wlCopy = programOnPath("wl-copy")) return std::vector<std::string>{*wlCopy};
    if (isSet("DISPLAY"))
        if (auto xclip = programOnPath("xclip")) return std::vector<std::string>{*xclip, "-selection", "clipboard"};
    return std::nullopt;
}

LinuxPasteboard::LinuxPasteboard() : LinuxPasteboard(desktopClipboardCommand()) {}

LinuxPasteboard::LinuxPasteboard(std::optional<std::vector<std::string>> clipboardCommand)
    : clipboardCommand_(std::move(clipboardCommand)) {}

void LinuxPasteboard::clearContents() {
    std::lock_guard lock(mutex_);
    contents_.reset();
}

void LinuxPasteboard::setString(const std::string& text) {
    {
        // The lock covers the assignment only, so readers do not wait for the tool.
        std::lock_guard lock(mutex_);
        contents_ = text;
    }
    if (!clipboardCommand_ || clipboardCommand_->empty()) return;

    std::vector<const gchar*> argv;
    for (const auto& argument : *clipboardCommand_) argv.push_back(argument.c_str());
    // The array borrows the command's strings and must end in a null pointer.
    argv.push_back(nullptr);
    // Its output would mix with the host's own; the tool's background process keeps none of ours.
    GObjectPtr<GSubprocess> tool(g_subprocess_newv(
        argv.data(),
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                      G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        nullptr));
    // If the tool cannot start, the text is still held in memory.
    if (!tool) return;
    GBytes* input = g_bytes_new(text.data(), text.size());
    // This writes the input, closes the pipe so that the tool sees its end, and waits for the tool
    // to exit.
    g_subprocess_communicate(tool.get(), input, nullptr, nullptr, nullptr, nullptr);
    g_bytes_unref(input);
}

std::optional<std::string> LinuxPasteboard::contents() const {
    std::lock_guard lock(mutex_);
    return contents_;
}

}  // namespace orv::linux_platform
