#include "apps/orv-app/windows/FolderChooser.h"

#include <utility>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GObjectPtr;

FolderChooser::FolderChooser(TransferOperation operation, const std::optional<std::string>& startFolder,
                             std::function<void(GFile*)> chosen)
    : chosen_(std::move(chosen)) {
    const bool copy = operation == TransferOperation::copy;
    chooser_ = gtk_file_chooser_native_new(copy ? "Şuraya kopyala" : "Şuraya taşı", nullptr,
                                           GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, copy ? "Kopyala" : "Taşı", "İptal");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_), true);
    if (startFolder) {
        const GObjectPtr<GFile> folder(g_file_new_for_path(startFolder->c_str()));
        // A folder that is gone leaves the chooser where it starts by itself.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser_), folder.get(), nullptr);
    }
    g_signal_connect(chooser_, "response", G_CALLBACK(&FolderChooser::onResponse), this);
}

FolderChooser::~FolderChooser() {
    g_signal_handlers_disconnect_by_data(chooser_, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_));
    g_object_unref(chooser_);
}

void FolderChooser::show() { gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_)); }

void FolderChooser::onResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto& self = *static_cast<FolderChooser*>(data);
    const GObjectPtr<GFile> folder(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))
                                                                   : nullptr);
    // Once; the callback may destroy the chooser, whose dialog stays until its signal is over.
    const GObjectPtr<GtkNativeDialog> emitting(GTK_NATIVE_DIALOG(g_object_ref(dialog)));
    auto chosen = std::move(self.chosen_);
    self.chosen_ = nullptr;
    if (chosen) chosen(folder.get());
}

}  // namespace orv::app
