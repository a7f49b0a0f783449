#include "apps/orv-app/windows/FailureWindow.h"

#include <utility>

#include "apps/orv-app/windows/WindowParts.h"

namespace orv::app {

bool FailureWindow::show(const std::string& title, const std::string& message, std::function<void()> closed) {
    if (!displayOpened()) return false;
    auto* shown = new FailureWindow(title, message, std::move(closed));
    gtk_window_present(shown->window_);
    // The one thing to do here: Enter or space closes it.
    gtk_widget_grab_focus(shown->closeButton_);
    return true;
}

FailureWindow::FailureWindow(const std::string& title, const std::string& message, std::function<void()> closed)
    : closed_(std::move(closed)) {
    GtkWidget* box = verticalBox(8);
    window_ = newWindow(title.c_str(), 420, box);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 14);
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error");
    gtk_image_set_icon_size(GTK_IMAGE(icon), GTK_ICON_SIZE_LARGE);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(row), icon);
    // The title is the header bar's; the text is the notification's body, and the log's.
    GtkWidget* body = plainLabel(message);
    gtk_widget_set_hexpand(body, true);
    gtk_widget_set_valign(body, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(row), body);
    gtk_box_append(GTK_BOX(box), row);

    GtkWidget* buttons = buttonRow();
    gtk_box_append(GTK_BOX(box), buttons);
    closeButton_ = gtk_button_new_with_mnemonic("_Kapat");
    g_signal_connect_swapped(closeButton_, "clicked", G_CALLBACK(&gtk_window_close), window_);
    gtk_box_append(GTK_BOX(buttons), closeButton_);
    gtk_window_set_default_widget(window_, closeButton_);
    closeOnEscape(window_);
    // GTK destroys a window that is closed; this goes with it.
    g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](FailureWindow* self) { delete self; }), this);
}

FailureWindow::~FailureWindow() { closed_(); }

}  // namespace orv::app
