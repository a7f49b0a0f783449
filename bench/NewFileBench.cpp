// An action received → a new file on disk: from sendAction of a `newFile` action on the Linux
// platform to the moment the file has its name in the targeted folder, made by the real Orv
// (`ORV_APP_LOG=/dev/null`) on the benchmarks' private bus. The moment is the kernel's word for it
// (inotify: a visible name created or moved in). Each iteration removes the file again, untimed,
// so that every new file takes its kind's first name. Orv then asks a file manager on the bus to
// show the file, which on this bus none does: that comes after the moment measured.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gio/gio.h>

#include "bench/BenchPlatform.h"
#include "bench/Child.h"
#include "bench/Percentiles.h"
#include "bench/TemplateFolders.h"
#include "link/ActionDelivery.h"
#include "platform/linux/DbusNotificationCenter.h"

namespace orv::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto timeout = std::chrono::seconds(5);

// Waits until `name` has an owner on the bus (or has none, with `owned` false).
bool awaitOwner(GDBusConnection* bus, std::string_view name, bool owned) {
    for (const auto start = Clock::now(); linux_platform::busNameHasOwner(bus, name) != owned;) {
        if (Clock::now() - start > timeout) return false;
        g_usleep(1000);
    }
    return true;
}

// The names that appear in a folder: created there or moved in, hidden ones left out.
class NewNames {
public:
    explicit NewNames(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~NewNames() {
        if (fd_ >= 0) ::close(fd_);
    }
    NewNames(const NewNames&) = delete;
    NewNames& operator=(const NewNames&) = delete;

    // The next visible name; none within the timeout.
    std::optional<std::string> next() {
        for (;;) {
            while (at_ < filled_) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at_);
                at_ += sizeof(inotify_event) + event->len;
                if (event->len > 0 && event->name[0] != '.') return std::string(event->name);
            }
            pollfd ready{fd_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(timeout).count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return std::nullopt;
            const auto got = ::read(fd_, buffer_, sizeof buffer_);
            if (got <= 0) return std::nullopt;
            at_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
    }

private:
    int fd_;
    alignas(inotify_event) char buffer_[4096];
    std::size_t at_ = 0, filled_ = 0;
};

void BM_ActionNewFile(benchmark::State& state) {
    BenchPlatform bench(homeWithTemplates(0));
    GDBusConnection* bus = bench.linuxPlatform().bus();
    if (bus == nullptr) {
        state.SkipWithError("no session bus (scripts/bench.sh runs the benchmarks on a private one)");
        return;
    }
    // The Orv of a benchmark before may still be leaving the bus.
    if (!awaitOwner(bus, mainAppBundleIdentifier, false)) {
        state.SkipWithError("app.orv.mac already has an owner on this bus");
        return;
    }
    // Orv throws its log away: nothing comes back through its standard output.
    Child orv(ORV_BENCH_MAIN_APP, {"ORV_APP_LOG=/dev/null"});
    if (!awaitOwner(bus, mainAppBundleIdentifier, true) || !orv.running()) {
        state.SkipWithError("Orv did not take its name on the bus");
        return;
    }
    std::string pattern = (fs::path(g_get_tmp_dir()) / "orv-newfile-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    NewNames names(folder);
    const OrvAction action{.kind = OrvAction::Kind::newFile, .path = folder.string(), .fileKind = state.range(0)};
    // The name the file took; removed again after each, untimed.
    const auto makeOne = [&]() -> std::optional<std::string> {
        sendAction(bench.platform(), action);
        return names.next();
    };
    std::error_code ignored;
    // The first actions start Orv's worker and load what the kind's writing needs.
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        const auto name = makeOne();
        if (!name) {
            fs::remove_all(folder, ignored);
            state.SkipWithError("Orv made no file");
            return;
        }
        fs::remove(folder / *name, ignored);
    }

    std::vector<double> samples;
    std::string made;
    for (auto _ : state) {
        const auto sent = Clock::now();
        const auto name = makeOne();
        const auto onDisk = Clock::now();
        if (!name) {
            state.SkipWithError("Orv made no file");
            break;
        }
        samples.push_back(microseconds(onDisk - sent));
        state.SetIterationTime(std::chrono::duration<double>(onDisk - sent).count());
        made = *name;
        fs::remove(folder / made, ignored);
    }
    fs::remove_all(folder, ignored);
    if (samples.empty()) return;
    state.counters["p50_us"] = percentile(samples, 0.50);
    state.counters["p99_us"] = percentile(samples, 0.99);
    state.SetLabel(made);
}
// 0 is a text file, 2 a Word document (a zip package written with libzip); one run each, as for
// delivery, whatever repetitions the other benchmarks are given.
BENCHMARK(BM_ActionNewFile)
    ->Arg(0)
    ->Arg(2)
    ->Iterations(500)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv::bench
