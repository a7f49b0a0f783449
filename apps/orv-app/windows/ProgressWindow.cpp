/*
 * Shows the state of a running copy or move and passes on the wish to stop it. The constructor
 * lays out empty labels and a bar, show() overwrites them with each new state, and
 * showCancelling() marks that a stop was asked for. The button and a close request both call the
 * cancel callback, and neither closes the window: it goes when its owner deletes this object.
 */
#include "apps/orv-app/windows/ProgressWindow.h"

#include <utility>

#include "apps/orv-app/transfer/TimeLeft.h"
#include "apps/orv-app/transfer/WindowTexts.h"
#include "apps/orv-app/windows/WindowParts.h"

namespace orv::app {

ProgressWindow::ProgressWindow(TransferOperation operation, const std::string& destinationFolder,
                               std::function<void()> cancel)
    : cancel_(std::move(cancel)) {
    GtkWidget* box = verticalBox(8);
    window_ = newWindow(texts::progressTitle(operation).c_str(), 460, box);
    GtkWidget* heading = boldLabel(texts::progressHeading(operation, destinationFolder));
    gtk_box_append(GTK_BOX(box), heading);
    file_ = GTK_LABEL(plainLabel(""));
    // A long name is shortened in its middle, so its beginning and its extension stay readable.
    gtk_label_set_ellipsize(file_, PANGO_ELLIPSIZE_MIDDLE);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(file_));
    bar_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    gtk_widget_set_margin_top(GTK_WIDGET(bar_), 4);
    gtk_widget_set_margin_bottom(GTK_WIDGET(bar_), 4);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(bar_));
    bytes_ = GTK_LABEL(dimLabel(""));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(bytes_));
    // With no estimate yet, the label starts with the text for an unknown time.
    timeLeft_ = GTK_LABEL(dimLabel(timeLeftText(std::nullopt)));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(timeLeft_));

    GtkWidget* buttons = buttonRow();
    gtk_box_append(GTK_BOX(box), buttons);
    cancelButton_ = gtk_button_new_with_mnemonic("_İptal");
    // Unlike the conflict dialog's answer, this callback is kept after its first call, so it must
    // bear being called again; TransferJob::cancel returns early the second time.
    g_signal_connect_swapped(cancelButton_, "clicked", G_CALLBACK(+[](ProgressWindow* self) { self->cancel_(); }),
                             this);
    gtk_box_append(GTK_BOX(buttons), cancelButton_);
    gtk_window_set_default_widget(window_, cancelButton_);
    closeOnEscape(window_);
    g_signal_connect(window_, "close-request", G_CALLBACK(&ProgressWindow::onCloseRequest), this);
}

ProgressWindow::~ProgressWindow() {
    // Ends the close-request handler before the window goes, as its data is this object.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_destroy(window_);
}

void ProgressWindow::present() {
    gtk_window_present(window_);
    // The one thing to do here: Enter or space stops the work.
    gtk_widget_grab_focus(cancelButton_);
}

void ProgressWindow::show(const TransferProgress& progress, std::optional<std::chrono::seconds> timeLeft) {
    gtk_label_set_text(file_, displayName(progress.currentFile).c_str());
    // A total of 0 would divide by zero, so the bar stays empty then. The casts keep the division
    // from being an integer one: 50 of 200 bytes gives 0.25, where integers would give 0.
    const double fraction = progress.bytesTotal == 0
                                ? 0.0
                                : static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal);
    gtk_progress_bar_set_fraction(bar_, fraction);
    gtk_label_set_text(bytes_, (formatSize(progress.bytesDone) + " / " + formatSize(progress.bytesTotal)).c_str());
    gtk_label_set_text(timeLeft_, timeLeftText(timeLeft).c_str());
}

void ProgressWindow::showCancelling() {
    gtk_label_set_text(timeLeft_, texts::cancelling);
    // Only the button is disabled; a close request still reaches the cancel callback.
    gtk_widget_set_sensitive(cancelButton_, false);
}

// True stops GTK's own destroy, so window_ and the labels stay valid for show() while the work
// winds down.
gboolean ProgressWindow::onCloseRequest(GtkWindow*, gpointer self) {
    static_cast<ProgressWindow*>(self)->cancel_();
    return true;  // it closes with the work
}

}  // namespace orv::app
