/*
 * Runs one check as a chain of asynchronous steps: ask the daemon for the sender's process number,
 * look at its /proc folder on a worker, then ask the daemon again and compare the numbers. One
 * Check passes from callback to callback and holds what the steps share; each branch either gives
 * the verdict and stops or starts the next step. The remaining functions turn a process's maps and
 * a folder's listing into FileIdentity values, so that a `look` can compare the two without
 * trusting path names.
 */
#include "platform/linux/PeerProcess.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "platform/linux/GObjectPtr.h"
#include "platform/linux/WorkerJob.h"

namespace orv::linux_platform {

namespace {

// The next field of `line` (separated by spaces), taken off its front.
std::string_view nextField(std::string_view& line) {
    // Leading spaces are skipped first, so a run of spaces counts as one separator: "  a  b" gives
    // "a" and leaves "  b". Once nothing but spaces is left, every further call gives an empty
    // field.
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return line = {};
    line.remove_prefix(start);
    const auto end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

template <typename Number>
bool readNumber(std::string_view text, Number& number, int base) {
    // The whole text must be the number: "12x" stops before the x and fails, and so does a value
    // too large for `Number`.
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "7f10-7f20 r-xp 00001000 fd:01 1234 /usr/lib/a.so" gives major 253, minor 1 and inode 1234. The
// path is never read, so spaces in it do no harm.
std::optional<FileIdentity> mappedFile(std::string_view line) {
    nextField(line);  // the addresses
    nextField(line);  // the permissions
    nextField(line);  // the offset
    const std::string_view device = nextField(line);
    const std::string_view inode = nextField(line);
    const auto colon = device.find(':');
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long number = 0;
    // The device numbers are hexadecimal in maps, the inode decimal.
    if (colon == std::string_view::npos || !readNumber(device.substr(0, colon), major, 16) ||
        !readNumber(device.substr(colon + 1), minor, 16) || !readNumber(inode, number, 10) || number == 0)
        return std::nullopt;
    // Packed as st_dev is, so it can be compared with the identities filesIn takes from fstatat.
    return FileIdentity{makedev(major, minor), static_cast<ino_t>(number)};
}

// The daemon's word on the process behind a connection: its number, or why there is none.
struct Credentials {
    bool cancelled = false;
    std::optional<guint32> process;
    std::string failure;
};

Credentials credentialsOf(GObject* bus, GAsyncResult* result) {
    GError* rawError = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &rawError);
    const GErrorPtr error(rawError);
    // Cancellation is told apart from a failure here, because it must end in a verdict that
    // decides nothing instead of a refusal.
    if (reply == nullptr)
        return {g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE, std::nullopt,
                std::string("the bus does not tell who sent it: ") + (error ? error->message : "no answer")};
    GVariant* credentials = g_variant_get_child_value(reply, 0);
    Credentials read;
    // The lookup also fails when the entry is not an unsigned 32-bit number; `process` then stays
    // empty, which callers treat as a refusal.
    if (guint32 process = 0; g_variant_lookup(credentials, "ProcessID", "u", &process)) read.process = process;
    else read.failure = "the bus knows no process of the sender";
    // The child is a reference of its own, so both are released; the number has already been
    // copied out.
    g_variant_unref(credentials);
    g_variant_unref(reply);
    return read;
}

struct Check {
    GObjectPtr<GDBusConnection> bus;
    std::string uniqueName;
    GObjectPtr<GCancellable> cancellable;
    std::function<Refusal(int)> look;
    std::function<void(PeerVerdict)> verdict;
    // The daemon's first answer, kept for comparison with the second.
    guint32 process = 0;
};

using HeldCheck = std::shared_ptr<Check>;

void askCredentials(HeldCheck check, GAsyncReadyCallback then) {
    // Taken before `check` is moved into the call's user data: arguments are evaluated in no fixed
    // order, while the Check itself stays where it is.
    Check& asking = *check;
    g_dbus_connection_call(asking.bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionCredentials", g_variant_new("(s)", asking.uniqueName.c_str()),
                           G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, -1, asking.cancellable.get(), then,
                           new HeldCheck(std::move(check)));
}

// Frees the heap-held pointer that askCredentials made. GIO calls back once per call, so each is
// taken exactly once.
HeldCheck takeCheck(gpointer data) {
    const std::unique_ptr<HeldCheck> held(static_cast<HeldCheck*>(data));
    return std::move(*held);
}

void onCredentialsAgain(GObject* bus, GAsyncResult* result, gpointer data) {
    const HeldCheck check = takeCheck(data);
    const Credentials again = credentialsOf(bus, result);
    if (again.cancelled) return check->verdict({true, std::nullopt});
    // A sender the daemon no longer knows has an empty `process`, which differs from the stored
    // number as well.
    if (again.process != check->process)
        return check->verdict({false, "the sender went away while its process was looked at"});
    check->verdict({});
}

void onCredentials(GObject* bus, GAsyncResult* result, gpointer data) {
    HeldCheck check = takeCheck(data);
    const Credentials credentials = credentialsOf(bus, result);
    if (credentials.cancelled) return check->verdict({true, std::nullopt});
    if (!credentials.process) return check->verdict({false, credentials.failure});
    check->process = *credentials.process;
    // The worker gets its own copies of `look` and the number; the Check is used again only in the
    // completion, back on the caller's context.
    WorkerJob<Refusal>::run(
        [look = check->look, process = check->process]() -> Refusal {
            const std::string folder = "/proc/" + std::to_string(process);
            const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0) return "the sender's process is gone";
            // The descriptor is only lent: it is closed as soon as `look` returns, so `look` must
            // neither close nor keep it.
            Refusal refusal = look(descriptor);
            ::close(descriptor);
            return refusal;
        },
        [check](Refusal& refusal) {
            // The worker does not watch the cancellable, so a cancellation during the look shows
            // only here. It comes before the refusal, so a cancelled check never reports one.
            if (g_cancellable_is_cancelled(check->cancellable.get())) return check->verdict({true, std::nullopt});
            if (refusal) return check->verdict({false, std::move(refusal)});
            askCredentials(check, &onCredentialsAgain);
        });
}

}  // namespace

std::vector<FileIdentity> mappedFiles(std::string_view maps) {
    std::vector<FileIdentity> files;
    while (!maps.empty()) {
        const auto end = std::min(maps.find('\n'), maps.size());
        const auto file = mappedFile(maps.substr(0, end));
        // A last line without a newline has `end` at the size, and the minimum keeps the removal
        // within the text.
        maps.remove_prefix(std::min(end + 1, maps.size()));
        // A library usually has several mappings, one per segment; only the first adds its file.
        if (file && std::ranges::find(files, *file) == files.end()) files.push_back(*file);
    }
    return files;
}

std::optional<std::vector<FileIdentity>> filesMappedBy(int processFolder) {
    // Opened relative to the held folder, so the process number is not resolved a second time.
    const int file = ::openat(processFolder, "maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::string maps;
    std::array<char, 16384> buffer{};
    ssize_t count = 0;
    while ((count = ::read(file, buffer.data(), buffer.size())) > 0)
        maps.append(buffer.data(), static_cast<std::size_t>(count));
    ::close(file);
    // The loop ends with 0 at the end of the file and -1 on an error. A partly read list is
    // dropped, as it could lack the file sought.
    if (count != 0) return std::nullopt;
    return mappedFiles(maps);
}

std::vector<FileIdentity> filesIn(const std::string& folder) {
    std::vector<FileIdentity> files;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return files;
    // From here the listing owns the descriptor and closedir closes it; only when this fails must
    // it be closed by hand.
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return files;
    }
    for (const dirent* entry = nullptr; (entry = ::readdir(listing)) != nullptr;) {
        struct stat status = {};
        // Links are not followed, so they are left out like folders, "." and "..". An entry that
        // vanished since it was listed fails the call and is skipped.
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            files.push_back({status.st_dev, status.st_ino});
    }
    ::closedir(listing);
    return files;
}

void checkPeerProcess(GDBusConnection* bus, const std::string& uniqueName, GCancellable* cancellable,
                      std::function<Refusal(int processFolder)> look, std::function<void(PeerVerdict)> verdict) {
    // The Check holds its own references and a copy of the name, so the caller's may go while the
    // check runs.
    auto check = std::make_shared<Check>(
        Check{refGObject(bus), uniqueName, refGObject(cancellable), std::move(look), std::move(verdict)});
    askCredentials(std::move(check), &onCredentials);
}

}  // namespace orv::linux_platform
