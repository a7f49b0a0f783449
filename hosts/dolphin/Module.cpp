// The plugin Dolphin loads: a file item action plugin that holds the extension. Dolphin makes one
// plugin object for each window, the first time the window opens a context menu, keeps it for the
// window's life and asks it for actions on every right-click, on its GUI thread. Nothing thrown
// inside the extension leaves through Dolphin's frames: a request that fails offers nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <KAbstractFileItemActionPlugin>
#include <KConfigGroup>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KSharedConfig>
#include <KUrlNavigator>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "hosts/dolphin/DolphinExtension.h"
#include "hosts/dolphin/DolphinMenuRequest.h"
#include "hosts/dolphin/QtClipboardPasteboard.h"
#include "hosts/module-common/Caught.h"
#include "hosts/module-common/MenuWalk.h"
#include "hosts/module-common/ModuleFile.h"

namespace {

using orv::Menu;
using orv::MenuItem;
using orv::dolphin::DolphinExtension;
using orv::dolphin::DolphinItem;
using orv::module_common::MenuContext;

// Whether Qt runs its event loop on GLib's main context, which the extension's posts, launches and
// watches are queued on. Qt does unless it was built without GLib or QT_NO_GLIB is set.
bool qtRunsGLibsLoop() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib") &&
           QThread::currentThread() == dispatcher->thread();
}

// A path the extension can hand on: a local file's, whose name Qt could read. Qt reads a file name
// that is not UTF-8 with U+FFFD in place of what it cannot read, and that name would be another file's.
std::optional<std::string> localPath(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    QString path = url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments).toLocalFile();
    if (path.isEmpty() || path.contains(QChar(QChar::ReplacementCharacter))) return std::nullopt;
    return path.toStdString();
}

// The folder the window's active view shows: Dolphin's location bar of that view says it (with a
// split view, each view has its own and one is active).
std::optional<std::string> shownFolder(const QWidget* parentWidget) {
    if (parentWidget == nullptr) return std::nullopt;
    const QWidget* window = parentWidget->window();
    const auto navigators = window->findChildren<KUrlNavigator*>();
    for (const KUrlNavigator* navigator : navigators)
        if (navigator->isActive()) return localPath(navigator->locationUrl());
    if (navigators.size() == 1) return localPath(navigators.front()->locationUrl());
    return std::nullopt;
}

// Whether Dolphin shows its own "Copy To" and "Move To" submenus, which it does only where a person
// switched them on (Configure Dolphin › Context Menu), in Dolphin's settings as it holds them.
bool showsCopyMoveMenu(const KSharedConfig::Ptr& dolphinSettings) {
    return dolphinSettings->group(QStringLiteral("ContextMenu")).readEntry("ShowCopyMoveMenu", false);
}

class OrvFileItemActions final : public KAbstractFileItemActionPlugin {
    Q_OBJECT

public:
    OrvFileItemActions(QObject* parent, const QVariantList&) : KAbstractFileItemActionPlugin(parent) {
        if (!qtRunsGLibsLoop()) {
            static bool told = false;
            if (!told)
                qWarning(
                    "Orv: Qt does not run GLib's main loop in this process (QT_NO_GLIB is set, or Qt is "
                    "built without GLib): the extension offers nothing here");
            told = true;
            return;
        }
        try {
            extension_ = std::make_unique<DolphinExtension>(pasteboard_, orv::module_common::loadedModulePath());
        } catch (...) {
            orv::module_common::logCaught("the extension");
            extension_.reset();
        }
    }
    ~OrvFileItemActions() override {
        // The submenus have no parent to go with.
        for (const QPointer<QObject>& object : lastMenu_) delete object.data();
    }

    QList<QAction*> actions(const KFileItemListProperties& properties, QWidget* parentWidget) override {
        // The actions of the menu before are gone with that menu; Dolphin opens one at a time.
        dropLastMenu();
        if (!extension_) return {};
        try {
            std::vector<DolphinItem> items;
            const KFileItemList fileItems = properties.items();
            for (const KFileItem& item : fileItems) items.push_back({localPath(item.url()), item.isDir()});
            auto request = orv::dolphin::menuRequest(extension_->host(), items, shownFolder(parentWidget));
            if (!request) return {};
            const Menu menu = extension_->menu(request->kind, showsCopyMoveMenu(dolphinSettings_));
            // The background's item is the folder itself, whose permissions Dolphin has read already.
            const bool writable =
                orv::module_common::folderCountsWritable(request->kind, [&] { return properties.supportsWriting(); });
            QtToolkit toolkit{*this, std::make_shared<const MenuContext>(std::move(request->context))};
            const std::vector<QAction*> actions = orv::module_common::walkMenu(toolkit, menu, "orv", writable);
            return QList<QAction*>(actions.begin(), actions.end());
        } catch (...) {
            orv::module_common::logCaught("a menu");
            dropLastMenu();
            return {};
        }
    }

private:
    // The walk's toolkit (hosts/module-common/MenuWalk.h) for Qt's actions: each action and submenu
    // the plugin's, until the next menu; a picked action carries out its command with `context`.
    struct QtToolkit {
        using Item = QAction*;

        QAction* separator(const std::string&) {
            auto* action = newAction();
            action->setSeparator(true);
            return action;
        }
        QAction* item(const std::string&, const std::string& title, const std::string& icon) {
            auto* action = newAction();
            action->setText(QString::fromStdString(orv::dolphin::actionText(title)));
            if (!icon.empty()) action->setIcon(QIcon::fromTheme(QString::fromStdString(icon)));
            return action;
        }
        void grey(QAction* action) { action->setEnabled(false); }
        void setSubmenu(QAction* action, const std::vector<QAction*>& children) {
            auto* submenu = new QMenu();
            plugin.lastMenu_.push_back(submenu);
            for (QAction* child : children) submenu->addAction(child);
            action->setMenu(submenu);
        }
        void carryOut(QAction* action, const MenuItem& picked) {
            OrvFileItemActions* self = &plugin;
            QObject::connect(action, &QAction::triggered, self, [self, picked, context = context] {
                try {
                    if (self->extension_) self->extension_->activate(picked, *context);
                } catch (...) {
                    // A command that fails does nothing, as the extension absorbs its failures.
                    orv::module_common::logCaught("a command");
                }
            });
        }

        QAction* newAction() {
            auto* action = new QAction(&plugin);
            plugin.lastMenu_.push_back(action);
            return action;
        }

        OrvFileItemActions& plugin;
        std::shared_ptr<const MenuContext> context;
    };

    void dropLastMenu() {
        for (const QPointer<QObject>& object : lastMenu_)
            if (object) object->deleteLater();
        lastMenu_.clear();
    }

    // Dolphin's settings are its shared configuration, read once and kept in memory: this is the very
    // object Dolphin holds, so a change Dolphin makes to them is seen at once, and no menu reads the
    // disk.
    KSharedConfig::Ptr dolphinSettings_ = KSharedConfig::openConfig(QStringLiteral("dolphinrc"));
    orv::dolphin::QtClipboardPasteboard pasteboard_;
    // Null where the extension cannot run here; after the pasteboard, so destroyed before it.
    std::unique_ptr<DolphinExtension> extension_;
    std::vector<QPointer<QObject>> lastMenu_;  // the actions and submenus of the last menu
};

}  // namespace

K_PLUGIN_CLASS_WITH_JSON(OrvFileItemActions, "orv-dolphin.json")

#include "Module.moc"
