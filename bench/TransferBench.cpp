// copyTo against `cp -r` of the same sources into an empty folder of the same file system: one
// 1 GiB file, and 10,000 files of 1 KiB in 100 folders. The engine keeps every file's metadata
// (G_FILE_COPY_ALL_METADATA) and builds each under a temporary name; `cp -r` does neither, so the
// pairs show what the safety costs. The sources are made once, under $TMPDIR, and read from the
// page cache by both sides alike. Before each copy, untimed, the last one is removed and the file
// system written out, so that no copy pays for the writing back of the one before (above all of a
// gibibyte, which the small files' copy after it would otherwise meet).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glib.h>

#include "apps/orv-app/transfer/Transfer.h"

extern char** environ;

namespace orv::bench {
namespace {

namespace fs = std::filesystem;

class Sources {
public:
    Sources() {
        std::string pattern = (fs::path(g_get_tmp_dir()) / "orv-transfer-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
        std::ofstream large(largeFile(), std::ios::binary);
        for (int mebibyte = 0; mebibyte < 1024; ++mebibyte) {
            block[0] = static_cast<char>(mebibyte);
            large.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path at = smallFiles() / std::to_string(folder);
            fs::create_directories(at);
            for (int file = 0; file < 100; ++file)
                std::ofstream(at / (std::to_string(file) + ".txt"), std::ios::binary).write(block.data() + file, 1024);
        }
    }
    ~Sources() { fs::remove_all(root_); }
    fs::path largeFile() const { return root_ / "large.bin"; }
    fs::path smallFiles() const { return root_ / "small"; }
    // An empty folder for one copy, removed by the next call, on a file system with nothing left
    // to write out.
    fs::path freshDestination() {
        fs::remove_all(root_ / "out");
        fs::create_directory(root_ / "out");
        if (const int folder = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
            ::syncfs(folder);
            ::close(folder);
        }
        return root_ / "out";
    }

private:
    fs::path root_;
};

Sources& sources() {
    static Sources made;
    return made;
}

class Quiet final : public app::TransferObserver {
    void progress(const app::TransferProgress&) override {}
    app::Conflict resolve(const app::ConflictQuestion&) override { return {app::ConflictChoice::skip}; }
};

void copyTo(benchmark::State& state, const fs::path& source) {
    Quiet quiet;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = sources().freshDestination();
        state.ResumeTiming();
        const auto result = app::runTransfer({app::TransferOperation::copy, {source}, destination}, quiet, nullptr);
        if (!result.errors.empty() || result.sources.front().state != app::SourceState::done) {
            state.SkipWithError(result.errors.empty() ? "not copied" : result.errors.front().detail.c_str());
            break;
        }
    }
}

void cpR(benchmark::State& state, const fs::path& source) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = sources().freshDestination().string() + "/";
        state.ResumeTiming();
        std::vector<std::string> words{"cp", "-r", source.string(), destination};
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        int status = -1;
        if (::posix_spawnp(&child, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || status != 0) {
            state.SkipWithError("cp -r failed");
            break;
        }
    }
}

void BM_TransferOneGiB_copyTo(benchmark::State& state) { copyTo(state, sources().largeFile()); }
void BM_TransferOneGiB_cpR(benchmark::State& state) { cpR(state, sources().largeFile()); }
void BM_TransferSmallFiles_copyTo(benchmark::State& state) { copyTo(state, sources().smallFiles()); }
void BM_TransferSmallFiles_cpR(benchmark::State& state) { cpR(state, sources().smallFiles()); }

BENCHMARK(BM_TransferOneGiB_copyTo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferOneGiB_cpR)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferSmallFiles_copyTo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransferSmallFiles_cpR)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orv::bench
