// What the windows of Orv for Linux share: their boxes, labels and buttons laid out alike, and the
// names, sizes and dates they show, written as a person reads them.
#pragma once

#include <cstdint>
#include <string>

#include <gtk/gtk.h>

namespace orv::app {

// Whether GTK has a display: initialises GTK the first time, on the main thread. Asked once in the
// process's life, since GTK 4 may be initialised only once (a second try after a failed one crashes).
bool displayOpened();

// A window of this title, with the title in a header bar of its own (whose close button asks the
// window to close) and `child` as its content, as wide as `width` and as high as the content needs.
GtkWindow* newWindow(const char* title, int width, GtkWidget* child);
// A box with the windows' margin around it.
GtkWidget* verticalBox(int spacing);
// A row of buttons at the end of a window, to its right.
GtkWidget* buttonRow();
GtkWidget* plainLabel(const std::string& text);
GtkWidget* boldLabel(const std::string& text);
GtkWidget* dimLabel(const std::string& text);
// Escape asks the window to close, as it does a dialog.
void closeOnEscape(GtkWindow* window);

// The last part of a path as text, whatever its bytes.
std::string displayName(const std::string& path);
// "1,2 MB" as GLib says sizes (in the locale's numbers), "12 bayt" below a kilobyte.
std::string formatSize(std::uint64_t bytes);
// "18 Aralık 2026 19:27" in local time: the month's Turkish name whatever the locale.
std::string formatDate(std::int64_t secondsSinceEpoch);

}  // namespace orv::app
