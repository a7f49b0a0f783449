// Carrying out a chosen command: told apart by the item's tag, with the host's targeted folder and
// selection read afresh. Copy path is done here; every other command goes to the main application.
#include "extension/FinderSync.h"
#include "link/ActionDelivery.h"

namespace orv {

namespace {

std::vector<std::string> pathsOf(const std::vector<FileURL>& urls) {
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const auto& url : urls) paths.push_back(url.path());
    return paths;
}

std::optional<std::string> pathOf(const std::optional<FileURL>& url) {
    if (!url) return std::nullopt;
    return url->path();
}

}  // namespace

void FinderSync::handle(const MenuItem& sender) const {
    const auto targeted = platform_.host.targetedURL();
    const auto selected = platform_.host.selectedItemURLs().value_or(std::vector<FileURL>{});
    const CommandTag tag = sender.tag;

    auto send = [&](OrvAction action) { sendAction(platform_, action); };
    // A cut or a paste carries its kind alone: the main application asks the host what it concerns.
    // The host keeps the context it was picked with under its post's serial, which is known once the
    // post is made; the person may have picked something else by then.
    auto sendPicked = [&](OrvAction::Kind kind) {
        sendAction(platform_, {.kind = kind}, [&host = platform_.host, targeted, selected](std::uint32_t serial) {
            host.keepPickedContext(serial, targeted, selected);
        });
    };
    using Kind = OrvAction::Kind;

    switch (tag) {
    case command_tag::cut: return sendPicked(Kind::cut);
    case command_tag::paste: return sendPicked(Kind::paste);
    case command_tag::copyPath: return copyPaths(targeted, selected);
    case command_tag::terminal:
        if (auto directory = terminalDirectory(targeted, selected))
            send({.kind = Kind::terminal, .path = directory->path()});
        return;
    case command_tag::moveTo:
    case command_tag::copyTo:
        if (selected.empty()) return;
        return send({.kind = tag == command_tag::moveTo ? Kind::moveTo : Kind::copyTo,
                     .path = pathOf(targeted),
                     .paths = pathsOf(selected)});
    case command_tag::newFromTemplate:
        if (targeted) send({.kind = Kind::newFromTemplate, .path = targeted->path(), .template_ = sender.title});
        return;
    default:
        // Every tag from 100 up names a built-in kind, though the menus only offer 100 to 109.
        if (tag >= command_tag::newFileBase && targeted)
            send({.kind = Kind::newFile, .path = targeted->path(), .fileKind = tag - command_tag::newFileBase});
        return;
    }
}

void FinderSync::copyPaths(const std::optional<FileURL>& targeted, const std::vector<FileURL>& selected) const {
    std::vector<FileURL> urls = selected;
    if (urls.empty() && targeted) urls.push_back(*targeted);
    if (urls.empty()) return;  // the pasteboard keeps what it had
    std::string text;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (i > 0) text += '\n';
        text += urls[i].path();
    }
    platform_.pasteboard.clearContents();
    platform_.pasteboard.setString(text);
}

std::optional<FileURL> FinderSync::terminalDirectory(const std::optional<FileURL>& targeted,
                                                     const std::vector<FileURL>& selected) const {
    // A single selected folder opens in itself, unless its name has an extension (an application
    // bundle or another package); anything else opens in the targeted folder.
    if (selected.size() == 1) {
        const auto& item = selected.front();
        if (platform_.fileManager.isDirectory(item).value_or(false) && item.pathExtension().empty()) return item;
    }
    return targeted;
}

}  // namespace orv
