#include "platform/linux/BundleLauncher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/linux/DbusNotificationCenter.h"
#include "platform/linux/InfoPlist.h"

extern char** environ;

namespace orv::linux_platform {

namespace {

// A bundle this launcher has started: still starting (exec not yet done) with the requests that
// wait for that start, or running.
struct Started {
    bool running = false;
    std::vector<BundleLauncher::Completion> waiting;
};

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

void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace

struct BundleLauncher::State {
    State(GDBusConnection* bus_, GMainContext* wake_) : bus(bus_), wake(wake_) {}

    GDBusConnection* bus;
    GMainContext* wake;
    mutable std::mutex mutex;
    std::condition_variable idle;
    std::size_t inFlight = 0;
    std::map<std::string, Started> started;  // by bundle path

    ~State() {
        if (bus) g_object_unref(bus);
        if (wake) g_main_context_unref(wake);
    }

    enum class Claim { spawn, running, waiting };

    // Whether this request starts the bundle, finds it running, or waits for its start (then it
    // takes `completion`).
    Claim claim(const std::string& bundlePath, Completion& completion) {
        std::lock_guard lock(mutex);
        auto [entry, inserted] = started.try_emplace(bundlePath);
        if (inserted) return Claim::spawn;
        if (entry->second.running) return Claim::running;
        entry->second.waiting.push_back(std::move(completion));
        return Claim::waiting;
    }

    void complete(Completion& completion, std::error_code error) {
        completion(error);
        {
            std::lock_guard lock(mutex);
            --inFlight;
        }
        idle.notify_all();
        if (wake) g_main_context_wakeup(wake);
    }
};

BundleLauncher::BundleLauncher(GDBusConnection* bus, GMainContext* wake)
    : state_(std::make_shared<State>(bus ? static_cast<GDBusConnection*>(g_object_ref(bus)) : nullptr,
                                     wake ? g_main_context_ref(wake) : nullptr)) {}

BundleLauncher::~BundleLauncher() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->inFlight == 0; });
}

std::size_t BundleLauncher::launchesInFlight() const {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight;
}

void BundleLauncher::open(const FileURL& bundle, Completion completion) {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->inFlight;
    }
    std::thread(&BundleLauncher::launch, state_, bundle.path(), std::move(completion)).detach();
}

void BundleLauncher::launch(const std::shared_ptr<State>& state, const std::string& bundlePath, Completion completion) {
    Application application;
    if (auto error = readApplication(bundlePath, application)) return state->complete(completion, error);
    if (!application.identifier.empty() && busNameHasOwner(state->bus, application.identifier))
        return state->complete(completion, {});

    switch (state->claim(bundlePath, completion)) {
    case State::Claim::waiting: return;  // completed with the start that is under way
    case State::Claim::running: return state->complete(completion, {});
    case State::Claim::spawn: break;
    }

    pid_t pid = -1;
    const std::error_code error = spawnInOwnSession(application.executable, {application.executable}, pid);
    std::vector<Completion> waiting;
    {
        std::lock_guard lock(state->mutex);
        auto& entry = state->started.at(bundlePath);
        waiting = std::move(entry.waiting);
        if (error)
            state->started.erase(bundlePath);
        else
            entry.running = true;
    }
    state->complete(completion, error);
    for (auto& waiter : waiting) state->complete(waiter, error);
    if (error) return;

    // Reaped here, so that a later request knows when the application has ended.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(state->mutex);
    state->started.erase(bundlePath);
}

std::error_code spawnInOwnSession(const std::string& executable, const std::vector<std::string>& argv, pid_t& pid) {
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<char*> arguments;
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {errno, std::generic_category()};
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        const int saved = errno;
        closeQuietly(pipeFds[0]);
        closeQuietly(pipeFds[1]);
        return {saved, std::generic_category()};
    }

    pid = ::fork();
    if (pid < 0) {
        const int saved = errno;
        closeQuietly(pipeFds[0]);
        closeQuietly(pipeFds[1]);
        closeQuietly(devNull);
        return {saved, std::generic_category()};
    }
    if (pid == 0) {
        // The child: a session of its own, /dev/null for input and output, signals as a new
        // process has them, then exec. On failure the errno goes up the pipe.
        ::setsid();
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::fcntl(STDIN_FILENO, F_SETFD, 0);  // in case /dev/null itself landed on 0 or 1
        ::fcntl(STDOUT_FILENO, F_SETFD, 0);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // what others opened without close-on-exec
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
        ::execve(executable.c_str(), arguments.data(), environ);
        const int failure = errno;
        [[maybe_unused]] auto written = ::write(pipeFds[1], &failure, sizeof failure);
        ::_exit(127);
    }

    closeQuietly(pipeFds[1]);
    closeQuietly(devNull);
    int failure = 0;
    ssize_t got;
    while ((got = ::read(pipeFds[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    closeQuietly(pipeFds[0]);
    if (got == 0) return {};  // the pipe closed on exec

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return {got == static_cast<ssize_t>(sizeof failure) ? failure : EIO, std::generic_category()};
}

}  // namespace orv::linux_platform
