// The folder chooser of GTK 4.8: GtkFileChooserNative in select-folder mode.
#include "apps/orv-app/windows/FolderChooser.h"

#include <utility>

#include <gtk/gtk.h>

#include "apps/orv-app/transfer/WindowTexts.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GObjectPtr;

// The signal handler gets this struct's address as its data. It sits behind a unique_ptr, so the
// address stays the same for the chooser's whole life.
struct FolderChooser::Dialog {
    static void onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
        auto& self = *static_cast<Dialog*>(data);
        // Every response but accept gives a null folder. The chooser hands over a reference that
        // is released when this handler returns, so a callback that keeps the folder must take its
        // own.
        const GObjectPtr<GFile> folder(
            response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr);
        // Once; the callback may destroy the chooser, whose dialog stays until its signal is over.
        const auto emitting = linux_platform::refGObject(dialog);
        // Moved to a local first: the callback may free this struct, and self must not be used
        // after the call.
        auto chosen = std::move(self.chosen);
        // A further response then finds no callback and does nothing.
        self.chosen = nullptr;
        if (chosen) chosen(folder.get());
    }

    std::function<void(GFile*)> chosen;
    // This holds the reference that keeps the native dialog alive; GTK does not own it as it owns
    // a toplevel window.
    GObjectPtr<GtkFileChooserNative> chooser;
};

FolderChooser::FolderChooser(TransferOperation operation, const std::optional<std::string>& startFolder,
                             std::function<void(GFile*)> chosen)
    : dialog_(std::make_unique<Dialog>()) {
    dialog_->chosen = std::move(chosen);
    dialog_->chooser.reset(gtk_file_chooser_native_new(texts::chooserTitle(operation).c_str(), nullptr,
                                                       GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                       texts::chooserAccept(operation).c_str(), "İptal"));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_->chooser.get()), true);
    if (startFolder) {
        const GObjectPtr<GFile> folder(g_file_new_for_path(startFolder->c_str()));
        // A folder that is gone leaves the chooser where it starts by itself.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog_->chooser.get()), folder.get(), nullptr);
    }
    // The data pointer must be the same one the destructor disconnects by.
    g_signal_connect(dialog_->chooser.get(), "response", G_CALLBACK(&Dialog::onResponse), dialog_.get());
}

FolderChooser::~FolderChooser() {
    // Disconnected before the destroy, so no response reaches a struct that is about to be freed.
    // Destroying hides the dialog but leaves our reference, which GObjectPtr then drops.
    g_signal_handlers_disconnect_by_data(dialog_->chooser.get(), dialog_.get());
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_->chooser.get()));
}

void FolderChooser::show() { gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_->chooser.get())); }

}  // namespace orv::app
