// This project's own declarations of the AppKit interfaces the bridge uses, for its syntax check on
// machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <Foundation/Foundation.h>

#define APPKIT_EXTERN extern "C"
// Only a marker for Interface Builder: an action method returns nothing.
#define IBAction void

// A pointer left unmarked from here on counts as never nil. Clang requires the region to be closed
// in the same file.
NS_ASSUME_NONNULL_BEGIN

@class NSMenuItem;

// The result is nil when the system has no symbol of that name, so a caller that needs an image
// must supply another.
@interface NSImage : NSObject
+ (nullable instancetype)imageWithSystemSymbolName:(NSString*)name
                          accessibilityDescription:(nullable NSString*)description;
@end

@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title NS_DESIGNATED_INITIALIZER;
- (void)addItem:(NSMenuItem*)newItem;
@end

@interface NSMenuItem : NSObject
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)string
                       action:(nullable SEL)selector
                keyEquivalent:(NSString*)charCode NS_DESIGNATED_INITIALIZER;
@property (copy) NSString* title;
// A plain number that AppKit does not interpret, which lets a chosen item be matched to its
// command.
@property NSInteger tag;
@property (nullable, strong) NSImage* image;
// Setting a menu here is what nests it under the item; nil leaves an ordinary item.
@property (nullable, strong) NSMenu* submenu;
@end

typedef NSString* NSPasteboardType;
APPKIT_EXTERN NSPasteboardType const NSPasteboardTypeString;

// Clear the pasteboard before setting a string: clearing drops the earlier contents and makes the
// caller the one who may write.
@interface NSPasteboard : NSObject
@property (class, readonly, strong) NSPasteboard* generalPasteboard;
- (NSInteger)clearContents;
- (BOOL)setString:(NSString*)string forType:(NSPasteboardType)dataType;
@end

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:(NSString*)bundleIdentifier;
@end

@interface NSWorkspaceOpenConfiguration : NSObject
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property (class, readonly, strong) NSWorkspace* sharedWorkspace;
// Mount and unmount notifications are posted to this centre, not to the default one, so an
// observer added elsewhere would not hear them.
@property (readonly, strong) NSNotificationCenter* notificationCenter;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                 NSError* _Nullable error))completionHandler;
@end

APPKIT_EXTERN NSNotificationName NSWorkspaceDidMountNotification;
APPKIT_EXTERN NSNotificationName NSWorkspaceDidUnmountNotification;

NS_ASSUME_NONNULL_END
