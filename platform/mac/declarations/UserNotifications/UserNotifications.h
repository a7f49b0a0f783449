// This project's own declarations of the User Notifications interfaces Orv for the Mac uses, for its
// syntax check on machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <Foundation/Foundation.h>

// From here to the closing macro, a pointer without `nullable` counts as non-null. The trigger and
// the handlers' errors are marked because nil is an ordinary value for them.
NS_ASSUME_NONNULL_BEGIN

@interface UNNotificationContent : NSObject
@end

@interface UNMutableNotificationContent : UNNotificationContent
@property(copy) NSString* title;
@property(copy) NSString* body;
@end

@interface UNNotificationTrigger : NSObject
@end

@interface UNNotificationRequest : NSObject
+ (instancetype)requestWithIdentifier:(NSString*)identifier
                              content:(UNNotificationContent*)content
                              trigger:(nullable UNNotificationTrigger*)trigger;
@end

@interface UNNotification : NSObject
@end

typedef NS_OPTIONS(NSUInteger, UNAuthorizationOptions) {
    // NS_OPTIONS makes the type a plain NSUInteger, so flags join with `|` without a cast: sound
    // and alert give 2 | 4 = 6. For the same reason the compiler does not stop flags of the
    // presentation set below from being passed here.
    UNAuthorizationOptionBadge = 1 << 0,
    UNAuthorizationOptionSound = 1 << 1,
    UNAuthorizationOptionAlert = 1 << 2,
};

typedef NS_OPTIONS(NSUInteger, UNNotificationPresentationOptions) {
    UNNotificationPresentationOptionList = 1 << 3,
    UNNotificationPresentationOptionBanner = 1 << 4,
};

@class UNUserNotificationCenter;

// Methods are optional, so a class may adopt the protocol and implement none. One that implements
// this method must call the completion handler, passing 0 to show nothing.
@protocol UNUserNotificationCenterDelegate <NSObject>
@optional
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions options))completionHandler;
@end

@interface UNUserNotificationCenter : NSObject
+ (UNUserNotificationCenter*)currentNotificationCenter;
// Weak: the center does not keep its delegate alive, so the application must hold it elsewhere.
@property(nullable, weak) id<UNUserNotificationCenterDelegate> delegate;
- (void)requestAuthorizationWithOptions:(UNAuthorizationOptions)options
                      completionHandler:(void (^)(BOOL granted, NSError* _Nullable error))completionHandler;
- (void)addNotificationRequest:(UNNotificationRequest*)request
         withCompletionHandler:(nullable void (^)(NSError* _Nullable error))completionHandler;
@end

NS_ASSUME_NONNULL_END
