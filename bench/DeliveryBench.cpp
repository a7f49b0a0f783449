// Delivery over the real session bus: from sendAction to the moment the main application's stand-in
// (Orv) has written the action it received, beside the same-sized bare GDBus signal sent with
// emit-and-flush and received by a receiver without any of the extension's code. Each iteration
// sends one of each, and makes the running check that sendAction makes before it posts once more on
// its own, so all three see the same bus at the same moment; the counters give their percentiles and
// the ratios to the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include "bench/BenchPlatform.h"
#include "bench/FloorSignal.h"
#include "bench/TemplateFolders.h"
#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

extern char** environ;

namespace orv::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto replyTimeout = std::chrono::seconds(5);

// A child process whose standard output comes back through a pipe, read line by line. Ended with
// SIGTERM when destroyed.
class Child {
public:
    Child(const std::string& executable, const std::vector<std::string>& environment) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = executable;
        char* argv[] = {program.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        out_ = pipeEnds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The next line, without its line feed; none when the child says nothing for `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        for (;;) {
            if (const auto end = buffered_.find('\n'); end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            pollfd ready{out_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(timeout.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return std::nullopt;
            char chunk[4096];
            const auto got = ::read(out_, chunk, sizeof chunk);
            if (got <= 0) return std::nullopt;
            buffered_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

double microseconds(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

double percentile(std::vector<double> samples, double fraction) {
    std::ranges::sort(samples);
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples.size()));
    return samples[std::min(rank, samples.size() - 1)];
}

void emitFloorSignal(GDBusConnection* bus, const std::string& object) {
    g_dbus_connection_emit_signal(bus, nullptr, floorSignalPath, floorSignalInterface, floorSignalMember,
                                  g_variant_new("(ss)", floorSignalName, object.c_str()), nullptr);
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void BM_ActionDelivery(benchmark::State& state) {
    BenchPlatform bench(homeWithTemplates(0));
    GDBusConnection* bus = bench.linuxPlatform().bus();
    if (bus == nullptr) {
        state.SkipWithError("no session bus (scripts/bench.sh runs the benchmarks on a private one)");
        return;
    }
    if (linux_platform::busNameHasOwner(bus, mainAppBundleIdentifier)) {
        state.SkipWithError("app.orv.mac already has an owner on this bus");
        return;
    }
    // Orv writes each action it receives to its log, here its standard output.
    Child orv(ORV_BENCH_MAIN_APP, {"ORV_APP_LOG=/dev/stdout"});
    Child floorReceiver(ORV_BENCH_FLOOR_RECEIVER, {});
    if (floorReceiver.readLine(replyTimeout) != floorReceiverReady) {
        state.SkipWithError("the floor's receiver did not start");
        return;
    }
    for (const auto start = Clock::now(); !linux_platform::busNameHasOwner(bus, mainAppBundleIdentifier);) {
        if (!orv.running() || Clock::now() - start > replyTimeout) {
            state.SkipWithError("Orv did not take its name on the bus");
            return;
        }
        g_usleep(1000);
    }

    const OrvAction action{.kind = OrvAction::Kind::terminal, .path = "/Users/user/Projects"};
    const std::string text = *jsonText(action);
    const auto deliverAction = [&] {
        sendAction(bench.platform(), action);
        // Orv logs the action, then carries it out on a worker: the line that tells how a terminal
        // in a folder of no machine failed may come before the next action's.
        for (;;) {
            const auto line = orv.readLine(replyTimeout);
            if (!line || !line->starts_with("failed:")) return line == text;
        }
    };
    const auto deliverFloor = [&] {
        emitFloorSignal(bus, text);
        return floorReceiver.readLine(replyTimeout) == text;
    };
    // The first deliveries set up the match rules' caches and the connections' buffers.
    for (int warmUp = 0; warmUp < 200; ++warmUp) {
        if (!deliverAction() || !deliverFloor()) {
            state.SkipWithError("a delivery did not arrive as sent");
            return;
        }
    }

    std::vector<double> delivery, floor, runningCheck;
    for (auto* samples : {&delivery, &floor, &runningCheck}) samples->reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto sent = Clock::now();
        const bool delivered = deliverAction();
        const auto received = Clock::now();
        const bool floorDelivered = deliverFloor();
        const auto floorReceived = Clock::now();
        const bool running = bench.platform().workspace.runningApplicationCount(mainAppBundleIdentifier) > 0;
        const auto checked = Clock::now();
        if (!delivered || !floorDelivered || !running) {
            state.SkipWithError("a delivery did not arrive as sent");
            return;
        }
        delivery.push_back(microseconds(received - sent));
        floor.push_back(microseconds(floorReceived - received));
        runningCheck.push_back(microseconds(checked - floorReceived));
        state.SetIterationTime(std::chrono::duration<double>(received - sent).count());
    }
    state.counters["p50_us"] = percentile(delivery, 0.50);
    state.counters["p99_us"] = percentile(delivery, 0.99);
    state.counters["floor_p50_us"] = percentile(floor, 0.50);
    state.counters["floor_p99_us"] = percentile(floor, 0.99);
    state.counters["p99_vs_floor"] = state.counters["p99_us"] / state.counters["floor_p99_us"];
    state.counters["p50_vs_floor"] = state.counters["p50_us"] / state.counters["floor_p50_us"];
    state.counters["running_check_p50_us"] = percentile(runningCheck, 0.50);
    state.counters["running_check_p99_us"] = percentile(runningCheck, 0.99);
    state.SetLabel("terminal action, " + std::to_string(text.size()) + "-byte object");
}
// One run of 10,000 actions, whatever repetitions the other benchmarks are given.
BENCHMARK(BM_ActionDelivery)->Iterations(10'000)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv::bench
