#include "apps/orv-app/newfiles/NewFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <system_error>
#include <variant>

#include "apps/orv-app/files/Descriptor.h"
#include "apps/orv-app/files/FileBytes.h"
#include "apps/orv-app/files/Handles.h"
#include "apps/orv-app/files/PendingFile.h"
#include "apps/orv-app/files/ShownName.h"
#include "apps/orv-app/newfiles/FileKinds.h"

namespace orv::app {

using files::Descriptor;
using files::StepFailure;

namespace {

constexpr mode_t fileMode = 0666;
constexpr mode_t scriptMode = 0777;
// A template's permission bits: a copy keeps no set-user-ID, set-group-ID or sticky bit.
constexpr mode_t keptTemplateBits = 0777;

std::string systemText(int error) { return std::error_code(error, std::generic_category()).message(); }

// A name or path as the person reads it in a message: quoted, and valid UTF-8 whatever its bytes.
std::string shown(const std::string& text) { return "“" + files::validUtf8(text) + "”"; }

std::string joined(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

NewFileError folderError(const std::string& folder, const StepFailure& failure) {
    return {shown(folder) + " klasörü açılamadı.", failure.detail()};
}

enum class ModeRule {
    withinUmask,  // created with the mode, less the umask (the kernel applies it)
    exact,        // the mode as it is, whatever the umask
};

// Writes what `fill` writes into a new temporary file of the folder, sets its mode, and gives it the
// first free name of `defaultName`; says where it went, or what failed.
NewFileResult place(const std::string& folder, int folderFd, const std::string& defaultName, mode_t mode, ModeRule rule,
                    const std::function<std::optional<StepFailure>(int fd)>& fill) {
    const auto placed = [&]() -> std::variant<std::string, StepFailure> {
        // Private while it is written when its mode is set afterwards.
        auto created = files::PendingFile::create(folderFd, rule == ModeRule::withinUmask ? mode : S_IRUSR | S_IWUSR);
        if (auto* failure = std::get_if<StepFailure>(&created)) return *failure;
        auto& file = std::get<files::PendingFile>(created);
        if (auto failure = fill(file.fd())) return *failure;
        if (rule == ModeRule::exact && ::fchmod(file.fd(), mode) != 0)
            return StepFailure{errno, "fchmod(" + file.temporaryName() + ")"};
        return file.placeUnderFreeName(defaultName);
    }();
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

// Writes all of `size` bytes to `fd`, across short writes and interruptions; returns errno or 0.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

NewFileResult createNewFile(const std::string& folder, std::int64_t fileKind) {
    const auto kinds = newFileKinds();
    if (fileKind < 0 || static_cast<std::uint64_t>(fileKind) >= kinds.size())
        return NewFileError{"Bilinmeyen dosya türü (" + std::to_string(fileKind) + "); yeni dosya oluşturulmadı.", {}};
    const auto index = static_cast<std::size_t>(fileKind);
    const NewFileKind& kind = kinds[index];
    const std::string name = std::string(kind.stem) + std::string(kind.extension);

    std::string content;
    try {
        content = newFileContent(index);
    } catch (const PackageError& error) {
        return NewFileError{shown(name) + " hazırlanamadı; yeni dosya oluşturulmadı.", error.what()};
    }
    auto opened = files::openFolderPath(folder, files::FolderUse::within);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return folderError(folder, *failure);
    return place(folder, std::get<Descriptor>(opened).get(), name, kind.executable ? scriptMode : fileMode,
                 ModeRule::withinUmask, [&](int fd) -> std::optional<StepFailure> {
                     if (const int error = writeAll(fd, content.data(), content.size()); error != 0)
                         return StepFailure{error, "write"};
                     return std::nullopt;
                 });
}

NewFileResult createFromTemplate(const std::string& templatesFolder, const std::string& templateName,
                                 const std::string& folder) {
    if (const auto fault = notABareName(templateName); !fault.empty())
        return NewFileError{templateName.empty()
                                ? std::string("Şablon adı eksik; yeni dosya oluşturulmadı.")
                                : shown(templateName) + " bir şablon adı değil; yeni dosya oluşturulmadı.",
                            "template name " + std::string(fault)};

    auto openedTemplates = files::openFolderPath(templatesFolder, files::FolderUse::within);
    if (auto* failure = std::get_if<StepFailure>(&openedTemplates))
        return NewFileError{"Şablonlar klasörü " + shown(templatesFolder) + " açılamadı.", failure->detail()};
    const Descriptor templatesFd = std::get<Descriptor>(std::move(openedTemplates));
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
    struct stat status = {};
    if (::fstatat(templatesFd.get(), templateName.c_str(), &status, 0) != 0) return unreadable("fstatat", errno);
    if (auto refusal = notAFile(status)) return *refusal;
    const Descriptor source(
        ::openat(templatesFd.get(), templateName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!source) return unreadable("openat", errno);
    if (::fstat(source.get(), &status) != 0) return unreadable("fstat", errno);
    if (auto refusal = notAFile(status)) return *refusal;

    auto opened = files::openFolderPath(folder, files::FolderUse::within);
    if (auto* failure = std::get_if<StepFailure>(&opened)) return folderError(folder, *failure);
    return place(folder, std::get<Descriptor>(opened).get(), templateName, status.st_mode & keptTemplateBits,
                 ModeRule::exact, [&](int fd) -> std::optional<StepFailure> {
                     auto copied = files::copyFileBytes(source.get(), fd, {});
                     if (auto* failure = std::get_if<StepFailure>(&copied))
                         return StepFailure{failure->error, failure->step + "(" + templateName + ")"};
                     return std::nullopt;
                 });
}

}  // namespace orv::app
