#include "platform/linux/BundleLauncher.h"

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <utility>

#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/InfoPlist.h"

extern char** environ;

namespace orv::linux_platform {

namespace {

struct Application {
    std::string executable;
    std::string identifier;
};

std::error_code readApplication(const std::string& bundlePath, Application& application) {
    const auto info = readInfoPlist(bundlePath + "/Contents/Info.plist");
    if (!info) return std::make_error_code(std::errc::no_such_file_or_directory);
    const auto executable = info->find("CFBundleExecutable");
    // A bare file name: the executable lies in the bundle's Contents/MacOS and nowhere else.
    if (executable == info->end() || executable->second.empty() || executable->second.find('/') != std::string::npos ||
        executable->second == "." || executable->second == "..")
        return std::make_error_code(std::errc::executable_format_error);
    application.executable = bundlePath + "/Contents/MacOS/" + executable->second;
    if (auto identifier = info->find("CFBundleIdentifier"); identifier != info->end())
        application.identifier = identifier->second;
    return {};
}

// Starts `executable` and returns once exec has succeeded or failed. posix_spawn does every step of
// the child and reports the failure of any of them (the session, a descriptor, exec) as its result;
// glibc blocks all signals around the start and, in the child, sets the dispositions before the mask,
// so that no handler of this process can run there. GLib's spawning would start no session, reset
// only five dispositions and keep the signal mask, and a step added in its child setup could not
// report a failure.
std::error_code spawnApplication(const std::string& executable, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions)) return {error, std::generic_category()};
    posix_spawnattr_t attributes;
    if (const int error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return {error, std::generic_category()};
    }
    sigset_t every, none;
    sigfillset(&every);
    sigemptyset(&none);
    char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};

    int error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Also what others opened without close-on-exec.
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (error == 0)
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &every);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return {error, std::generic_category()};
}

}  // namespace

struct BundleLauncher::State {
    State(GDBusConnection* bus_, GMainContext* context_) : bus(bus_), context(context_) {}
    ~State() {
        if (bus) g_object_unref(bus);
        g_main_context_unref(context);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    GDBusConnection* bus;
    GMainContext* context;
    std::mutex mutex;
    std::condition_variable startEnded;
    std::map<std::string, bool> bundles;  // by bundle path: running (true), or being started by a request (false)

    static std::error_code start(const std::shared_ptr<State>& state, const std::string& bundlePath);

    // The child watch of an application that the launcher started; it outlives the launcher if need be.
    struct Watch {
        std::shared_ptr<State> state;
        std::string bundlePath;
    };
    static void ended(GPid, gint, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        std::lock_guard lock(watch->state->mutex);
        watch->state->bundles.erase(watch->bundlePath);
    }
};

std::error_code BundleLauncher::State::start(const std::shared_ptr<State>& state, const std::string& bundlePath) {
    Application application;
    if (auto error = readApplication(bundlePath, application)) return error;
    if (!application.identifier.empty() && busNameHasOwner(state->bus, application.identifier)) return {};

    // Made first: once the application runs, nothing may throw before the watch is attached.
    auto watch = std::make_unique<Watch>(Watch{state, bundlePath});
    {
        std::unique_lock lock(state->mutex);
        state->startEnded.wait(lock, [&] {
            const auto entry = state->bundles.find(bundlePath);
            return entry == state->bundles.end() || entry->second;
        });
        if (state->bundles.contains(bundlePath)) return {};
        state->bundles.emplace(bundlePath, false);
    }

    pid_t pid = -1;
    const std::error_code error = spawnApplication(application.executable, pid);
    {
        std::lock_guard lock(state->mutex);
        if (error)
            state->bundles.erase(bundlePath);
        else
            state->bundles.find(bundlePath)->second = true;
    }
    state->startEnded.notify_all();
    if (error) return error;

    // Reaped on the context, so that a later request knows when the application has ended.
    GSource* source = g_child_watch_source_new(pid);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&ended)), watch.release(),
                          [](gpointer data) { delete static_cast<Watch*>(data); });
    g_source_attach(source, state->context);
    g_source_unref(source);
    return {};
}

BundleLauncher::BundleLauncher(GDBusConnection* bus, GMainContext* context)
    : state_(std::make_shared<State>(bus ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr,
                                     g_main_context_ref(context ? context : g_main_context_default()))) {}

void BundleLauncher::open(const FileURL& bundle, Completion completion) {
    std::error_code result;
    try {
        result = State::start(state_, bundle.path());
    } catch (const std::bad_alloc&) {
        result = std::make_error_code(std::errc::not_enough_memory);
    } catch (const std::system_error& failure) {
        result = failure.code();
    }
    completion(result);
}

}  // namespace orv::linux_platform
