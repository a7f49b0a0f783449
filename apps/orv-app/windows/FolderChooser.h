// The destination folder of "Şuraya kopyala…" and "Şuraya taşı…": GTK's chooser of a folder, which goes
// through the desktop portal where there is one. GTK 4.10 and later ask through GtkFileDialog
// (FolderChooserDialog.cpp), GTK 4.8 through GtkFileChooserNative (FolderChooserNative.cpp), which
// 4.10 deprecates; the build takes the one of the GTK it finds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>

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
    struct Dialog;
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace orv::app
