// Plain POSIX: the segments that SEEK_DATA/SEEK_HOLE find, read and written at the same offsets; the
// kernel's own ways of copying are behind KernelCopy.h.
#include "apps/orv-app/files/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "apps/orv-app/files/KernelCopy.h"

namespace orv::app::files {

namespace {

// Small enough that progress moves several times a second even on a slow disk, large enough that the
// system calls cost nothing beside the bytes.
constexpr std::uint64_t stepBytes = 8u << 20;
constexpr std::size_t bufferBytes = 256u << 10;
constexpr off_t toTheEnd = std::numeric_limits<off_t>::max();

int writeAllAt(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        at += written;
    }
    return 0;
}

class Copier {
public:
    Copier(int source, int target, const CopyControl& control) : source_(source), target_(target), control_(control) {}

    // Copies [at, end) at the same offsets, or to the source's end if that comes first; `end` may be
    // toTheEnd. Returns where it stopped.
    std::variant<off_t, StepFailure> range(off_t at, off_t end) {
        while (at < end) {
            if (control_.cancelled && control_.cancelled()) return StepFailure{ECANCELED, "cancelled"};
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(stepBytes, static_cast<std::uint64_t>(end - at)));
            ssize_t copied = 0;
            if (kernel_) {
                copied = copyRangeInKernel(source_, target_, at, want);
                if (copied < 0) {
                    if (errno == EINTR) continue;
                    if (!kernelCopyRefused(errno)) return StepFailure{errno, "copy_file_range"};
                    kernel_ = false;
                    continue;
                }
                // Some file systems (/proc's) say 0 where they have bytes: read tells.
                if (copied == 0 && !kernelCopied_) {
                    kernel_ = false;
                    continue;
                }
                kernelCopied_ = kernelCopied_ || copied > 0;
            } else {
                if (buffer_.empty()) buffer_.resize(bufferBytes);
                copied = ::pread(source_, buffer_.data(), std::min(want, buffer_.size()), at);
                if (copied < 0) {
                    if (errno == EINTR) continue;
                    return StepFailure{errno, "read"};
                }
                if (const int error = writeAllAt(target_, buffer_.data(), static_cast<std::size_t>(copied), at);
                    error != 0)
                    return StepFailure{error, "write"};
                readWritten_ = readWritten_ || copied > 0;
            }
            if (copied == 0) break;  // the source's end
            at += copied;
            written_ = at;
            startWriteBack(at, static_cast<std::uint64_t>(copied));
            tell(at);
        }
        return at;
    }

    // Hands each 8 MiB written to the disk at once, without waiting for it, so that the flush before the
    // file is named waits for the last step only, not for the whole file (which the page cache would
    // otherwise hold until then), and the progress follows the disk. A file of less than one step is
    // left to that flush alone, as one write.
    void startWriteBack(off_t end, std::uint64_t copied) {
        unflushed_ += copied;
        if (unflushed_ < stepBytes) return;
        files::startWriteBack(target_, end - static_cast<off_t>(unflushed_), static_cast<off_t>(unflushed_));
        unflushed_ = 0;
    }

    void tell(off_t at) const {
        if (control_.progress) control_.progress(static_cast<std::uint64_t>(at));
    }
    off_t written() const { return written_; }
    CopyMethod method() const { return readWritten_ ? CopyMethod::readWrite : CopyMethod::kernelCopy; }

private:
    const int source_;
    const int target_;
    const CopyControl& control_;
    bool kernel_ = true;
    bool kernelCopied_ = false;
    bool readWritten_ = false;
    off_t written_ = 0;
    std::uint64_t unflushed_ = 0;  // written since the last write-back started
    std::vector<char> buffer_;
};

// The data segments one after the other, the holes between them left unwritten; the length set at the
// end, for a hole that ends the file.
std::variant<CopiedBytes, StepFailure> copySegments(int source, int target, Copier& copier) {
    off_t at = 0;
    for (;;) {
        const off_t data = ::lseek(source, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole up to the end
            // A file system that cannot tell: the rest as if it were all data.
            auto end = copier.range(at, toTheEnd);
            if (auto* failure = std::get_if<StepFailure>(&end)) return *failure;
            return CopiedBytes{copier.method(), static_cast<std::uint64_t>(std::get<off_t>(end))};
        }
        const off_t hole = ::lseek(source, data, SEEK_HOLE);
        if (hole < 0) return StepFailure{errno, "lseek(SEEK_HOLE)"};
        if (data > at) copier.tell(data);
        auto end = copier.range(data, hole);
        if (auto* failure = std::get_if<StepFailure>(&end)) return *failure;
        at = std::get<off_t>(end);
        if (at < hole) break;  // the source became shorter
    }
    const off_t length = ::lseek(source, 0, SEEK_END);
    if (length < 0) return StepFailure{errno, "lseek(SEEK_END)"};
    if (length > copier.written() && ::ftruncate(target, length) != 0) return StepFailure{errno, "ftruncate"};
    copier.tell(length);
    return CopiedBytes{copier.method(), static_cast<std::uint64_t>(std::max(length, copier.written()))};
}

}  // namespace

std::variant<CopiedBytes, StepFailure> copyFileBytes(int source, int target, const CopyControl& control) {
    struct stat status = {};
    if (::fstat(source, &status) != 0) return StepFailure{errno, "fstat"};
    if (control.cancelled && control.cancelled()) return StepFailure{ECANCELED, "cancelled"};
    if (status.st_size > 0 && cloneInto(target, source)) {
        if (control.progress) control.progress(static_cast<std::uint64_t>(status.st_size));
        return CopiedBytes{CopyMethod::clone, static_cast<std::uint64_t>(status.st_size)};
    }
    willReadSequentially(source);
    Copier copier(source, target, control);
    // Fewer blocks than the length needs: there are holes to keep (a file of few blocks and no hole,
    // compressed or inline, only costs two lseek calls more).
    if (status.st_blocks * S_BLKSIZE < status.st_size) return copySegments(source, target, copier);
    auto end = copier.range(0, toTheEnd);
    if (auto* failure = std::get_if<StepFailure>(&end)) return *failure;
    return CopiedBytes{copier.method(), static_cast<std::uint64_t>(std::get<off_t>(end))};
}

}  // namespace orv::app::files
