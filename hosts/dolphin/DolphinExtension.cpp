#include "hosts/dolphin/DolphinExtension.h"

#include <utility>
#include <vector>

#include <gio/gio.h>

#include "extension/CommandTag.h"
#include "hosts/dolphin/DolphinMenuRequest.h"
#include "hosts/module-common/Caught.h"
#include "hosts/module-common/HostedExtension.h"
#include "platform/linux/GObjectPtr.h"

namespace orv::dolphin {

struct DolphinExtension::State {
    State(Pasteboard& board, std::string path) : pasteboard(board), modulePath(std::move(path)) {}

    void make(GDBusConnection* bus) {
        module_common::ModuleOptions options;
        options.bus = bus;
        options.modulePath = modulePath;
        // Dolphin asks for its menus anew on every right-click: there is nothing to tell it.
        options.itemsChanged = [] {};
        extension = std::make_unique<module_common::HostedExtension>(options, pasteboard);
    }

    Pasteboard& pasteboard;
    const std::string modulePath;
    // Until the bus is there, an extension without one, which builds the same menus; then the one
    // on the bus (on none where there is no session bus).
    std::unique_ptr<module_common::HostedExtension> extension;
    bool busPending = true;
    std::vector<std::pair<MenuItem, module_common::MenuContext>> pickedBeforeBus;
};

DolphinExtension::DolphinExtension(Pasteboard& pasteboard, const std::string& modulePath)
    : state_(std::make_shared<State>(pasteboard, modulePath)) {
    state_->make(nullptr);
    // GIO connects on its own worker thread and answers on the main context.
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
            linux_platform::GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
            auto state = weak->lock();
            if (!state) return;
            state->busPending = false;
            try {
                state->make(bus.get());
            } catch (...) {
                // The extension without a bus stays: posts go nowhere, the menus and the clipboard work.
                module_common::logCaught("the extension on the session bus");
            }
            for (const auto& [item, context] : std::exchange(state->pickedBeforeBus, {})) {
                try {
                    state->extension->activate(item, context);
                } catch (...) {
                    // A command that fails does nothing, as the extension absorbs its failures.
                    module_common::logCaught("a command");
                }
            }
        },
        new std::weak_ptr<State>(state_));
}

DolphinExtension::~DolphinExtension() = default;

Menu DolphinExtension::menu(MenuKind kind, bool showsCopyMoveMenu) const {
    return state_->extension->menu(kind, dolphinsOwnCommands(kind, showsCopyMoveMenu));
}

void DolphinExtension::activate(const MenuItem& item, const module_common::MenuContext& context) {
    // Copying the path needs no bus: the clipboard holds it at once.
    if (state_->busPending && item.tag != command_tag::copyPath) {
        state_->pickedBeforeBus.emplace_back(item, context);
        return;
    }
    state_->extension->activate(item, context);
}

const module_common::FileManagerHost& DolphinExtension::host() const { return state_->extension->host(); }

}  // namespace orv::dolphin
