#include "tests/platform/linux/GLibTestSupport.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include <gio/gio.h>
#include <glib/gstdio.h>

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

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input, std::chrono::milliseconds limit) {
    std::vector<const gchar*> arguments;
    for (const auto& argument : argv) arguments.push_back(argument.c_str());
    arguments.push_back(nullptr);
    ProcessResult result;
    // Standard error goes to a file: a process it starts may keep it open for longer (an application
    // that a launch started inherits it), and a pipe would not end before that one does.
    gchar* errorsPath = nullptr;
    const int errorsFd = g_file_open_tmp("orv-test-errors-XXXXXX", &errorsPath, nullptr);
    if (errorsFd >= 0) g_close(errorsFd, nullptr);
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE));
    if (errorsPath != nullptr) g_subprocess_launcher_set_stderr_file_path(launcher, errorsPath);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, arguments.data(), &error);
    g_object_unref(launcher);
    auto readErrors = [&] {
        if (errorsPath == nullptr) return;
        gchar* text = nullptr;
        if (g_file_get_contents(errorsPath, &text, nullptr, nullptr)) result.errors += text;
        g_free(text);
        g_unlink(errorsPath);
        g_free(errorsPath);
    };
    if (process == nullptr) {
        result.errors = error->message;
        g_error_free(error);
        readErrors();
        return result;
    }
    struct Outcome {
        bool done = false;
        GBytes* output = nullptr;
    } outcome;
    // As bytes both ways: the input may hold NUL bytes, and the output need not be UTF-8.
    GBytes* inputBytes = g_bytes_new(input.data(), input.size());
    g_subprocess_communicate_async(
        process, inputBytes, nullptr,
        [](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            g_subprocess_communicate_finish(G_SUBPROCESS(source), asyncResult, &o->output, nullptr, nullptr);
            o->done = true;
        },
        &outcome);
    g_bytes_unref(inputBytes);
    if (!runMainContextUntil([&] { return outcome.done; }, limit)) {
        g_subprocess_force_exit(process);
        runMainContextUntil([&] { return outcome.done; });
    } else {
        g_subprocess_wait(process, nullptr, nullptr);
        if (g_subprocess_get_if_exited(process)) result.exitStatus = g_subprocess_get_exit_status(process);
    }
    if (outcome.output) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(outcome.output, &size));
        result.output.assign(data ? data : "", size);
        g_bytes_unref(outcome.output);
    }
    readErrors();
    g_object_unref(process);
    return result;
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
