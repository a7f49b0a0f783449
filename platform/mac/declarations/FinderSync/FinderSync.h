// This project's own declarations of the Finder Sync interfaces the bridge uses, for its syntax check
// on machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <AppKit/AppKit.h>

NS_ASSUME_NONNULL_BEGIN

typedef NS_ENUM(NSUInteger, FIMenuKind) {
    FIMenuKindContextualMenuForItems = 0,
    FIMenuKindContextualMenuForContainer = 1,
    FIMenuKindContextualMenuForSidebar = 2,
    FIMenuKindToolbarItemMenu = 3,
};

@protocol FIFinderSync
@optional
- (nullable NSMenu*)menuForMenuKind:(FIMenuKind)menuKind;
@property(copy, readonly) NSString* toolbarItemName;
@property(copy, readonly) NSImage* toolbarItemImage;
@property(copy, readonly) NSString* toolbarItemToolTip;
@end

@interface FIFinderSync : NSObject <FIFinderSync, NSExtensionRequestHandling>
@end

@interface FIFinderSyncController : NSExtensionContext
+ (instancetype)defaultController;
@property(copy, null_resettable) NSSet<NSURL*>* directoryURLs;
- (nullable NSURL*)targetedURL;
- (nullable NSArray<NSURL*>*)selectedItemURLs;
@property(class, readonly, getter=isExtensionEnabled) BOOL extensionEnabled;
+ (void)showExtensionManagementInterface;
@end

NS_ASSUME_NONNULL_END
