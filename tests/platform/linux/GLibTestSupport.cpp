/*
 * Helpers for tests that depend on the GLib main loop, on child processes or on a mount table.
 * Waiting is done by iterating the default main context on the calling thread until a predicate
 * holds or a limit passes, so sources attached to that context go on being dispatched meanwhile.
 * Running a process builds on that wait for its asynchronous pipe traffic. The mount table is a
 * list of lines in memory, and a change to it replaces the whole file on disk.
 */
#include "tests/platform/linux/GLibTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <gio/gio.h>

namespace orv::test {

// The predicate is asked before the first iteration and again for the return value, so it must
// bear being called after it has held. A condition that comes true in the last iteration still
// counts, even past the limit.
bool runMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // A steady tick bounds each blocking iteration, so the limit is seen even when nothing happens.
    const GSourceFunc keepTicking = [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; };
    const guint tick = g_timeout_add(20, keepTicking, nullptr);
    while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

void runMainContextFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    // The doubled limit is only a backstop: for 50 ms the predicate ends the wait at the first
    // check after 50 ms, well before 100 ms.
    runMainContextUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds limit) {
    std::vector<const gchar*> arguments;
    for (const auto& argument : argv) arguments.push_back(argument.c_str());
    arguments.push_back(nullptr);
    ProcessResult result;
    GError* error = nullptr;
    GSubprocess* process =
        g_subprocess_newv(arguments.data(),
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDERR_PIPE),
                          &error);
    if (process == nullptr) {
        // A failed start is reported through the error text alone; the exit status keeps its
        // initial value.
        result.errors = error->message;
        g_error_free(error);
        return result;
    }
    struct Outcome {
        bool done = false;
        GBytes* output = nullptr;
        GBytes* errors = nullptr;
    } outcome;
    // As bytes both ways: the input may hold NUL bytes, and the output need not be UTF-8. Done once
    // both pipes have ended, which a process that the run started and that holds them delays.
    GCancellable* cancellable = g_cancellable_new();
    GBytes* inputBytes = g_bytes_new(input.data(), input.size());
    g_subprocess_communicate_async(
        process, inputBytes, cancellable,
        [](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            g_subprocess_communicate_finish(G_SUBPROCESS(source), asyncResult, &o->output, &o->errors, nullptr);
            o->done = true;
        },
        &outcome);
    g_bytes_unref(inputBytes);
    if (!runMainContextUntil([&] { return outcome.done; }, limit)) {
        g_subprocess_force_exit(process);
        g_cancellable_cancel(cancellable);
        // Cancelled, the communication completes at the next iteration; `outcome` must live till then.
        if (!runMainContextUntil([&] { return outcome.done; })) std::abort();
    } else {
        // Ended pipes do not mean an ended process, and the exit status may be read only after the
        // wait. A process ended by a signal leaves the status at its initial value.
        g_subprocess_wait(process, nullptr, nullptr);
        if (g_subprocess_get_if_exited(process)) result.exitStatus = g_subprocess_get_exit_status(process);
    }
    auto take = [](GBytes* bytes, std::string& text) {
        if (bytes == nullptr) return;
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Empty bytes may come with a null pointer, which assign must not be given.
        text.assign(data ? data : "", size);
        g_bytes_unref(bytes);
    };
    take(outcome.output, result.output);
    take(outcome.errors, result.errors);
    g_object_unref(cancellable);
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
    // The spaces on both sides keep "/mnt/a" from matching "/mnt/ab". The path must be in the
    // table; of several matching lines the first goes.
    auto byPath = [&](const std::string& line) { return line.find(" " + mountPath + " ") != std::string::npos; };
    lines_.erase(std::find_if(lines_.begin(), lines_.end(), byPath));
    write();
}

void MountTableFile::write() const {
    const auto next = path_.string() + ".next";
    {
        // The inner scope closes and flushes the stream before the rename, so a reader finds
        // either the old table or the complete new one.
        std::ofstream out(next, std::ios::trunc);
        for (const auto& line : lines_) out << line << '\n';
    }
    std::filesystem::rename(next, path_);
}

}  // namespace orv::test
