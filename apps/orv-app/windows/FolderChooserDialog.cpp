// The folder chooser of GTK 4.10 and later: GtkFileDialog, asked for one folder.
#include "apps/orv-app/windows/FolderChooser.h"

#include <utility>

#include <gtk/gtk.h>

#include "apps/orv-app/transfer/WindowTexts.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GErrorPtr;
using linux_platform::GObjectPtr;

struct FolderChooser::Dialog {
    // The asking's own part: its answer may come after the chooser is gone, once the chooser's end
    // has cancelled it, and then reaches no one.
    struct Asking {
        std::function<void(GFile*)> chosen;
    };

    static void onAnswer(GObject* dialog, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::shared_ptr<Asking>> asking(static_cast<std::shared_ptr<Asking>*>(data));
        GError* error = nullptr;
        // No folder when the person cancels or closes the chooser.
        const GObjectPtr<GFile> folder(gtk_file_dialog_select_folder_finish(GTK_FILE_DIALOG(dialog), result, &error));
        const GErrorPtr failed(error);
        // Once; the callback may destroy the chooser.
        auto chosen = std::move((*asking)->chosen);
        (*asking)->chosen = nullptr;
        if (chosen) chosen(folder.get());
    }

    GObjectPtr<GtkFileDialog> dialog{gtk_file_dialog_new()};
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    std::shared_ptr<Asking> asking = std::make_shared<Asking>();
};

FolderChooser::FolderChooser(TransferOperation operation, const std::optional<std::string>& startFolder,
                             std::function<void(GFile*)> chosen)
    : dialog_(std::make_unique<Dialog>()) {
    dialog_->asking->chosen = std::move(chosen);
    GtkFileDialog* dialog = dialog_->dialog.get();
    gtk_file_dialog_set_title(dialog, texts::chooserTitle(operation).c_str());
    gtk_file_dialog_set_accept_label(dialog, texts::chooserAccept(operation).c_str());
    gtk_file_dialog_set_modal(dialog, true);
    if (startFolder) {
        // A folder that is gone leaves the chooser where it starts by itself.
        const GObjectPtr<GFile> folder(g_file_new_for_path(startFolder->c_str()));
        gtk_file_dialog_set_initial_folder(dialog, folder.get());
    }
}

FolderChooser::~FolderChooser() {
    dialog_->asking->chosen = nullptr;
    g_cancellable_cancel(dialog_->cancellable.get());
}

void FolderChooser::show() {
    gtk_file_dialog_select_folder(dialog_->dialog.get(), nullptr, dialog_->cancellable.get(), &Dialog::onAnswer,
                                  new std::shared_ptr<Dialog::Asking>(dialog_->asking));
}

}  // namespace orv::app
