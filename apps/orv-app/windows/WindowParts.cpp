/*
 * Builds the GTK widgets that the transfer windows are put together from, and turns paths, byte
 * counts and timestamps into the text they show. The three label functions go through one helper
 * that sets the wrapping, two of them adding a style class to what it returns. The only state kept
 * between calls is the answer in displayOpened, and widgets may be made only once it has returned
 * true. Text that GLib allocates is held in a GCharPtr just long enough to be copied into a
 * std::string.
 */
#include "apps/orv-app/windows/WindowParts.h"

#include <memory>

#include "platform/linux/GObjectPtr.h"

namespace orv::app {

using linux_platform::GCharPtr;

namespace {

// WORD_CHAR breaks between words where it can and inside a word where it must, so a long file name
// without spaces cannot force a window wider.
GtkWidget* label(const std::string& text) {
    GtkWidget* widget = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(widget), 0);
    gtk_label_set_wrap(GTK_LABEL(widget), true);
    gtk_label_set_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
    return widget;
}

}  // namespace

bool displayOpened() {
    // A failure is remembered like a success: a display that appears later in the process's life
    // is not noticed.
    static const bool opened = gtk_init_check() != 0;
    return opened;
}

GtkWindow* newWindow(const char* title, int width, GtkWidget* child) {
    // GTK itself holds the reference to a toplevel window, so the pointer returned is borrowed and
    // the window lives until it is destroyed explicitly.
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, title);
    GtkWidget* header = gtk_header_bar_new();
    // A window of the work in flight: no minimising it away, no room to gain from maximising.
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":close");
    gtk_window_set_titlebar(window, header);
    // Resizable, so that GTK measures the wrapping labels at this width rather than at their
    // narrowest, which would make the window very high.
    gtk_window_set_default_size(window, width, -1);
    gtk_window_set_child(window, child);
    return window;
}

GtkWidget* verticalBox(int spacing) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    gtk_widget_set_margin_top(box, 18);
    gtk_widget_set_margin_bottom(box, 18);
    gtk_widget_set_margin_start(box, 18);
    gtk_widget_set_margin_end(box, 18);
    return box;
}

GtkWidget* buttonRow() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(row, GTK_ALIGN_END);
    gtk_widget_set_margin_top(row, 10);
    return row;
}

GtkWidget* plainLabel(const std::string& text) { return label(text); }

GtkWidget* boldLabel(const std::string& text) {
    GtkWidget* widget = label(text);
    gtk_widget_add_css_class(widget, "heading");
    return widget;
}

GtkWidget* dimLabel(const std::string& text) {
    GtkWidget* widget = label(text);
    gtk_widget_add_css_class(widget, "dim-label");
    return widget;
}

void closeOnEscape(GtkWindow* window) {
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    // Going through the window.close action raises the same close-request signal as the header's
    // close button, so one handler hears both. The controller takes over the shortcut and the
    // window takes over the controller, which leaves nothing to release here.
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                         gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                          gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(window), shortcuts);
}

std::string displayName(const std::string& path) {
    // Bytes that are not valid text are replaced, so the result is for showing only and may not
    // name the file on disk.
    const GCharPtr name(g_filename_display_basename(path.c_str()));
    return name.get();
}

std::string formatSize(std::uint64_t bytes) {
    // GLib's own word for bytes is in the locale's language; Orv's windows speak Turkish.
    if (bytes < 1000) return std::to_string(bytes) + " bayt";
    // g_format_size counts in thousands by default, which is why the limit above is 1000 and not
    // 1024: 999 gives "999 bayt", and 1000 is the first value GLib words.
    const GCharPtr text(g_format_size(bytes));
    return text.get();
}

std::string formatDate(std::int64_t secondsSinceEpoch) {
    static const char* const months[] = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                         "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
    const std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> at(
        g_date_time_new_from_unix_local(secondsSinceEpoch), &g_date_time_unref);
    // GLib returns null for a time outside the years 1 to 9999, and the date is then shown as
    // empty text.
    if (!at) return "";
    const GCharPtr time(g_date_time_format(at.get(), "%H:%M"));
    // GLib numbers months from 1, the table from 0: December is 12 and reads months[11].
    return std::to_string(g_date_time_get_day_of_month(at.get())) + " " + months[g_date_time_get_month(at.get()) - 1] +
           " " + std::to_string(g_date_time_get_year(at.get())) + " " + time.get();
}

}  // namespace orv::app
