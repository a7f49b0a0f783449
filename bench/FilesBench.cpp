// The file primitives (apps/orv-app/files) beside `cp -a` on the same file: one 1 GiB file, a 1 GiB
// sparse file of 16 KiB of data, and, on an XFS image where the file system clones, a 1 GiB clone
// beside `cp --reflink=auto`. Orv's copy is the whole placement as Orv makes it: a hidden temporary,
// the bytes by the kernel, fsync, and the rename that refuses to replace. `cp -a` does not flush what
// it wrote, so it is shown twice: alone, and followed by an fsync of its copy, which is the same work
// as Orv's with the bytes on the disk. The bytes alone (no fsync) are what the copy engine pays for
// the files it puts into a folder that it builds anew and writes out once. Before each copy, untimed,
// the last one is removed and the file system written out (syncfs). The sources are made once below
// the temporary folder and read from the page cache by both.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <glib.h>

#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/PendingFile.h"
#include "bench/Commands.h"

namespace orv::bench {
namespace {

namespace fs = std::filesystem;
using app::files::Descriptor;

constexpr std::uint64_t gibibyte = 1u << 30;

// 1 MiB blocks that differ from each other, so that no layer can share or compress them.
void writeDense(const fs::path& path, std::uint64_t size) {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
    const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    for (std::uint64_t at = 0; at < size; at += block.size()) {
        block[0] = static_cast<char>(at >> 20);
        if (::pwrite(fd.get(), block.data(), block.size(), static_cast<off_t>(at)) < 0) return;
    }
}

// Four runs of 4 KiB of data in 1 GiB, as a disk image or a database file just made holds.
void writeSparse(const fs::path& path) {
    const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    const std::string data(4096, 'v');
    for (std::uint64_t at : {std::uint64_t{0}, gibibyte / 3, 2 * gibibyte / 3, gibibyte - 4096})
        if (::pwrite(fd.get(), data.data(), data.size(), static_cast<off_t>(at)) < 0) return;
    if (::ftruncate(fd.get(), static_cast<off_t>(gibibyte)) != 0) return;
}

// A folder of sources and the copies made from them, below the temporary folder or on a file system
// mounted for the benchmark.
class Folder {
public:
    explicit Folder(fs::path root) : root_(std::move(root)) {}
    const fs::path& root() const { return root_; }
    fs::path source(const char* name) const { return root_ / name; }
    // An empty folder for one copy, with nothing left to write out on its file system.
    fs::path freshDestination() const {
        fs::remove_all(root_ / "out");
        fs::create_directory(root_ / "out");
        syncFileSystem(root_);
        return root_ / "out";
    }

private:
    fs::path root_;
};

Folder& local() {
    static Folder folder = [] {
        std::string pattern = (fs::path(g_get_tmp_dir()) / "orv-files-bench-XXXXXX").string();
        Folder made(::mkdtemp(pattern.data()));
        writeDense(made.source("large.bin"), gibibyte);
        writeSparse(made.source("sparse.img"));
        return made;
    }();
    static const struct Removal {
        ~Removal() { fs::remove_all(local().root()); }
    } removal;
    return folder;
}

// An XFS image on a loop device, mounted below the temporary folder for the benchmark's life (it needs
// root and mkfs.xfs; without them the clone's benchmarks are not registered).
class XfsImage {
public:
    XfsImage() {
        std::string pattern = (fs::path(g_get_tmp_dir()) / "orv-files-bench-xfs-XXXXXX").string();
        base_ = ::mkdtemp(pattern.data());
        const fs::path image = base_ / "xfs.img";
        fs::create_directory(base_ / "mounted");
        { const Descriptor made(::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }
        fs::resize_file(image, 3 * gibibyte);
        mounted_ = run({"mkfs.xfs", "-q", image.string()}) &&
                   run({"mount", "-o", "loop", image.string(), (base_ / "mounted").string()});
        if (mounted_) writeDense(base_ / "mounted" / "large.bin", gibibyte);
    }
    ~XfsImage() {
        // The loop device goes with the last unmount.
        if (mounted_) ::umount2((base_ / "mounted").c_str(), MNT_DETACH);
        fs::remove_all(base_);
    }
    bool mounted() const { return mounted_; }
    Folder folder() const { return Folder(base_ / "mounted"); }

private:
    fs::path base_;
    bool mounted_ = false;
};

XfsImage& xfs() {
    static XfsImage image;
    return image;
}

// The copy's disk use, as the benchmark's counter.
void countDiskUse(benchmark::State& state, const fs::path& copy) {
    struct stat status = {};
    ::lstat(copy.c_str(), &status);
    state.counters["disk_KiB"] = static_cast<double>(status.st_blocks) * 512 / 1024;
}

// The source as the engine opens it: by its name in its folder's descriptor.
std::variant<app::files::OpenFile, app::files::StepFailure> openSource(const fs::path& path) {
    auto folder = app::files::openFolderPath(path.parent_path(), app::files::FolderUse::within);
    if (auto* failure = std::get_if<app::files::StepFailure>(&folder)) return *failure;
    return app::files::openFileAt(std::get<Descriptor>(folder).get(), path.filename());
}

void orvPlaced(benchmark::State& state, const Folder& folder, const char* name) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = folder.freshDestination();
        state.ResumeTiming();
        auto source = openSource(folder.source(name));
        const Descriptor into(::open(destination.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        auto pending = app::files::PendingFile::create(into.get(), 0644);
        if (!std::holds_alternative<app::files::OpenFile>(source) ||
            !std::holds_alternative<app::files::PendingFile>(pending)) {
            state.SkipWithError("could not open the source or make the temporary");
            break;
        }
        auto& file = std::get<app::files::PendingFile>(pending);
        const auto copied = app::files::copyFileBytes(std::get<app::files::OpenFile>(source).fd.get(), file.fd(), {});
        if (std::holds_alternative<app::files::StepFailure>(copied) || file.place(name)) {
            state.SkipWithError("the copy failed");
            break;
        }
        state.PauseTiming();
        countDiskUse(state, destination / name);
        state.ResumeTiming();
    }
}

void orvBytes(benchmark::State& state, const Folder& folder, const char* name) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = folder.freshDestination();
        state.ResumeTiming();
        auto source = openSource(folder.source(name));
        const Descriptor target(::open((destination / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!std::holds_alternative<app::files::OpenFile>(source) || !target ||
            std::holds_alternative<app::files::StepFailure>(
                app::files::copyFileBytes(std::get<app::files::OpenFile>(source).fd.get(), target.get(), {}))) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
}

void cp(benchmark::State& state, const Folder& folder, const char* name, const std::vector<std::string>& options,
        bool flushed) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destination = folder.freshDestination();
        state.ResumeTiming();
        std::vector<std::string> words{"cp"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(folder.source(name).string());
        words.push_back((destination / name).string());
        if (!run(words)) {
            state.SkipWithError("cp failed");
            break;
        }
        if (flushed) {
            const Descriptor copy(::open((destination / name).c_str(), O_RDONLY | O_CLOEXEC));
            ::fsync(copy.get());
        }
        state.PauseTiming();
        countDiskUse(state, destination / name);
        state.ResumeTiming();
    }
}

void BM_FileBytesOneGiB_orv(benchmark::State& state) { orvPlaced(state, local(), "large.bin"); }
void BM_FileBytesOneGiB_orvBytesOnly(benchmark::State& state) { orvBytes(state, local(), "large.bin"); }
void BM_FileBytesOneGiB_cpA(benchmark::State& state) { cp(state, local(), "large.bin", {"-a"}, false); }
void BM_FileBytesOneGiB_cpAFsync(benchmark::State& state) { cp(state, local(), "large.bin", {"-a"}, true); }
void BM_FileBytesSparse_orv(benchmark::State& state) { orvPlaced(state, local(), "sparse.img"); }
void BM_FileBytesSparse_cpA(benchmark::State& state) { cp(state, local(), "sparse.img", {"-a"}, false); }
void BM_FileBytesSparse_cpAFsync(benchmark::State& state) { cp(state, local(), "sparse.img", {"-a"}, true); }

constexpr auto milliseconds = benchmark::kMillisecond;
BENCHMARK(BM_FileBytesOneGiB_orv)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesOneGiB_orvBytesOnly)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesOneGiB_cpA)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesOneGiB_cpAFsync)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesSparse_orv)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesSparse_cpA)->Unit(milliseconds)->UseRealTime();
BENCHMARK(BM_FileBytesSparse_cpAFsync)->Unit(milliseconds)->UseRealTime();

// The clone's, where an XFS image can be made and mounted.
[[maybe_unused]] const bool clonesRegistered = [] {
    if (::geteuid() != 0 || !run({"sh", "-c", "command -v mkfs.xfs >/dev/null"})) return false;
    benchmark::RegisterBenchmark("BM_FileBytesClone_orv",
                                 [](benchmark::State& state) {
                                     if (!xfs().mounted())
                                         return state.SkipWithError("the XFS image could not be mounted");
                                     orvPlaced(state, xfs().folder(), "large.bin");
                                 })
        ->Unit(milliseconds)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_FileBytesClone_cpReflinkAuto",
                                 [](benchmark::State& state) {
                                     if (!xfs().mounted())
                                         return state.SkipWithError("the XFS image could not be mounted");
                                     cp(state, xfs().folder(), "large.bin", {"--reflink=auto"}, false);
                                 })
        ->Unit(milliseconds)
        ->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace orv::bench
