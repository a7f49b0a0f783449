/*
 * Answers which file systems are mounted and tells one handler when that may have changed, from
 * either of two sources. GioMountSource asks GIO for the system's table, while
 * MountTableFileSource reads a text file again on each request and passes it to parseMountTable.
 * Neither caches entries: a signal from the GIO monitor carries no table, it just runs the stored
 * handler, which calls mounts() if it wants the new state. Both connect their signal with a bare
 * pointer to themselves, so both disconnect in their destructors.
 */
#include "platform/linux/GioMountSource.h"

#include <fstream>
#include <sstream>
#include <utility>

#include <gio/gio.h>
#include <gio/gunixmounts.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::linux_platform {

namespace {

// GIO's signal emission is C: nothing thrown may leave through it. A handler that fails has missed
// this change only; the next change calls it again.
void callChangeHandler(const std::function<void()>& changed) {
    // Empty before a handler is set and again after setChangeHandler(nullptr), so a signal may
    // well find none; calling it would throw std::bad_function_call.
    if (!changed) return;
    try {
        changed();
    } catch (...) {}
}

// GLib 2.84 names the mount table's entries GUnixMountEntry throughout (g_unix_mount_entry_*) and
// deprecates the older names, the only ones of GLib 2.74.
#if GLIB_CHECK_VERSION(2, 84, 0)
GList* mountEntries() { return g_unix_mount_entries_get(nullptr); }
// The string belongs to the mount entry, so it must be copied before the entry is freed.
const char* mountPath(GUnixMountEntry* mount) { return g_unix_mount_entry_get_mount_path(mount); }
bool shownToUser(GUnixMountEntry* mount) { return g_unix_mount_entry_guess_should_display(mount) != FALSE; }
void freeMountEntry(gpointer mount) { g_unix_mount_entry_free(static_cast<GUnixMountEntry*>(mount)); }
#else
GList* mountEntries() { return g_unix_mounts_get(nullptr); }
const char* mountPath(GUnixMountEntry* mount) { return g_unix_mount_get_mount_path(mount); }
bool shownToUser(GUnixMountEntry* mount) { return g_unix_mount_guess_should_display(mount) != FALSE; }
void freeMountEntry(gpointer mount) { g_unix_mount_free(static_cast<GUnixMountEntry*>(mount)); }
#endif

class GioMountSource final : public MountSource {
public:
    GioMountSource() : monitor_(g_unix_mount_monitor_get()) {
        // Connected swapped, so that onChanged receives this source as its first argument instead
        // of the monitor.
        g_signal_connect_swapped(monitor_.get(), "mounts-changed", G_CALLBACK(&GioMountSource::onChanged), this);
    }
    // GIO shares the monitor, which can outlive this source; a handler left connected would then
    // be called with a dangling pointer. monitor_ is still held here, since members go after this
    // body.
    ~GioMountSource() override { g_signal_handlers_disconnect_by_data(monitor_.get(), this); }

    std::vector<MountEntry> mounts() const override {
        std::vector<MountEntry> entries;
        GList* list = mountEntries();
        for (GList* item = list; item != nullptr; item = item->next) {
            auto* mount = static_cast<GUnixMountEntry*>(item->data);
            entries.push_back({mountPath(mount), shownToUser(mount)});
        }
        // The list and its entries are the caller's to free. By now each path has been copied into
        // a std::string, so nothing in the result points into them.
        g_list_free_full(list, &freeMountEntry);
        return entries;
    }

    void setChangeHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    static void onChanged(GioMountSource* self) { callChangeHandler(self->changed_); }

    GObjectPtr<GUnixMountMonitor> monitor_;
    std::function<void()> changed_;
};

class MountTableFileSource final : public MountSource {
public:
    explicit MountTableFileSource(std::string path) : path_(std::move(path)) {
        GObjectPtr<GFile> file(g_file_new_for_path(path_.c_str()));
        // WATCH_MOVES also reports the file being replaced by a rename, as when a new table is
        // written beside it and moved into place. On failure the monitor is null and the error is
        // dropped: mounts() still reads the file, but the change handler is not called.
        monitor_.reset(g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr));
        if (monitor_)
            g_signal_connect_swapped(monitor_.get(), "changed", G_CALLBACK(&MountTableFileSource::onChanged), this);
    }
    ~MountTableFileSource() override {
        if (monitor_) g_signal_handlers_disconnect_by_data(monitor_.get(), this);
    }

    std::vector<MountEntry> mounts() const override {
        // A file that cannot be opened leaves the text empty, which parses to no entries, so a
        // missing table needs no case of its own.
        std::ifstream in(path_);
        std::ostringstream text;
        text << in.rdbuf();
        return parseMountTable(text.str());
    }

    void setChangeHandler(std::function<void()> changed) override { changed_ = std::move(changed); }

private:
    static void onChanged(MountTableFileSource* self) { callChangeHandler(self->changed_); }

    std::string path_;
    GObjectPtr<GFileMonitor> monitor_;
    std::function<void()> changed_;
};

// The table's escapes: "\" and three octal digits stand for one byte (space, tab, newline, "\").
std::string unescapeField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto isOctal = [&](std::size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // The bounds check in isOctal lets a backslash near the end, or one without three octal
        // digits after it, through unchanged as an ordinary character.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            // Each digit gives three bits: "\040" is 0, 4, 0, so 4 << 3 = 32, a space; "\134" is
            // 64 + 24 + 4 = 92, the backslash itself.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool hasPrefix(const std::string& path, const std::string& prefix) { return path.rfind(prefix, 0) == 0; }

bool guessShownToUser(const std::string& device, const std::string& mountPath, const std::string& type) {
    // The hidden kinds are ruled out first, so a system file system stays hidden even when it is
    // mounted below one of the folders that follow.
    if (g_unix_is_mount_path_system_internal(mountPath.c_str()) || g_unix_is_system_fs_type(type.c_str()) ||
        g_unix_is_system_device_path(device.c_str()))
        return false;
    const std::string home = g_get_home_dir();
    // The prefixes end in a slash, so "/media/usb" is shown but "/media" itself and "/mediaset"
    // are not. An empty home folder must be left out: its prefix would be "/" and match every
    // absolute path.
    return hasPrefix(mountPath, "/media/") ||
           hasPrefix(mountPath, std::string("/run/media/") + g_get_user_name() + "/") ||
           (!home.empty() && home != "/" && hasPrefix(mountPath, home + "/"));
}

}  // namespace

std::unique_ptr<MountSource> makeGioMountSource() { return std::make_unique<GioMountSource>(); }

std::unique_ptr<MountSource> makeMountTableFileSource(std::string path) {
    return std::make_unique<MountTableFileSource>(std::move(path));
}

std::vector<MountEntry> parseMountTable(const std::string& text) {
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPath, type;
        // Blank lines, comments and lines with fewer than three fields are skipped; options and
        // later fields are not read. device[0] is valid because a successful extraction yields at
        // least one character.
        if (!(fields >> device) || device[0] == '#' || !(fields >> mountPath >> type)) continue;
        // Unescaped only after the line is split at white space: "/media/My\040Disk" is one field
        // here, and would be two if it were decoded first.
        mountPath = unescapeField(mountPath);
        entries.push_back({mountPath, guessShownToUser(unescapeField(device), mountPath, unescapeField(type))});
    }
    return entries;
}

}  // namespace orv::linux_platform
