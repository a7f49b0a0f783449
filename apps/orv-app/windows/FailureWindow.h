// A failure told in a small window of its own, where no notification server runs on the session bus:
// the same title and text as the notification would have, and "Kapat". Each failure gets a window;
// none replaces another.
#pragma once

#include <functional>
#include <string>

// GTK's own names, so that whoever shows the window needs no GTK of its own.
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace orv::app {

// On the main thread only. It lives as long as its window: until the person closes it ("Kapat",
// Escape or the title bar's button).
class FailureWindow {
public:
    // Shows the window, initialising GTK where it is not yet; false, with nothing shown, when there
    // is no display. `closed` is called once the window is gone.
    static bool show(const std::string& title, const std::string& message, std::function<void()> closed);

    FailureWindow(const FailureWindow&) = delete;
    FailureWindow& operator=(const FailureWindow&) = delete;

private:
    FailureWindow(const std::string& title, const std::string& message, std::function<void()> closed);
    ~FailureWindow();

    std::function<void()> closed_;
    GtkWindow* window_ = nullptr;
    GtkWidget* closeButton_ = nullptr;
};

}  // namespace orv::app
