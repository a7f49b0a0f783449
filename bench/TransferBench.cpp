// copyTo against `cp -a` of the same sources into an empty folder of the same file system (one
// 1 GiB file, and 10,000 files of 4 KiB in 100 folders), and moveTo of those small files from the disk
// to a tmpfs (/dev/shm) against `mv`. The engine builds each file and folder under a temporary name,
// and a move writes the copies out to the disk (syncfs) before it removes a source; `cp -a` and `mv`
// do neither, so the pairs show what the safety costs. The sources are read from the page cache by
// both sides alike. Before each run, untimed, the last copy is removed (a move's sources made again)
// and the file systems written out, so that no run pays for the writing back of the one before.
//
// Each benchmark's label is the GIO file system of the process: GVfs's (GDaemonVfs) on a session bus
// where GVfs is installed, as in every GNOME, Cinnamon and MATE session, or GIO's own (GLocalVfs)
// with GIO_USE_VFS=local; scripts/bench.sh runs them both ways.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "apps/orv-app/transfer/Transfer.h"
#include "bench/Commands.h"

namespace orv::bench {
namespace {

namespace fs = std::filesystem;

class Sources {
public:
    Sources() {
        std::string pattern = (fs::path(g_get_tmp_dir()) / "orv-transfer-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::string shm = "/dev/shm/orv-transfer-bench-XXXXXX";
        memory_ = ::mkdtemp(shm.data());
        block_.assign(1 << 20, '\0');
        for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>(i * 2654435761u >> 13);
        std::ofstream large(largeFile(), std::ios::binary);
        for (int mebibyte = 0; mebibyte < 1024; ++mebibyte) {
            block_[0] = static_cast<char>(mebibyte);
            large.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        }
        plantSmallFiles(smallFiles());
    }
    ~Sources() {
        fs::remove_all(root_);
        fs::remove_all(memory_);
    }
    fs::path largeFile() const { return root_ / "large.bin"; }
    fs::path smallFiles() const { return root_ / "small"; }
    fs::path moved() const { return root_ / "moved"; }
    // An empty folder for one copy, removed by the next call, on a file system with nothing left
    // to write out.
    fs::path freshDestination() {
        fs::remove_all(root_ / "out");
        fs::create_directory(root_ / "out");
        syncFileSystem(root_);
        return root_ / "out";
    }
    // The small files again at moved() on the disk, and an empty folder on the tmpfs to move them to.
    fs::path freshMove() {
        fs::remove_all(moved());
        fs::remove_all(memory_ / "out");
        plantSmallFiles(moved());
        fs::create_directory(memory_ / "out");
        syncFileSystem(root_);
        return memory_ / "out";
    }

private:
    void plantSmallFiles(const fs::path& at) const {
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path in = at / std::to_string(folder);
            fs::create_directories(in);
            for (int file = 0; file < 100; ++file)
                std::ofstream(in / (std::to_string(file) + ".txt"), std::ios::binary).write(block_.data() + file, 4096);
        }
    }

    fs::path root_, memory_;
    std::string block_;
};

Sources& sources() {
    static Sources made;
    return made;
}

class Quiet final : public app::TransferObserver {
    void progress(const app::TransferProgress&) override {}
    app::Conflict resolve(const app::ConflictQuestion&) override { return {app::ConflictChoice::skip}; }
};

// GIO's file system in this process, which GIO chooses once.
const char* vfsName() { return G_OBJECT_TYPE_NAME(g_vfs_get_default()); }

void engine(benchmark::State& state, app::TransferOperation operation, const fs::path& source) {
    Quiet quiet;
    state.SetLabel(vfsName());
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination =
            operation == app::TransferOperation::copy ? sources().freshDestination() : sources().freshMove();
        state.ResumeTiming();
        const auto result = app::runTransfer({operation, {source}, destination}, quiet, nullptr);
        if (!result.errors.empty() || result.sources.front().state != app::SourceState::done) {
            state.SkipWithError(result.errors.empty() ? "not done" : result.errors.front().detail.c_str());
            break;
        }
    }
}

void cpA(benchmark::State& state, const fs::path& source) {
    state.SetLabel(vfsName());
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = sources().freshDestination().string() + "/";
        state.ResumeTiming();
        if (!run({"cp", "-a", source.string(), destination})) {
            state.SkipWithError("cp -a failed");
            break;
        }
    }
}

void mv(benchmark::State& state, const fs::path& source) {
    state.SetLabel(vfsName());
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = sources().freshMove().string() + "/";
        state.ResumeTiming();
        if (!run({"mv", source.string(), destination})) {
            state.SkipWithError("mv failed");
            break;
        }
    }
}

void BM_TransferOneGiB_copyTo(benchmark::State& state) {
    engine(state, app::TransferOperation::copy, sources().largeFile());
}
void BM_TransferOneGiB_cpA(benchmark::State& state) { cpA(state, sources().largeFile()); }
void BM_TransferSmallFiles_copyTo(benchmark::State& state) {
    engine(state, app::TransferOperation::copy, sources().smallFiles());
}
void BM_TransferSmallFiles_cpA(benchmark::State& state) { cpA(state, sources().smallFiles()); }
void BM_TransferSmallFilesToTmpfs_moveTo(benchmark::State& state) {
    engine(state, app::TransferOperation::move, sources().moved());
}
void BM_TransferSmallFilesToTmpfs_mv(benchmark::State& state) { mv(state, sources().moved()); }

BENCHMARK(BM_TransferOneGiB_copyTo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferOneGiB_cpA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferSmallFiles_copyTo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferSmallFiles_cpA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferSmallFilesToTmpfs_moveTo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TransferSmallFilesToTmpfs_mv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace orv::bench
