#import "apps/orv-mac/CocoaShell.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>
#include <dispatch/dispatch.h>

#include <string>
#include <utility>

#import "platform/mac/Conversions.h"

using orv::mac::toNSString;
using orv::mac::toUTF8;

// Orv's notifications are banners while Orv is active too, as when its window is open; otherwise
// the centre would keep them in the list alone.
@interface OrvNotificationPresenter : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation OrvNotificationPresenter

- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
    completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList);
}

@end

namespace orv::mac_app {

namespace {

std::string describe(NSError* error) { return toUTF8(error.localizedDescription).value_or(std::string()); }

class WorkspaceTerminalOpener final : public TerminalOpener {
public:
    std::optional<std::string> terminalApplication() const override {
        NSString* chosen = [[NSUserDefaults standardUserDefaults] stringForKey:toNSString(terminalApplicationKey)];
        if (chosen.length == 0) return std::nullopt;
        return toUTF8(chosen);
    }

    void open(const std::string& bundleIdentifier, const std::string& folder, Opened opened) override {
        NSWorkspace* workspace = [NSWorkspace sharedWorkspace];
        NSURL* application = [workspace URLForApplicationWithBundleIdentifier:toNSString(bundleIdentifier)];
        if (application == nil)
            return opened({TerminalOpening::Outcome::noSuchApplication, "no application " + bundleIdentifier});
        NSURL* url = [NSURL fileURLWithPath:toNSString(folder) isDirectory:YES];
        // The handler comes on a queue of the workspace's; the shell hears of it on the main thread.
        [workspace openURLs:[NSArray arrayWithObject:url]
            withApplicationAtURL:application
                   configuration:[NSWorkspaceOpenConfiguration configuration]
               completionHandler:^(NSRunningApplication*, NSError* error) {
                 TerminalOpening opening{
                     error == nil ? TerminalOpening::Outcome::opened : TerminalOpening::Outcome::failed,
                     error == nil ? std::string() : describe(error)};
                 dispatch_async(dispatch_get_main_queue(), ^{ opened(opening); });
               }];
    }
};

class QueuedFileWork final : public FileWork {
public:
    QueuedFileWork() : queue_(dispatch_queue_create("app.orv.mac.files", DISPATCH_QUEUE_SERIAL)) {}

    void run(Job job, Done done) override {
        dispatch_async(queue_, ^{
          // On the queue: the makers block on the disk.
          __block app::NewFileResult result = job();
          dispatch_async(dispatch_get_main_queue(), ^{ done(std::move(result)); });
        });
    }

    void reveal(const std::string& path) override {
        NSURL* url = [NSURL fileURLWithPath:toNSString(path)];
        [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:[NSArray arrayWithObject:url]];
    }

private:
    dispatch_queue_t queue_;
};

class UserNotifier final : public Notifier {
public:
    UserNotifier() : presenter_([[OrvNotificationPresenter alloc] init]) {
        [UNUserNotificationCenter currentNotificationCenter].delegate = presenter_;
    }

    void notify(const std::string& title, const std::string& body) override {
        UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
        content.title = toNSString(title);
        content.body = toNSString(body);
        // Each failure a notification of its own: none replaces an earlier one.
        UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:[NSUUID UUID].UUIDString
                                                                              content:content
                                                                              trigger:nil];
        UNUserNotificationCenter* center = [UNUserNotificationCenter currentNotificationCenter];
        // The system asks the person the first time only; afterwards it answers with their choice at
        // once. Refused, the notification shows nowhere: the log has the failure.
        [center requestAuthorizationWithOptions:UNAuthorizationOptionAlert
                              completionHandler:^(BOOL granted, NSError*) {
                                if (granted) [center addNotificationRequest:request withCompletionHandler:nil];
                              }];
    }

private:
    // The centre holds its delegate weakly.
    OrvNotificationPresenter* presenter_;
};

}  // namespace

std::unique_ptr<TerminalOpener> workspaceTerminalOpener() { return std::make_unique<WorkspaceTerminalOpener>(); }

std::unique_ptr<FileWork> queuedFileWork() { return std::make_unique<QueuedFileWork>(); }

std::unique_ptr<Notifier> userNotifier() { return std::make_unique<UserNotifier>(); }

}  // namespace orv::mac_app
