#import "apps/orv-mac/AppDelegate.h"

#include <memory>
#include <string>

#import "apps/orv-mac/CocoaFinder.h"
#import "apps/orv-mac/CocoaShell.h"
#import "apps/orv-mac/CocoaTransfers.h"
#include "apps/orv-mac/Finder.h"
#import "apps/orv-mac/FirstRunWindow.h"
#include "apps/orv-mac/MacShell.h"
#include "apps/orv-mac/Transfers.h"
#include "link/ActionDelivery.h"
#import "platform/mac/Conversions.h"

using orv::mac::toNSString;
using orv::mac::toUTF8;

static NSMenu* editingMenu() {
    NSMenu* editing = [[NSMenu alloc] initWithTitle:@"Düzen"];
    const struct {
        NSString* title;
        SEL action;
        NSString* key;
    } items[] = {{@"Kes", @selector(cut:), @"x"},
                 {@"Kopyala", @selector(copy:), @"c"},
                 {@"Yapıştır", @selector(paste:), @"v"},
                 {@"Tümünü seç", @selector(selectAll:), @"a"}};
    // No target: each goes to the field being typed in.
    for (const auto& item : items)
        [editing addItem:[[NSMenuItem alloc] initWithTitle:item.title action:item.action keyEquivalent:item.key]];
    NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:@"Düzen" action:nil keyEquivalent:@""];
    holder.submenu = editing;
    NSMenu* menu = [[NSMenu alloc] initWithTitle:@""];
    [menu addItem:holder];
    return menu;
}

@implementation OrvAppDelegate {
    std::unique_ptr<orv::app::ActionLog> _log;
    std::unique_ptr<orv::mac_app::TerminalOpener> _terminals;
    std::unique_ptr<orv::mac_app::Notifier> _notifier;
    std::unique_ptr<orv::mac_app::FileWork> _files;
    std::unique_ptr<orv::mac_app::Queues> _queues;
    std::unique_ptr<orv::mac_app::TransferWindows> _transferWindows;
    std::unique_ptr<orv::mac_app::QueuedTransfers> _transfers;
    std::unique_ptr<orv::mac_app::FinderScript> _finder;
    std::unique_ptr<orv::mac_app::FinderDesktop> _desktop;
    std::unique_ptr<orv::mac_app::Shell> _shell;
    OrvFirstRunWindow* _window;
}

// The extension posts 1.0 s after the launch it asked for completes, which may be before the
// launch's last step: Orv listens from here on.
- (void)applicationWillFinishLaunching:(NSNotification*)notification {
    // Orv is not sandboxed: its home is the person's.
    const std::string home = toUTF8(NSHomeDirectory()).value_or(std::string());
    const std::string logPath = orv::mac_app::actionLogPath(home);
    _log = std::make_unique<orv::app::ActionLog>(logPath);
    if (!_log->error().empty())
        NSLog(@"Orv cannot write its log %@: %@", toNSString(logPath), toNSString(_log->error()));
    // The keys of text editing, for the fields of Orv's windows and of its folder panel ("Go to
    // Folder"): an agent shows no menu bar, but its key equivalents are its main menu's.
    NSApp.mainMenu = editingMenu();
    _terminals = orv::mac_app::workspaceTerminalOpener();
    _notifier = orv::mac_app::userNotifier();
    _files = orv::mac_app::queuedFileWork();
    _queues = orv::mac_app::dispatchQueues();
    _transferWindows = orv::mac_app::appKitTransferWindows();
    auto journal = std::make_shared<orv::app::TemporariesJournal>(orv::mac_app::journalFolderPath(home));
    _transfers = std::make_unique<orv::mac_app::QueuedTransfers>(*_transferWindows, *_queues,
                                                                 orv::mac_app::journaledEngine(journal), logPath);
    _finder = orv::mac_app::appleScriptFinder();
    _desktop = std::make_unique<orv::mac_app::FinderDesktop>(*_finder, *_files);
    _shell = std::make_unique<orv::mac_app::Shell>(*_log, *_terminals, *_notifier, *_files, *_transfers, *_desktop,
                                                   orv::mac_app::templatesFolderPath(home));
    // What an Orv that ended in the middle of a copy or move left: its temporaries go, and a move it
    // did not see to its end is told. The shell lives as long as the process.
    orv::mac_app::Shell* shell = _shell.get();
    orv::mac_app::removeAbandoned(
        journal, *_queues, [shell](std::vector<orv::app::InterruptedMove> moves) { shell->tellInterrupted(moves); });
    _window = [[OrvFirstRunWindow alloc] initWithTemplatesFolder:orv::mac_app::templatesFolderPath(home)
                                                        notifier:*_notifier];
    // AppKit suspends distributed notifications while an application is not active, as Orv in the
    // background almost always is: the actions are delivered at once all the same.
    [[NSDistributedNotificationCenter defaultCenter] addObserver:self
                                                        selector:@selector(actionDidArrive:)
                                                            name:toNSString(orv::actionNotificationName())
                                                          object:nil
                                              suspensionBehavior:NSNotificationSuspensionBehaviorDeliverImmediately];
}

- (void)actionDidArrive:(NSNotification*)notification {
    // Any process may post under the name; only a string can be a record, and anything else is
    // logged as the empty text that it reads as.
    id object = notification.object;
    NSString* text = [object isKindOfClass:[NSString class]] ? object : nil;
    _shell->receive(toUTF8(text).value_or(std::string()));
}

// The extension launches Orv without activating it (link/ActionDelivery.cpp), so a background launch
// never makes Orv active; the person opening it (from the Finder, Launchpad, Spotlight or `open`),
// the first time or while it runs, does. So do Orv's own folder panel and questions, and a click in a
// copy's window: the window is not shown over them.
- (void)applicationDidBecomeActive:(NSNotification*)notification {
    for (NSWindow* window in NSApp.windows)
        if (window.visible && ![_window ownsWindow:window]) return;
    [_window show];
}

// Only the person opens Orv again while it runs: the extension posts to a running Orv instead.
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)visible {
    [_window show];
    [sender activate];
    return NO;
}

// Orv keeps running without a window, for the next action.
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
    return NO;
}

@end
