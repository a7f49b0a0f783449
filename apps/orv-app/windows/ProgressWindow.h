// The progress window of a copy or move: the file being worked on, the bytes done of the bytes in
// all, the time left, a bar, and "İptal". It shows what it is given; the work is elsewhere.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "apps/orv-app/transfer/Transfer.h"

namespace orv::app {

// On the main thread only, once GTK is initialised.
class ProgressWindow {
public:
    // `cancel` is called when the person presses "İptal" or closes the window: either stops the work,
    // since a closed window would leave no way to stop it.
    ProgressWindow(TransferOperation operation, const std::string& destinationFolder, std::function<void()> cancel);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void present();
    void show(const TransferProgress& progress, std::optional<std::chrono::seconds> timeLeft);
    // After a cancel, until the half-built target is removed and the window closes.
    void showCancelling();
    GtkWindow* window() const { return window_; }

private:
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);

    std::function<void()> cancel_;
    GtkWindow* window_ = nullptr;
    GtkLabel* file_;
    GtkProgressBar* bar_;
    GtkLabel* bytes_;
    GtkLabel* timeLeft_;
    GtkWidget* cancelButton_;
};

}  // namespace orv::app
