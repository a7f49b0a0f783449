#include "tests/platform/linux/GLibTestSupport.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace orv::test {

bool runMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // A steady tick bounds each blocking iteration, so the limit is seen even when nothing happens.
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

void runMainContextFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    runMainContextUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

MountTableFile::MountTableFile(std::filesystem::path path) : path_(std::move(path)) {
    lines_ = {"/dev/vda / ext4 rw,relatime 0 0", "proc /proc proc rw,nosuid 0 0", "tmpfs /run tmpfs rw,nosuid 0 0"};
    write();
}

void MountTableFile::mount(const std::string& mountPath) { addLine("/dev/sdz1 " + mountPath + " ext4 rw,nosuid 0 0"); }

void MountTableFile::addLine(const std::string& line) {
    lines_.push_back(line);
    write();
}

void MountTableFile::unmount(const std::string& mountPath) {
    auto byPath = [&](const std::string& line) { return line.find(" " + mountPath + " ") != std::string::npos; };
    lines_.erase(std::find_if(lines_.begin(), lines_.end(), byPath));
    write();
}

void MountTableFile::write() const {
    const auto next = path_.string() + ".next";
    {
        std::ofstream out(next, std::ios::trunc);
        for (const auto& line : lines_) out << line << '\n';
    }
    std::filesystem::rename(next, path_);
}

}  // namespace orv::test
