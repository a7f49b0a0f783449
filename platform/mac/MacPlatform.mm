// The macOS platform components. Each operation is the one Cocoa (or POSIX) call it is named after;
// the values cross through Conversions.h.
#import "platform/mac/MacPlatform.h"

#import <AppKit/AppKit.h>
#import <FinderSync/FinderSync.h>
#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/mac/Conversions.h"
#include "platform/posix/Posix.h"

// One subscription of the core's to a workspace notification: the core's selector and the observer
// it names. The workspace's notification centre holds this object weakly, as it holds every observer
// added with a selector, and calls it on the thread that posts, the main thread; the workspace that
// made it holds it strongly, so it lives exactly as long as that workspace.
@interface OrvWorkspaceObserver : NSObject
- (instancetype)initWithObserver:(std::weak_ptr<const void>)observer selector:(std::function<void()>)selector;
// Calls the selector while the core's observer lives, and does nothing once it is gone.
- (void)workspaceDidPost:(NSNotification*)notification;
@end

@implementation OrvWorkspaceObserver {
    std::weak_ptr<const void> _observer;
    std::function<void()> _selector;
}

- (instancetype)initWithObserver:(std::weak_ptr<const void>)observer selector:(std::function<void()>)selector {
    self = [super init];
    if (self != nil) {
        _observer = std::move(observer);
        _selector = std::move(selector);
    }
    return self;
}

- (void)workspaceDidPost:(NSNotification*)notification {
    if (auto alive = _observer.lock()) _selector();
}

@end

namespace orv::mac {

namespace {

std::vector<FileURL> toFileURLs(NSArray<NSURL*>* urls) {
    std::vector<FileURL> converted;
    converted.reserve(urls.count);
    for (NSURL* url in urls) converted.push_back(toFileURL(url));
    return converted;
}

class FinderSyncHost final : public HostController {
public:
    void setDirectoryURLs(const std::unordered_set<FileURL>& urls) override {
        NSMutableSet<NSURL*>* directories = [NSMutableSet setWithCapacity:urls.size()];
        for (const FileURL& url : urls) [directories addObject:toNSURL(url)];
        [FIFinderSyncController defaultController].directoryURLs = directories;
    }

    std::optional<FileURL> targetedURL() const override {
        NSURL* targeted = [[FIFinderSyncController defaultController] targetedURL];
        if (targeted == nil) return std::nullopt;
        return toFileURL(targeted);
    }

    std::optional<std::vector<FileURL>> selectedItemURLs() const override {
        NSArray<NSURL*>* selected = [[FIFinderSyncController defaultController] selectedItemURLs];
        if (selected == nil) return std::nullopt;
        return toFileURLs(selected);
    }
};

// Every failed launch reads as this one error: the core only tells failure from success.
class LaunchErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "NSWorkspace launch"; }
    std::string message(int) const override { return "the application could not be launched"; }
};

std::error_code launchError(NSError* error) {
    static const LaunchErrorCategory category;
    if (error == nil) return {};
    return {1, category};
}

class NotificationCenterWorkspace final : public Workspace {
public:
    // Neither the centre nor this workspace ever removes a subscription: an observer object that
    // outlives the core's observer calls nothing, and once this workspace is destroyed its observer
    // objects are too, which the centre, holding them weakly, stops calling without being told.
    void addObserver(std::weak_ptr<const void> observer, std::function<void()> selector,
                     WorkspaceNotification name) override {
        NSNotificationName notification = name == WorkspaceNotification::didMount ? NSWorkspaceDidMountNotification
                                                                                  : NSWorkspaceDidUnmountNotification;
        OrvWorkspaceObserver* subscription = [[OrvWorkspaceObserver alloc] initWithObserver:std::move(observer)
                                                                                   selector:std::move(selector)];
        [[NSWorkspace sharedWorkspace].notificationCenter addObserver:subscription
                                                             selector:@selector(workspaceDidPost:)
                                                                 name:notification
                                                               object:nil];
        subscriptions_.push_back(subscription);
    }

    std::size_t runningApplicationCount(std::string_view bundleIdentifier) const override {
        return [NSRunningApplication runningApplicationsWithBundleIdentifier:toNSString(bundleIdentifier)].count;
    }

    void openApplication(const FileURL& url, OpenConfiguration configuration, LaunchCompletion completion) override {
        NSWorkspaceOpenConfiguration* options = [[NSWorkspaceOpenConfiguration alloc] init];
        options.activates = configuration.activates ? YES : NO;
        [[NSWorkspace sharedWorkspace]
            openApplicationAtURL:toNSURL(url)
                   configuration:options
               completionHandler:^(NSRunningApplication*, NSError* error) { completion(launchError(error)); }];
    }

private:
    // The only strong references to the observer objects.
    std::vector<OrvWorkspaceObserver*> subscriptions_;
};

class CocoaDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    // A distributed notification has no number.
    std::optional<std::uint32_t> postNotification(const std::string& name, const std::string& object) override {
        [[NSDistributedNotificationCenter defaultCenter] postNotificationName:toNSString(name)
                                                                       object:toNSString(object)
                                                                     userInfo:nil
                                                           deliverImmediately:YES];
        return std::nullopt;
    }
};

class GeneralPasteboard final : public Pasteboard {
public:
    void clearContents() override { [[NSPasteboard generalPasteboard] clearContents]; }
    void setString(const std::string& text) override {
        [[NSPasteboard generalPasteboard] setString:toNSString(text) forType:NSPasteboardTypeString];
    }
};

class DefaultFileManager final : public FileManager {
public:
    std::optional<std::vector<FileURL>> mountedVolumeURLs(VolumeEnumerationOptions options) const override {
        NSArray<NSURL*>* volumes = [[NSFileManager defaultManager]
            mountedVolumeURLsIncludingResourceValuesForKeys:nil
                                                    options:static_cast<NSVolumeEnumerationOptions>(options)];
        if (volumes == nil) return std::nullopt;
        return toFileURLs(volumes);
    }

    std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) const override {
        NSArray<NSString*>* names = [[NSFileManager defaultManager] contentsOfDirectoryAtPath:toNSString(path)
                                                                                        error:nil];
        if (names == nil) return std::nullopt;
        std::vector<std::string> converted;
        converted.reserve(names.count);
        // A name without a UTF-8 form could not be handed back as a title; it is left out.
        for (NSString* name in names)
            if (auto utf8 = toUTF8(name)) converted.push_back(std::move(*utf8));
        return converted;
    }

    std::optional<bool> isDirectory(const FileURL& url) const override {
        id flag = nil;
        if (![toNSURL(url) getResourceValue:&flag forKey:NSURLIsDirectoryKey error:nil] || flag == nil)
            return std::nullopt;
        return static_cast<bool>([flag boolValue]);
    }
};

// getuid and getpwuid are the POSIX ones; the process's home is the sandbox's idea of it.
class MacUserDatabase final : public UserDatabase {
public:
    uid_t realUserID() const override { return posix_.realUserID(); }
    std::optional<UserEntry> userEntry(uid_t userID) const override { return posix_.userEntry(userID); }
    std::string processHomeDirectory() const override { return toUTF8(NSHomeDirectory()).value_or(std::string()); }

private:
    posix::PosixUserDatabase posix_;
};

class MainBundle final : public Bundle {
public:
    FileURL mainBundleURL() const override { return toFileURL([NSBundle mainBundle].bundleURL); }
};

class DispatchMainQueue final : public MainQueue {
public:
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }

    void dispatchAfter(MonotonicClock::time_point deadline, std::function<void()> task) override {
        // dispatch_time counts from its own now on the host's uptime clock, which never runs ahead
        // of the steady clock (it stops while the Mac sleeps); rounding the wait up keeps the task
        // from running before the deadline.
        const auto remaining = std::max(deadline - MonotonicClock::now(), MonotonicClock::duration::zero());
        const std::int64_t nanoseconds = std::chrono::ceil<std::chrono::nanoseconds>(remaining).count();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanoseconds), dispatch_get_main_queue(), ^{ task(); });
    }
};

class FoundationCollator final : public Collator {
public:
    std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) const override {
        switch ([toNSString(a) localizedStandardCompare:toNSString(b)]) {
        case NSOrderedAscending: return std::weak_ordering::less;
        case NSOrderedDescending: return std::weak_ordering::greater;
        case NSOrderedSame: break;
        }
        // Names the Finder sorts alike (one composed, one decomposed) still differ: code points,
        // which UTF-8's byte order follows, make the order total.
        return a <=> b;
    }
};

class SymbolImages final : public SystemSymbols {
public:
    bool hasSystemSymbol(std::string_view name) const override {
        return [NSImage imageWithSystemSymbolName:toNSString(name) accessibilityDescription:nil] != nil;
    }
};

struct MacPlatform {
    FinderSyncHost host;
    CocoaDistributedNotificationCenter notifications;
    GeneralPasteboard pasteboard;
    DefaultFileManager fileManager;
    MacUserDatabase users;
    HomeLibraryApplicationSupport applicationSupport{users};
    MainBundle bundle;
    DispatchMainQueue mainQueue;
    FoundationCollator collator;
    SymbolImages symbols;
};

}  // namespace

std::unique_ptr<Workspace> notificationCenterWorkspace() { return std::make_unique<NotificationCenterWorkspace>(); }

Platform processPlatform(Workspace& workspace) {
    static MacPlatform* const c = new MacPlatform;
    return Platform{c->host,   workspace,    c->notifications, c->pasteboard, c->fileManager, c->applicationSupport,
                    c->bundle, c->mainQueue, c->collator,      c->symbols};
}

}  // namespace orv::mac
