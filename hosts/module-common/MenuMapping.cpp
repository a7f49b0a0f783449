#include "hosts/module-common/MenuMapping.h"

#include "hosts/module-common/Caught.h"
namespace orv::module_common {

namespace {

// What an item's "activate" signal holds; freed with the item.
struct Activation {
    Activate activate;
    MenuItem item;
    std::shared_ptr<const MenuContext> context;
};

void onActivate(gpointer, gpointer data) {
    const auto* activation = static_cast<const Activation*>(data);
    // Nothing thrown may leave through the file manager's signal emission: a command that fails does
    // nothing, as the extension absorbs its failures.
    try {
        activation->activate(activation->item, *activation->context);
    } catch (...) { logCaught("a command"); }
}

}  // namespace

std::string labelShowing(const std::string& title) {
    std::string escaped;
    escaped.reserve(title.size());
    for (const char c : title) {
        escaped += c;
        // The doubling goes character by character: "my_file" becomes "my__file", and "a__b"
        // becomes "a____b".
        if (c == '_') escaped += '_';
    }
    return escaped;
}

void connectActivation(gpointer item, const MenuItem& picked, std::shared_ptr<const MenuContext> context,
                       Activate activate) {
    g_signal_connect_data(
        item, "activate", G_CALLBACK(&onActivate), new Activation{std::move(activate), picked, std::move(context)},
        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace orv::module_common
