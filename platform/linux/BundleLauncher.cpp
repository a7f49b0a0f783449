#include "platform/linux/BundleLauncher.h"

#include <cassert>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/linux/InfoPlist.h"
#include "platform/linux/MainContextThread.h"
#include "platform/linux/WorkerJob.h"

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
    auto executable = bundleExecutable(bundlePath, *info);
    if (!executable) return std::make_error_code(std::errc::executable_format_error);
    application.executable = std::move(*executable);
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
        error =
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &every);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return {error, std::generic_category()};
}

struct Read {
    std::error_code error;
    Application application;
};

struct Spawn {
    std::error_code error;
    pid_t pid = -1;
};

std::error_code failureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error& error) { return error.code(); } catch (...) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
}

}  // namespace

// Everything below runs on the launcher's context, but for the work handed to GIO's worker threads.
// The state outlives the launcher while a worker's result or a child watch is still to come; once
// the launcher is gone it only reaps what it started.
struct BundleLauncher::State : std::enable_shared_from_this<State> {
    State(const BusNameOwners& busNames_, GMainContext* context_)
        : busNames(&busNames_), context(g_main_context_ref(context_ ? context_ : g_main_context_default())) {}
    ~State() { g_main_context_unref(context); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // One launch under way, with every request that waits for it.
    struct Launch {
        Launch() = default;
        Launch(const Launch&) = delete;
        Launch& operator=(const Launch&) = delete;
        ~Launch() {
            if (timeout == nullptr) return;
            g_source_destroy(timeout);
            g_source_unref(timeout);
        }

        std::vector<Completion> waiters;
        Application application;
        BusNameOwners::Subscription owner;
        GSource* timeout = nullptr;  // while waiting for the started application to own its name
        bool starting = false;       // while a worker starts the process
    };

    Launch* launch(const std::string& bundlePath) {
        const auto found = launches.find(bundlePath);
        return found == launches.end() ? nullptr : found->second.get();
    }

    void open(const std::string& bundlePath, Completion completion) {
        if (Launch* joined = launch(bundlePath)) {
            joined->waiters.push_back(std::move(completion));
            return;
        }
        launches.emplace(bundlePath, std::make_unique<Launch>())
            .first->second->waiters.push_back(std::move(completion));
        WorkerJob<Read>::run(
            [bundlePath] {
                Read read;
                try {
                    read.error = readApplication(bundlePath, read.application);
                } catch (...) { read.error = failureOf(std::current_exception()); }
                return read;
            },
            [self = shared_from_this(), bundlePath](Read& read) { self->applicationRead(bundlePath, read); });
    }

    void applicationRead(const std::string& bundlePath, Read& read) {
        Launch* pending = launch(bundlePath);
        if (pending == nullptr) return;
        if (read.error) return finish(bundlePath, read.error);
        pending->application = std::move(read.application);
        if (pending->application.identifier.empty() || !busNames->isConnected()) {
            if (running.contains(bundlePath)) return finish(bundlePath, {});
            return start(bundlePath, *pending);
        }
        std::weak_ptr<State> weakSelf = weak_from_this();
        pending->owner =
            busNames->subscribe(pending->application.identifier, context, [weakSelf, bundlePath](bool owned) {
                if (auto self = weakSelf.lock()) self->ownerKnown(bundlePath, owned);
            });
    }

    void ownerKnown(const std::string& bundlePath, bool owned) {
        Launch* pending = launch(bundlePath);
        if (pending == nullptr) return;
        if (owned) return finish(bundlePath, {});
        if (pending->starting || pending->timeout != nullptr) return;
        // Started by this launcher and still starting up: it only has to own its name.
        if (running.contains(bundlePath)) return awaitOwner(bundlePath, *pending);
        start(bundlePath, *pending);
    }

    void start(const std::string& bundlePath, Launch& pending) {
        pending.starting = true;
        WorkerJob<Spawn>::run(
            [executable = pending.application.executable] {
                Spawn spawn;
                try {
                    spawn.error = spawnApplication(executable, spawn.pid);
                } catch (...) { spawn.error = failureOf(std::current_exception()); }
                return spawn;
            },
            [self = shared_from_this(), bundlePath](Spawn& spawn) { self->started(bundlePath, spawn); });
    }

    void started(const std::string& bundlePath, const Spawn& spawn) {
        if (!spawn.error) watchChild(bundlePath, spawn.pid);
        Launch* pending = launch(bundlePath);
        // Gone when the name found an owner meanwhile, or with the launcher.
        if (pending == nullptr) return;
        pending->starting = false;
        if (spawn.error) return finish(bundlePath, spawn.error);
        if (pending->application.identifier.empty() || !busNames->isConnected()) return finish(bundlePath, {});
        awaitOwner(bundlePath, *pending);
    }

    void awaitOwner(const std::string& bundlePath, Launch& pending) {
        struct Waiting {
            std::weak_ptr<State> state;
            std::string bundlePath;
        };
        GSource* timeout = g_timeout_source_new_seconds(static_cast<guint>(ownershipWait.count()));
        g_source_set_callback(
            timeout,
            [](gpointer data) -> gboolean {
                const auto* waiting = static_cast<Waiting*>(data);
                if (auto self = waiting->state.lock())
                    self->finish(waiting->bundlePath, std::make_error_code(std::errc::timed_out));
                return G_SOURCE_REMOVE;
            },
            new Waiting{weak_from_this(), bundlePath}, [](gpointer data) { delete static_cast<Waiting*>(data); });
        pending.timeout = timeout;
        g_source_attach(timeout, context);
    }

    // Reaped on the context, so that a later request knows when the application has ended.
    void watchChild(const std::string& bundlePath, pid_t pid) {
        struct Watch {
            std::shared_ptr<State> state;
            std::string bundlePath;
        };
        running.insert(bundlePath);
        GSource* source = g_child_watch_source_new(pid);
        g_source_set_callback(
            source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(+[](GPid, gint, gpointer data) {
                auto* watch = static_cast<Watch*>(data);
                watch->state->ended(watch->bundlePath);
            })),
            new Watch{shared_from_this(), bundlePath}, [](gpointer data) { delete static_cast<Watch*>(data); });
        g_source_attach(source, context);
        g_source_unref(source);
    }

    void ended(const std::string& bundlePath) {
        running.erase(bundlePath);
        if (Launch* pending = launch(bundlePath); pending != nullptr && !pending->starting)
            finish(bundlePath, std::make_error_code(std::errc::no_such_process));
    }

    void finish(const std::string& bundlePath, std::error_code error) {
        const auto found = launches.find(bundlePath);
        std::unique_ptr<Launch> done = std::move(found->second);
        launches.erase(found);
        for (auto& completion : done->waiters) {
            try {
                std::move(completion)(error);
            } catch (...) {}
        }
    }

    const BusNameOwners* busNames;  // null once the launcher is gone
    GMainContext* context;
    std::map<std::string, std::unique_ptr<Launch>> launches;  // by bundle path
    std::set<std::string> running;                            // the bundles it started that have not ended
};

BundleLauncher::BundleLauncher(const BusNameOwners& busNames, GMainContext* context)
    : state_(std::make_shared<State>(busNames, context)) {}

BundleLauncher::~BundleLauncher() {
    state_->launches.clear();
    state_->busNames = nullptr;
}

void BundleLauncher::open(const FileURL& bundle, Completion completion) {
    assert(runsMainContext(state_->context));
    state_->open(bundle.path(), std::move(completion));
}

std::size_t BundleLauncher::pendingCount() const { return state_->launches.size(); }

}  // namespace orv::linux_platform
