/*
 * Asks what to do about a taken name and reports one answer through a callback. The constructor
 * builds the window with both sides' facts and one button for each choice that applies. The
 * buttons, the cancel and a close request all end in finish(), which lets the first through and
 * drops later ones. The window is destroyed only in the destructor, so the owner must delete the
 * dialog to make it go, and may do so from within the callback.
 */
#include "apps/orv-app/windows/ConflictDialog.h"

#include <string>
#include <utility>

#include "apps/orv-app/transfer/WindowTexts.h"
#include "apps/orv-app/windows/WindowParts.h"

namespace orv::app {
namespace {

std::string describe(const ConflictSide& side) {
    // A folder gets no size here, only the word for it and its date.
    if (side.isFolder) return "Klasör, " + formatDate(side.modified);
    return formatSize(side.size) + ", " + formatDate(side.modified);
}

void addSide(GtkGrid* grid, int row, const char* title, const ConflictSide& side) {
    GtkWidget* name = dimLabel(title);
    GtkWidget* value = plainLabel(describe(side));
    // Short, and a grid measures a wrapping label at its narrowest: the dialog would be very high.
    gtk_label_set_wrap(GTK_LABEL(name), false);
    gtk_label_set_wrap(GTK_LABEL(value), false);
    gtk_grid_attach(grid, name, 0, row, 1, 1);
    gtk_grid_attach(grid, value, 1, row, 1, 1);
}

}  // namespace

ConflictDialog::ConflictDialog(TransferOperation operation, const ConflictQuestion& question, GtkWindow* parent,
                               std::function<void(std::optional<Conflict>)> answered)
    : answered_(std::move(answered)) {
    // Kept because addAnswer reads it to style the replace button, so it has to be set before the
    // answers are added. The question itself is only a reference and is not stored.
    merge_ = question.merge();
    GtkWidget* box = verticalBox(10);
    window_ = newWindow(texts::conflictTitle, 500, box);
    // Without a parent the dialog is a window of its own and blocks no other; TransferJob passes
    // null when no progress window is up yet.
    if (parent) {
        gtk_window_set_transient_for(window_, parent);
        gtk_window_set_modal(window_, true);
    }

    gtk_box_append(GTK_BOX(box), boldLabel(texts::conflictHeading(question)));
    gtk_box_append(GTK_BOX(box), dimLabel(texts::conflictExplanation(operation, question)));

    GtkGrid* sides = GTK_GRID(gtk_grid_new());
    gtk_grid_set_row_spacing(sides, 4);
    gtk_grid_set_column_spacing(sides, 12);
    gtk_widget_set_margin_top(GTK_WIDGET(sides), 4);
    addSide(sides, 0, texts::existingSide, question.target);
    // The string made here lives until addSide returns, which is long enough because the label
    // copies its text.
    addSide(sides, 1, texts::arrivingSide(operation).c_str(), question.source);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(sides));

    applyToAll_ = GTK_CHECK_BUTTON(gtk_check_button_new_with_mnemonic("_Tümüne uygula"));
    gtk_widget_set_margin_top(GTK_WIDGET(applyToAll_), 4);
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(applyToAll_));

    // "İptal" alone on the left, the answers on the right.
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_margin_top(row, 10);
    gtk_box_append(GTK_BOX(box), row);
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_İptal");
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(+[](ConflictDialog* self) { self->finish(std::nullopt); }),
                             this);
    gtk_box_append(GTK_BOX(row), cancel);
    GtkWidget* answers = buttonRow();
    gtk_widget_set_margin_top(answers, 0);
    gtk_widget_set_hexpand(answers, true);
    gtk_box_append(GTK_BOX(row), answers);
    addAnswer(answers, "_Atla", ConflictChoice::skip);
    // This call also sets keepBoth_, which the default widget below and present() need; it must
    // stay unconditional.
    addAnswer(answers, "İ_kisini de tut", ConflictChoice::keepBoth);
    // A file never takes a folder's place, nor a folder a file's: the engine would refuse it.
    if (question.source.isFolder == question.target.isFolder)
        addAnswer(answers, question.merge() ? "_Birleştir" : "_Değiştir", ConflictChoice::replace);

    // Enter keeps both: the one answer that loses nothing.
    gtk_window_set_default_widget(window_, keepBoth_);
    closeOnEscape(window_);
    g_signal_connect(window_, "close-request", G_CALLBACK(&ConflictDialog::onCloseRequest), this);
}

ConflictDialog::~ConflictDialog() {
    // Disconnected first, so that a window kept alive by a reference elsewhere cannot call into a
    // deleted dialog.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_destroy(window_);
}

void ConflictDialog::present() {
    gtk_window_present(window_);
    // Focus goes to the same button that Enter activates, so that space gives the same answer.
    gtk_widget_grab_focus(keepBoth_);
}

void ConflictDialog::addAnswer(GtkWidget* row, const char* mnemonic, ConflictChoice choice) {
    GtkWidget* button = gtk_button_new_with_mnemonic(mnemonic);
    // The choice travels on the button as an integer packed into a pointer, so nothing needs
    // freeing. A choice whose value is 0 is stored as null and still reads back as 0.
    g_object_set_data(G_OBJECT(button), "orv-choice", GINT_TO_POINTER(static_cast<int>(choice)));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* clicked, ConflictDialog* self) {
                         const auto picked = static_cast<ConflictChoice>(
                             GPOINTER_TO_INT(g_object_get_data(G_OBJECT(clicked), "orv-choice")));
                         // The check box is read at the click, so its state at that moment goes
                         // with whichever answer is picked. A cancel carries no such flag.
                         self->finish(Conflict{picked, gtk_check_button_get_active(self->applyToAll_) != 0});
                     }),
                     this);
    if (choice == ConflictChoice::keepBoth) {
        keepBoth_ = button;
        gtk_widget_add_css_class(button, "suggested-action");
    }
    // Only a replace of a file loses something: the file it replaces.
    if (choice == ConflictChoice::replace && !merge_) gtk_widget_add_css_class(button, "destructive-action");
    gtk_box_append(GTK_BOX(row), button);
}

// The dialog goes when its owner destroys it; until then a second click says nothing more.
void ConflictDialog::finish(std::optional<Conflict> answer) {
    if (!answered_) return;
    // The callback is moved to a local because it may delete this dialog, as TransferJob does by
    // resetting its pointer. Called in place, the function would be destroyed while it runs. No
    // member may be touched after the call.
    auto answered = std::move(answered_);
    // A moved-from std::function is in an unspecified state; only the explicit null makes the
    // check above reliable.
    answered_ = nullptr;
    answered(answer);
}

// Returning true keeps GTK from destroying the window itself, so window_ stays valid for the
// destructor.
gboolean ConflictDialog::onCloseRequest(GtkWindow*, gpointer self) {
    static_cast<ConflictDialog*>(self)->finish(std::nullopt);
    return true;  // its owner destroys it
}

}  // namespace orv::app
