/*
 * The bundle is recognised by the names of the two folders above the executable, whose path comes
 * from the caller or from /proc/self/exe.
 */
#include "platform/linux/LinuxBundle.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace orv::linux_platform {

namespace {
std::string runningExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read gives an empty path and throws nothing.
    return error ? std::string() : path.string();
}
}  // namespace

LinuxBundle::LinuxBundle() : LinuxBundle(runningExecutable()) {}

LinuxBundle::LinuxBundle(std::string executablePath) : executablePath_(std::move(executablePath)) {}

FileURL LinuxBundle::mainBundleURL() const {
    const FileURL folder = FileURL::fileURLWithPath(executablePath_).deletingLastPathComponent();
    const FileURL contents = folder.deletingLastPathComponent();
    // "/apps/X/Contents/MacOS/x" gives "/apps/X", while "/usr/bin/x" gives "/usr/bin".
    if (folder.lastPathComponent() == "MacOS" && contents.lastPathComponent() == "Contents")
        return contents.deletingLastPathComponent();
    return folder;
}

}  // namespace orv::linux_platform
