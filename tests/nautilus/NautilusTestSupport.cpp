/*
 * Plays the part of GNOME Files for the module's tests: it describes files to the module, loads
 * the built library and reads back the menus it gives. File descriptions are GObjects whose
 * interface functions answer from a stored location and two flags, so a test can describe a file
 * the disk doesn't have. The first request for the provider's type loads the library through a
 * type module and keeps that type for the process, and new providers are made from it. The home
 * folder is replaced during static initialization, before any of this runs.
 */
#include "tests/nautilus/NautilusTestSupport.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "templates/Templates.h"
#include "tests/platform/TestSupport.h"

namespace orv::test {

namespace {

using linux_platform::GCharPtr;
using linux_platform::GObjectPtr;

// The file as GNOME Files would describe it; only what a module reads of a file is answered.
struct TestFileInfo {
    // Must stay the first member: GObject, interface and instance pointers are cast to one another
    // without any offset.
    GObject parent;
    // A reference this object owns, released in finalize.
    GFile* location;
    gboolean directory;
    gboolean writable;
};
struct TestFileInfoClass {
    GObjectClass parent;
};

TestFileInfo* self(NautilusFileInfo* info) { return reinterpret_cast<TestFileInfo*>(info); }

void initFileInfo(gpointer iface, gpointer) {
    auto* fileInfo = static_cast<NautilusFileInfoInterface*>(iface);
    fileInfo->is_gone = [](NautilusFileInfo*) -> gboolean { return FALSE; };
    fileInfo->get_name = [](NautilusFileInfo* info) { return g_file_get_basename(self(info)->location); };
    fileInfo->get_uri = [](NautilusFileInfo* info) { return g_file_get_uri(self(info)->location); };
    fileInfo->get_uri_scheme = [](NautilusFileInfo* info) { return g_file_get_uri_scheme(self(info)->location); };
    fileInfo->is_directory = [](NautilusFileInfo* info) { return self(info)->directory; };
    // The caller gets a reference of its own, so the location stays valid for it even after this
    // object is gone.
    fileInfo->get_location = [](NautilusFileInfo* info) { return G_FILE(g_object_ref(self(info)->location)); };
    // Null for a root such as "/", which has no parent.
    fileInfo->get_parent_location = [](NautilusFileInfo* info) { return g_file_get_parent(self(info)->location); };
    fileInfo->can_write = [](NautilusFileInfo* info) { return self(info)->writable; };
    fileInfo->get_file_type = [](NautilusFileInfo* info) {
        return self(info)->directory ? G_FILE_TYPE_DIRECTORY : G_FILE_TYPE_REGULAR;
    };
}

GType testFileInfoType() {
    static const GType type = [] {
        const GTypeInfo info{
            sizeof(TestFileInfoClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) {
                static_cast<GObjectClass*>(klass)->finalize = [](GObject* object) {
                    g_object_unref(reinterpret_cast<TestFileInfo*>(object)->location);
                    // Hands over to GObject's own finalize, which must come last because it ends
                    // the instance whose location was just read.
                    G_OBJECT_CLASS(g_type_class_peek(G_TYPE_OBJECT))->finalize(object);
                };
            },
            nullptr,
            nullptr,
            sizeof(TestFileInfo),
            0,
            nullptr,
            nullptr,
        };
        const GType registered =
            g_type_register_static(G_TYPE_OBJECT, "OrvTestFileInfo", &info, static_cast<GTypeFlags>(0));
        const GInterfaceInfo fileInfo{&initFileInfo, nullptr, nullptr};
        // Added before the type is handed out, so every instance already implements the interface.
        g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return registered;
    }();
    return type;
}

// Takes over the caller's reference to `location`, which must not be null: finalize releases it
// unconditionally.
FileInfoPtr fileInfo(GFile* location, bool isDirectory, bool writable = true) {
    auto* info = static_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
    info->location = location;
    info->directory = isDirectory ? TRUE : FALSE;
    info->writable = writable ? TRUE : FALSE;
    return FileInfoPtr(NAUTILUS_FILE_INFO(info));
}

// Before main, so before anything of GLib runs in the process: the templates are in the XDG data
// folder below it.
const TemporaryFolder home;
// Must stay below `home`, since the variables of one source file are initialized in order. With
// XDG_DATA_HOME unset, the data folder falls back to .local/share in that home, where
// templatesFolder() points.
[[maybe_unused]] const bool homeSet = ::setenv("HOME", home.path().c_str(), 1) == 0 && ::unsetenv("XDG_DATA_HOME") == 0;

// A type module whose loading loads the built module, as GNOME Files' own type module does.
struct TestTypeModule {
    GTypeModule parent;
};
struct TestTypeModuleClass {
    GTypeModuleClass parent;
};

const std::string& moduleLink() {
    // Static, so that the link's folder lasts as long as the process may need it.
    static const TemporaryFolder folder;
    static const std::string link = [] {
        const auto path = folder.path() / "extensions-4" / "liborv-nautilus.so";
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(ORV_NAUTILUS_MODULE, path);
        return path.string();
    }();
    return link;
}

// Written by loadModule() and read by providerType() once the type module is in use; 0 until then.
GType loadedProviderType = 0;

gboolean loadModule(GTypeModule* module) {
    // The handle is never closed, because the registered types keep pointing at the library's
    // code. RTLD_LOCAL keeps its symbols out of the global scope, hence the lookups by name.
    void* handle = ::dlopen(moduleLink().c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return FALSE;
    using Initialize = void (*)(GTypeModule*);
    using ListTypes = void (*)(const GType**, int*);
    auto initialize = reinterpret_cast<Initialize>(::dlsym(handle, "nautilus_module_initialize"));
    auto listTypes = reinterpret_cast<ListTypes>(::dlsym(handle, "nautilus_module_list_types"));
    // The shutdown function is required to exist but is not called here.
    if (initialize == nullptr || listTypes == nullptr || ::dlsym(handle, "nautilus_module_shutdown") == nullptr)
        return FALSE;
    initialize(module);
    const GType* types = nullptr;
    int count = 0;
    listTypes(&types, &count);
    // Just one type is accepted, the menu provider; any other count makes g_type_module_use()
    // fail.
    if (count != 1) return FALSE;
    loadedProviderType = types[0];
    return TRUE;
}

GType testTypeModuleType() {
    static const GType type = [] {
        const GTypeInfo info{
            sizeof(TestTypeModuleClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) {
                auto* moduleClass = static_cast<GTypeModuleClass*>(klass);
                moduleClass->load = &loadModule;
                // Nothing to undo, as the library stays loaded.
                moduleClass->unload = [](GTypeModule*) {};
            },
            nullptr,
            nullptr,
            sizeof(TestTypeModule),
            0,
            nullptr,
            nullptr,
        };
        return g_type_register_static(G_TYPE_TYPE_MODULE, "OrvTestTypeModule", &info, static_cast<GTypeFlags>(0));
    }();
    return type;
}

}  // namespace

FileInfoPtr localFile(const std::string& path, bool isDirectory, bool writable) {
    // Making a GFile does no input or output, so the path need not exist.
    return fileInfo(g_file_new_for_path(path.c_str()), isDirectory, writable);
}

const std::filesystem::path& testHome() { return home.path(); }

std::filesystem::path templatesFolder() { return home.path() / ".local/share" / templatesSubfolder; }
std::filesystem::path formerTemplatesFolder() {
    return home.path() / "Library/Application Support" / templatesSubfolder;
}

FileInfoPtr fileAt(const std::string& uri, bool isDirectory) {
    return fileInfo(g_file_new_for_uri(uri.c_str()), isDirectory);
}

FileList::FileList(const std::vector<NautilusFileInfo*>& files) {
    // Prepending from the back keeps the order without walking the list each time: for {a, b}, b
    // goes in first, then a before it. The list borrows the files and takes no references.
    for (auto it = files.rbegin(); it != files.rend(); ++it) list_ = g_list_prepend(list_, *it);
}

GType providerType() {
    static const GType type = [] {
        // Kept for the process: a type module never gives its types back.
        auto* module = G_TYPE_MODULE(g_object_new(testTypeModuleType(), nullptr));
        // A throw leaves the static uninitialized, so each later call tries again instead of
        // returning 0.
        if (g_type_module_use(module) == FALSE)
            throw std::runtime_error("the module cannot be loaded: " + moduleLink());
        return loadedProviderType;
    }();
    return type;
}

GObjectPtr<NautilusMenuProvider> newProvider() {
    return GObjectPtr<NautilusMenuProvider>(NAUTILUS_MENU_PROVIDER(g_object_new(providerType(), nullptr)));
}

std::vector<NautilusMenuItem*> MenuItems::items() const {
    std::vector<NautilusMenuItem*> items;
    // The pointers are borrowed from the list; no references are added.
    for (GList* item = items_; item != nullptr; item = item->next) items.push_back(NAUTILUS_MENU_ITEM(item->data));
    return items;
}

std::vector<std::string> MenuItems::labels() const {
    std::vector<std::string> labels;
    for (auto* item : items()) labels.push_back(stringProperty(item, "label"));
    return labels;
}

// Compares the label as the module set it, with underscores doubled: "Not__eski_.md" is found as
// "Not____eski__.md". The first match wins; without one the test is marked failed and null
// returned.
NautilusMenuItem* MenuItems::item(const std::string& label) const {
    for (auto* item : items())
        if (stringProperty(item, "label") == label) return item;
    ADD_FAILURE() << "no item \"" << label << "\"";
    return nullptr;
}

MenuItems MenuItems::submenu(const std::string& label) const {
    NautilusMenuItem* parent = item(label);
    if (parent == nullptr) return MenuItems(nullptr);
    NautilusMenu* menu = nullptr;
    g_object_get(parent, "menu", &menu, nullptr);
    // An item without a submenu gives an empty list and no failure, so tests can check that it has
    // none.
    if (menu == nullptr) return MenuItems(nullptr);
    GList* children = nautilus_menu_get_items(menu);
    // g_object_get() gave a reference to the menu, released here; the list holds its own
    // references to the items.
    g_object_unref(menu);
    return MenuItems(children);
}

std::string stringProperty(NautilusMenuItem* item, const char* name) {
    gchar* value = nullptr;
    g_object_get(item, name, &value, nullptr);
    // Frees the copy g_object_get() made, after the returned string has been built from it. An
    // unset property reads as empty text.
    GCharPtr owned(value);
    return value != nullptr ? std::string(value) : std::string();
}

bool booleanProperty(NautilusMenuItem* item, const char* name) {
    // Must be a gboolean, which is an int: g_object_get() writes that many bytes through the
    // pointer, more than a bool holds.
    gboolean value = FALSE;
    g_object_get(item, name, &value, nullptr);
    return value != FALSE;
}

}  // namespace orv::test
