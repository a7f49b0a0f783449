#include "hosts/module-common/HostedExtension.h"

#include <algorithm>

#include "link/ActionDelivery.h"
#include "templates/Templates.h"

namespace orv::module_common {

// A file manager's own commands come with its own progress, conflicts and undo; the Finder has no
// such commands for files, which is why the core offers them. Beside the file manager's own, each
// would be there twice.
Menu withoutHostsOwnCommands(Menu menu, const std::vector<CommandTag>& hostsOwn) {
    std::erase_if(menu.items, [&](const MenuItem& item) {
        return item.action == MenuItem::Action::handle &&
               std::find(hostsOwn.begin(), hostsOwn.end(), item.tag) != hostsOwn.end();
    });
    return menu;
}

namespace {

std::vector<std::string> templatesFolders(const ApplicationSupport& applicationSupport) {
    std::vector<std::string> paths;
    for (const auto& folder : templatesDirectoryURLs(applicationSupport)) paths.push_back(folder.path());
    return paths;
}

}  // namespace

HostedExtension::HostedExtension(const ModuleOptions& options, Pasteboard& pasteboard)
    : pickedContextService_(options.bus, host_.pickedContexts(),
                            mainApplicationBundle(linux_platform::LinuxBundle(options.modulePath).mainBundleURL())),
      busNames_(options.bus),
      launcher_(busNames_, g_main_context_default()),
      workspace_(mounts_, busNames_, launcher_),
      // The file manager outlives every post: GDBus's own thread writes each out, and a bus daemon
      // that does not read stalls nothing of the file manager.
      notifications_(options.bus, linux_platform::PostWriteOut::byTheBusThread),
      fileManager_(mounts_),
      bundle_(options.modulePath),
      templates_(fileManager_, collator_, templatesFolders(applicationSupport_)) {
    const Platform platform{host_,   workspace_, notifications_, pasteboard, templates_, applicationSupport_,
                            bundle_, mainQueue_, collator_,      symbols_};
    // Asked now, without waiting, so that the answer is there when the first command is picked.
    busNames_.watch(mainAppBundleIdentifier);
    finderSync_ = FinderSync::init(platform);
    // The watch starts before the first listing, so that no change goes unheard between the two.
    templatesWatch_.emplace(
        templatesFolders(applicationSupport_), [this] { templates_.forget(); }, options.itemsChanged);
}

Menu HostedExtension::menu(MenuKind kind, const std::vector<CommandTag>& hostsOwn) const {
    std::vector<CommandTag> leftOut = hostsOwn;
    // The main application would ask the module what a cut or a paste concerns, and get no answer.
    if (!pickedContextService_.isExported()) leftOut.insert(leftOut.end(), {command_tag::cut, command_tag::paste});
    return withoutHostsOwnCommands(finderSync_->menuForMenuKind(kind), leftOut);
}

void HostedExtension::activate(const MenuItem& item, const MenuContext& context) {
    const auto scope = host_.command(context);
    finderSync_->handle(item);
}

}  // namespace orv::module_common
