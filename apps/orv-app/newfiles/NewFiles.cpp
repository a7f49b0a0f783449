#include "apps/orv-app/newfiles/NewFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include <glib.h>

#include "apps/orv-app/newfiles/FileKinds.h"
#include "apps/orv-app/newfiles/WholeFile.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;

namespace {

constexpr mode_t fileMode = 0666;
constexpr mode_t scriptMode = 0777;
// A template's permission bits: a copy keeps no set-user-ID, set-group-ID or sticky bit.
constexpr mode_t keptTemplateBits = 0777;
constexpr std::size_t copyBufferBytes = 128 * 1024;

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

// A name or path as the person reads it in a message: quoted, and valid UTF-8 whatever its bytes.
std::string shown(const std::string& text) {
    const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return "“" + std::string(valid.get()) + "”";
}

std::string joined(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// An open descriptor, closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Enough to create, rename and link entries in the folder, also one that may not be listed.
Descriptor openFolder(const std::string& folder) {
    return Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

NewFileError folderError(const std::string& folder, int error) {
    return {shown(folder) + " klasörü açılamadı.", "open(" + folder + "): " + systemText(error)};
}

// Puts the file in the folder, and says where it went or what failed.
NewFileResult place(const std::string& folder, int folderFd, const std::string& defaultName, mode_t mode,
                    ModeRule rule, const std::function<std::optional<StepFailure>(int fd)>& fill) {
    auto placed = placeWholeFile(folderFd, splitName(defaultName), mode, rule, fill);
    if (auto* name = std::get_if<std::string>(&placed)) return CreatedFile{joined(folder, *name)};
    const auto& failure = std::get<StepFailure>(placed);
    return NewFileError{shown(folder) + " klasöründe " + shown(defaultName) + " oluşturulamadı.",
                        failure.step + ": " + systemText(failure.error)};
}

// What makes `name` other than a bare name of a folder; empty when it is one.
std::string_view notABareName(const std::string& name) {
    if (name.empty()) return "no name";
    if (name == "." || name == "..") return "names a folder itself or its parent";
    if (name.find('/') != std::string::npos) return "holds a /";
    if (name.find('\0') != std::string::npos) return "holds a NUL";
    return {};
}

std::optional<StepFailure> copyBytes(int from, int to, const std::string& templateName) {
    std::vector<char> buffer(copyBufferBytes);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return StepFailure{errno, "read(" + templateName + ")"};
        }
        if (got == 0) return std::nullopt;
        if (const int error = writeAll(to, buffer.data(), static_cast<std::size_t>(got)); error != 0)
            return StepFailure{error, "write"};
    }
}

}  // namespace

NewFileResult createNewFile(const std::string& folder, std::int64_t fileKind) {
    const auto kinds = newFileKinds();
    if (fileKind < 0 || static_cast<std::uint64_t>(fileKind) >= kinds.size())
        return NewFileError{"Bilinmeyen dosya türü (" + std::to_string(fileKind) + "); yeni dosya oluşturulmadı.",
                            {}};
    const auto index = static_cast<std::size_t>(fileKind);
    const NewFileKind& kind = kinds[index];
    const std::string name = std::string(kind.stem) + std::string(kind.extension);

    std::string content;
    try {
        content = newFileContent(index);
    } catch (const PackageError& error) {
        return NewFileError{shown(name) + " hazırlanamadı; yeni dosya oluşturulmadı.", error.what()};
    }
    const Descriptor folderFd = openFolder(folder);
    if (!folderFd) return folderError(folder, errno);
    return place(folder, folderFd.get(), name, kind.executable ? scriptMode : fileMode, ModeRule::withinUmask,
                 [&](int fd) -> std::optional<StepFailure> {
                     if (const int error = writeAll(fd, content.data(), content.size()); error != 0)
                         return StepFailure{error, "write"};
                     return std::nullopt;
                 });
}

NewFileResult createFromTemplate(const std::string& templatesFolder, const std::string& templateName,
                                 const std::string& folder) {
    if (const auto fault = notABareName(templateName); !fault.empty())
        return NewFileError{templateName.empty() ? std::string("Şablon adı eksik; yeni dosya oluşturulmadı.")
                                                 : shown(templateName) +
                                                       " bir şablon adı değil; yeni dosya oluşturulmadı.",
                            "template name " + std::string(fault)};

    const Descriptor templatesFd = openFolder(templatesFolder);
    if (!templatesFd) {
        const int error = errno;
        return NewFileError{"Şablonlar klasörü " + shown(templatesFolder) + " açılamadı.",
                            "open(" + templatesFolder + "): " + systemText(error)};
    }
    // Looked at before it is opened, so that a folder, a named pipe or a device among the templates is
    // never opened; the descriptor is looked at again, as it is what is read.
    const auto notAFile = [&](const struct stat& status) -> std::optional<NewFileError> {
        if (S_ISDIR(status.st_mode))
            return NewFileError{shown(templateName) + " bir klasör; şablonlardan yalnızca dosyalar kopyalanır. " +
                                    "Yeni dosya oluşturulmadı.",
                                {}};
        if (!S_ISREG(status.st_mode))
            return NewFileError{shown(templateName) + " sıradan bir dosya değil; kopyalanmadı.", {}};
        return std::nullopt;
    };
    const auto unreadable = [&](const char* step, int error) {
        const std::string path = joined(templatesFolder, templateName);
        return NewFileError{shown(templateName) + (error == ENOENT ? " şablonu bulunamadı." : " şablonu okunamadı."),
                            std::string(step) + "(" + path + "): " + systemText(error)};
    };
    struct stat status {};
    if (::fstatat(templatesFd.get(), templateName.c_str(), &status, 0) != 0) return unreadable("fstatat", errno);
    if (auto refusal = notAFile(status)) return *refusal;
    const Descriptor source(
        ::openat(templatesFd.get(), templateName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!source) return unreadable("openat", errno);
    if (::fstat(source.get(), &status) != 0) return unreadable("fstat", errno);
    if (auto refusal = notAFile(status)) return *refusal;

    const Descriptor folderFd = openFolder(folder);
    if (!folderFd) return folderError(folder, errno);
    return place(folder, folderFd.get(), templateName, status.st_mode & keptTemplateBits, ModeRule::exact,
                 [&](int fd) { return copyBytes(source.get(), fd, templateName); });
}

}  // namespace orv::app
