// What the tests of the GNOME Files module share: files as GNOME Files describes them to a module
// (an object of the test's own that implements NautilusFileInfo), the built module loaded the way
// GNOME Files loads it, and the menu items a provider hands back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/nautilus/NautilusApi.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::test {

using FileInfoPtr = linux_platform::GObjectPtr<NautilusFileInfo>;

// A local file at `path`; a folder when `isDirectory`; one that GNOME Files reports as writable
// unless not `writable`. GNOME Files' word only: nothing is read from the disk.
FileInfoPtr localFile(const std::string& path, bool isDirectory = false, bool writable = true);
// A file at `uri` of any scheme ("trash:///a.txt", "sftp://host/home").
FileInfoPtr fileAt(const std::string& uri, bool isDirectory = false);

// The home folder of the test process: a fresh folder, named in HOME before the process's first call
// of GLib, which resolves the home once for the process (g_get_home_dir).
const std::filesystem::path& testHome();
// The templates folder in the XDG data folder below it, and the one Orv used on Linux before.
std::filesystem::path templatesFolder();
std::filesystem::path formerTemplatesFolder();

// The files' list as GNOME Files passes a selection; it borrows them.
class FileList {
public:
    explicit FileList(const std::vector<NautilusFileInfo*>& files);
    ~FileList() { g_list_free(list_); }
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    GList* get() const { return list_; }

private:
    GList* list_ = nullptr;
};

// The type of the module's menu provider. The module is loaded once per process, through a link in a
// folder of its own (GNOME Files' extensions folder holds such a link), with lazy, local binding.
GType providerType();
// A new provider, as GNOME Files makes one when it loads the module.
linux_platform::GObjectPtr<NautilusMenuProvider> newProvider();

// The items a provider returned, owned until destroyed.
class MenuItems {
public:
    explicit MenuItems(GList* items) : items_(items) {}
    ~MenuItems() {
        if (items_ != nullptr) nautilus_menu_item_list_free(items_);
    }
    MenuItems(MenuItems&& other) noexcept : items_(other.items_) { other.items_ = nullptr; }
    MenuItems(const MenuItems&) = delete;
    MenuItems& operator=(const MenuItems&) = delete;

    bool empty() const { return items_ == nullptr; }
    std::vector<std::string> labels() const;
    std::vector<NautilusMenuItem*> items() const;
    // The item with this label; fails the test and gives null when there is none.
    NautilusMenuItem* item(const std::string& label) const;
    // The submenu's items of the item with this label (empty when it has none).
    MenuItems submenu(const std::string& label) const;

private:
    GList* items_;
};

// An item's string or boolean property ("name", "label", "icon", "sensitive").
std::string stringProperty(NautilusMenuItem* item, const char* name);
bool booleanProperty(NautilusMenuItem* item, const char* name);

}  // namespace orv::test
