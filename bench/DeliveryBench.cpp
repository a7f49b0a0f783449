// Delivery over the real session bus: from sendAction to the moment the main application's stand-in
// (Orv) has written the action it received, beside the same-sized bare GDBus signal sent with
// emit-and-flush and received by a receiver without any of the extension's code. Each iteration
// sends one of each, and makes the running check that sendAction makes before it posts once more on
// its own, so all three see the same bus at the same moment; the counters give their percentiles and
// the ratios to the floor, and the sender's own part of each path: until sendAction returns (the
// running check, the JSON text, the post written out to the bus) and until the floor's emit and flush do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "bench/BenchPlatform.h"
#include "bench/Child.h"
#include "bench/FloorSignal.h"
#include "bench/Percentiles.h"
#include "bench/TemplateFolders.h"
#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace orv::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto replyTimeout = std::chrono::seconds(5);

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
    Clock::time_point actionSent, floorSent;
    const auto deliverAction = [&] {
        sendAction(bench.platform(), action);
        actionSent = Clock::now();
        // Orv logs the action, then carries it out on a worker: the line that tells how a terminal
        // in a folder of no machine failed may come before the next action's.
        for (;;) {
            const auto line = orv.readLine(replyTimeout);
            if (!line || !line->starts_with("failed:")) return line == text;
        }
    };
    const auto deliverFloor = [&] {
        emitFloorSignal(bus, text);
        floorSent = Clock::now();
        return floorReceiver.readLine(replyTimeout) == text;
    };
    // The first deliveries set up the match rules' caches and the connections' buffers.
    for (int warmUp = 0; warmUp < 200; ++warmUp) {
        if (!deliverAction() || !deliverFloor()) {
            state.SkipWithError("a delivery did not arrive as sent");
            return;
        }
    }

    std::vector<double> delivery, floor, runningCheck, sending, floorSending;
    for (auto* samples : {&delivery, &floor, &runningCheck, &sending, &floorSending})
        samples->reserve(static_cast<std::size_t>(state.max_iterations));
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
        sending.push_back(microseconds(actionSent - sent));
        floorSending.push_back(microseconds(floorSent - received));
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
    state.counters["send_p50_us"] = percentile(sending, 0.50);
    state.counters["send_p99_us"] = percentile(sending, 0.99);
    state.counters["floor_send_p50_us"] = percentile(floorSending, 0.50);
    state.counters["floor_send_p99_us"] = percentile(floorSending, 0.99);
    state.SetLabel("terminal action, " + std::to_string(text.size()) + "-byte object");
}
// One run of 10,000 actions, whatever repetitions the other benchmarks are given.
BENCHMARK(BM_ActionDelivery)->Iterations(10'000)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv::bench
