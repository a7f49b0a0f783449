// The destination folder of "Şuraya kopyala…" and "Şuraya taşı…": GTK's native chooser, which goes
// through the desktop portal where there is one, in select-folder mode.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// On the main thread only, once GTK is initialised.
class FolderChooser {
public:
    // `chosen` is called once, with the folder, or with none when the person cancels. A folder with no
    // local path (a remote share the chooser offers) comes as a GFile without one.
    FolderChooser(TransferOperation operation, const std::optional<std::string>& startFolder,
                  std::function<void(GFile* folder)> chosen);
    ~FolderChooser();
    FolderChooser(const FolderChooser&) = delete;
    FolderChooser& operator=(const FolderChooser&) = delete;

    void show();

private:
    static void onResponse(GtkNativeDialog* dialog, int response, gpointer self);

    std::function<void(GFile*)> chosen_;
    GtkFileChooserNative* chooser_;
};

}  // namespace orv::app
