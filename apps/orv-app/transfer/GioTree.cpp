/*
 * Wraps the GIO calls for querying a file and walking a folder's children, turning their results
 * into owning pointers and plain Info values. Both query() and Children pass failures on as a
 * GErrorPtr, and both fill Info through infoFrom(), except that a walk without full detail asks
 * for fewer attributes.
 */
#include "apps/orv-app/transfer/GioTree.h"

#include <algorithm>

namespace orv::app::transfer {

namespace {

constexpr const char* infoAttributes = G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_NAME
    "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_ID_FILE "," G_FILE_ATTRIBUTE_TIME_MODIFIED;
constexpr const char* walkAttributes =
    G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_SIZE;

// A negative size becomes 0; cast as it is, -1 would turn into the largest 64-bit number.
std::uint64_t sizeOf(GFileInfo* info) { return static_cast<std::uint64_t>(std::max<goffset>(0, g_file_info_get_size(info))); }

Info infoFrom(GFileInfo* info) {
    const char* id = g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_ID_FILE);
    return {g_file_info_get_file_type(info), sizeOf(info),
            static_cast<std::int64_t>(g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_TIME_MODIFIED)),
            id ? id : ""};
}

}  // namespace

FilePtr ref(GFile* file) { return FilePtr(static_cast<GFile*>(g_object_ref(file))); }
FilePtr fileFor(const std::string& path) { return FilePtr(g_file_new_for_path(path.c_str())); }
FilePtr childOf(GFile* folder, const std::string& name) { return FilePtr(g_file_get_child(folder, name.c_str())); }
// The file must have a local path: g_file_get_path() gives null for others, and a string cannot be
// built from null.
std::string pathOf(GFile* file) { return GCharPtr(g_file_get_path(file)).get(); }
std::string nameOf(GFile* file) { return GCharPtr(g_file_get_basename(file)).get(); }

bool is(const GErrorPtr& error, int code) { return error && g_error_matches(error.get(), G_IO_ERROR, code); }

std::optional<Info> query(GFile* file, GFileQueryInfoFlags how, GCancellable* cancellable, GErrorPtr& error) {
    GError* raw = nullptr;
    GObjectPtr<GFileInfo> info(g_file_query_info(file, infoAttributes, how, cancellable, &raw));
    // Also clears an error left from an earlier call when this one succeeds.
    error.reset(raw);
    if (!info) return std::nullopt;
    return infoFrom(info.get());
}

Children::Children(GFile* folder, GCancellable* cancellable, Detail detail) : cancellable_(cancellable), detail_(detail) {
    GError* raw = nullptr;
    enumerator_.reset(g_file_enumerate_children(folder, detail == full ? infoAttributes : walkAttributes,
                                                G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, cancellable, &raw));
    error_.reset(raw);
}

// Returns false both at the end and on failure; only a failure leaves error_ set.
bool Children::next(FilePtr& child, Info& info) {
    if (!enumerator_) return false;
    GFileInfo* childInfo = nullptr;
    GFile* file = nullptr;
    GError* raw = nullptr;
    if (!g_file_enumerator_iterate(enumerator_.get(), &childInfo, &file, cancellable_, &raw)) {
        error_.reset(raw);
        return false;
    }
    if (childInfo == nullptr) return false;
    // The enumerator owns `file` and drops it at the next step, so the caller gets a reference of
    // its own.
    child = ref(file);
    // Without full detail the time and id were not asked for, so they stay 0 and empty.
    if (detail_ == full) info = infoFrom(childInfo);
    else info = {g_file_info_get_file_type(childInfo), sizeOf(childInfo), 0, {}};
    return true;
}

}  // namespace orv::app::transfer
