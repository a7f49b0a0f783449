// A file as a file manager describes it to its module, for the modules' tests and benchmarks: an
// object of its own that implements the library's file-info interface and answers what each library
// asks of a file (its location and folder, its type and, by the library's own call, whether it can be
// written: Thunar reads that from the file's GIO attributes). Nothing is read from the disk.
// `Library` names the library's `FileInfo`, its `FileInfoInterface` and `fileInfoType()`.
#pragma once

#include <string>

#include <gio/gio.h>

#include "platform/linux/GObjectPtr.h"

namespace orv::test {

template <class Library>
class ModuleFileInfo {
public:
    using FileInfo = typename Library::FileInfo;

    // A file at `location`, which it takes; a folder when `directory`; one the file manager reports as
    // writable when `writable`.
    static linux_platform::GObjectPtr<FileInfo> make(GFile* location, bool directory, bool writable) {
        auto* info = static_cast<Instance*>(g_object_new(type(), nullptr));
        info->location = location;
        info->directory = directory ? TRUE : FALSE;
        info->writable = writable ? TRUE : FALSE;
        return linux_platform::GObjectPtr<FileInfo>(reinterpret_cast<FileInfo*>(info));
    }

private:
    struct Instance {
        GObject parent;
        GFile* location;
        gboolean directory;
        gboolean writable;
    };
    struct Class {
        GObjectClass parent;
    };

    static Instance* self(FileInfo* info) { return reinterpret_cast<Instance*>(info); }

    template <class Interface>
    static void answer(Interface* fileInfo) {
        fileInfo->get_name = [](FileInfo* info) { return g_file_get_basename(self(info)->location); };
        fileInfo->get_uri = [](FileInfo* info) { return g_file_get_uri(self(info)->location); };
        fileInfo->get_uri_scheme = [](FileInfo* info) { return g_file_get_uri_scheme(self(info)->location); };
        fileInfo->is_directory = [](FileInfo* info) { return self(info)->directory; };
        fileInfo->get_location = [](FileInfo* info) { return G_FILE(g_object_ref(self(info)->location)); };
        if constexpr (requires { fileInfo->is_gone; }) fileInfo->is_gone = [](FileInfo*) -> gboolean { return FALSE; };
        if constexpr (requires { fileInfo->get_parent_location; })
            fileInfo->get_parent_location = [](FileInfo* info) { return g_file_get_parent(self(info)->location); };
        if constexpr (requires { fileInfo->get_parent_uri; })
            fileInfo->get_parent_uri = [](FileInfo* info) -> gchar* {
                linux_platform::GObjectPtr<GFile> parent(g_file_get_parent(self(info)->location));
                return parent ? g_file_get_uri(parent.get()) : nullptr;
            };
        if constexpr (requires { fileInfo->can_write; })
            fileInfo->can_write = [](FileInfo* info) { return self(info)->writable; };
        if constexpr (requires { fileInfo->get_file_info; })
            fileInfo->get_file_info = [](FileInfo* info) {
                GFileInfo* attributes = g_file_info_new();
                g_file_info_set_attribute_boolean(attributes, G_FILE_ATTRIBUTE_ACCESS_CAN_WRITE, self(info)->writable);
                return attributes;
            };
        if constexpr (requires { fileInfo->get_file_type; })
            fileInfo->get_file_type = [](FileInfo* info) {
                return self(info)->directory ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
            };
    }

    static GType type() {
        static const GType registered = [] {
            const GTypeInfo info{
                sizeof(Class),
                nullptr,
                nullptr,
                [](gpointer klass, gpointer) {
                    static_cast<GObjectClass*>(klass)->finalize = [](GObject* object) {
                        g_object_unref(reinterpret_cast<Instance*>(object)->location);
                        G_OBJECT_CLASS(g_type_class_peek(G_TYPE_OBJECT))->finalize(object);
                    };
                },
                nullptr,
                nullptr,
                sizeof(Instance),
                0,
                nullptr,
                nullptr,
            };
            // One type for each library in the process, named after its interface.
            const std::string name = std::string("OrvTest") + g_type_name(Library::fileInfoType());
            const GType type = g_type_register_static(G_TYPE_OBJECT, name.c_str(), &info, static_cast<GTypeFlags>(0));
            const GInterfaceInfo fileInfo{
                [](gpointer iface, gpointer) { answer(static_cast<typename Library::FileInfoInterface*>(iface)); },
                nullptr, nullptr};
            g_type_add_interface_static(type, Library::fileInfoType(), &fileInfo);
            return type;
        }();
        return registered;
    }
};

}  // namespace orv::test
