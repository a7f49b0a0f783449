// This project's own declarations of the AppKit interfaces the bridge uses, for its syntax check on
// machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <Foundation/Foundation.h>

// extern "C" exists only in C++, so this header is read as Objective-C++, as the bridge's sources
// are.
#define APPKIT_EXTERN extern "C"
// Expands to void, so an action method such as handle: returns nothing.
#define IBAction void

// Up to the matching end, a pointer without a nullability mark counts as nonnull; whatever may be
// nil has to say so.
NS_ASSUME_NONNULL_BEGIN

@class NSMenuItem;

// The result is nil when the system has no symbol of that name, so callers need a fallback image.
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
@property(copy) NSString* title;
// A plain number that AppKit does not interpret; it carries the core's own tag to the chosen item
// and back.
@property NSInteger tag;
@property(nullable, strong) NSImage* image;
@property(nullable, strong) NSMenu* submenu;
@end

typedef NSString* NSPasteboardType;
APPKIT_EXTERN NSPasteboardType const NSPasteboardTypeString;

// Call clearContents before setString:forType:, since clearing is what takes ownership of the
// pasteboard. The write returns NO when it fails.
@interface NSPasteboard : NSObject
@property(class, readonly, strong) NSPasteboard* generalPasteboard;
- (NSInteger)clearContents;
- (BOOL)setString:(NSString*)string forType:(NSPasteboardType)dataType;
@end

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:(NSString*)bundleIdentifier;
@end

@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
// The workspace's own centre, not the process's default one. The mount and unmount notifications
// below are posted only here, so an observer added to the default centre never hears them.
@property(readonly, strong) NSNotificationCenter* notificationCenter;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:
               (void (^_Nullable)(NSRunningApplication* _Nullable app, NSError* _Nullable error))completionHandler;
- (nullable NSURL*)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier;
- (void)openURLs:(NSArray<NSURL*>*)urls
    withApplicationAtURL:(NSURL*)applicationURL
           configuration:(NSWorkspaceOpenConfiguration*)configuration
       completionHandler:
           (void (^_Nullable)(NSRunningApplication* _Nullable app, NSError* _Nullable error))completionHandler;
- (BOOL)openURL:(NSURL*)url;
- (void)activateFileViewerSelectingURLs:(NSArray<NSURL*>*)fileURLs;
@end

APPKIT_EXTERN NSNotificationName NSWorkspaceDidMountNotification;
APPKIT_EXTERN NSNotificationName NSWorkspaceDidUnmountNotification;

// Declared ahead because the delegate protocol names the class before its interface, which in turn
// names the protocol.
@class NSApplication;

// All of these are optional: AppKit asks whether the delegate responds before it sends one, so a
// misspelt selector is silently never called.
@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationWillFinishLaunching:(NSNotification*)notification;
- (void)applicationDidBecomeActive:(NSNotification*)notification;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag;
@end

@class NSWindow;

@interface NSApplication : NSObject
@property(class, readonly, strong) NSApplication* sharedApplication;
// Weak: something else must hold the delegate for as long as the application runs, or it becomes
// nil and its callbacks stop.
@property(nullable, weak) id<NSApplicationDelegate> delegate;
@property(nullable, strong) NSMenu* mainMenu;
@property(readonly, copy) NSArray<NSWindow*>* windows;
- (void)run;
- (void)activate;
@end

APPKIT_EXTERN __kindof NSApplication* _Null_unspecified NSApp;

// A double, as on 64-bit macOS.
typedef double CGFloat;
typedef struct CGPoint {
    CGFloat x;
    CGFloat y;
} NSPoint;
typedef struct CGSize {
    CGFloat width;
    CGFloat height;
} NSSize;
typedef struct CGRect {
    NSPoint origin;
    NSSize size;
} NSRect;
// The corner comes first, then the size: NSMakeRect(10, 20, 300, 200) spans x 10 to 310 and y 20
// to 220.
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return NSRect{{x, y}, {w, h}}; }

// The order is top, left, bottom, right, and NSEdgeInsetsMake fills the fields by position, so
// swapped arguments compile without complaint.
typedef struct NSEdgeInsets {
    CGFloat top;
    CGFloat left;
    CGFloat bottom;
    CGFloat right;
} NSEdgeInsets;
static inline NSEdgeInsets NSEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
    return NSEdgeInsets{top, left, bottom, right};
}

@interface NSFont : NSObject
+ (NSFont*)boldSystemFontOfSize:(CGFloat)fontSize;
@end

@interface NSColor : NSObject
@property(class, strong, readonly) NSColor* secondaryLabelColor;
@end

@interface NSLayoutConstraint : NSObject
@property(getter=isActive) BOOL active;
@end

@class NSLayoutDimension;

// The type parameter lets the compiler flag a constraint between anchors of different kinds, such
// as a width and an edge. A constraint made here has no effect until its `active` is set to YES.
@interface NSLayoutAnchor<AnchorType> : NSObject
- (NSLayoutConstraint*)constraintEqualToAnchor:(NSLayoutAnchor<AnchorType>*)anchor;
@end

@interface NSLayoutDimension : NSLayoutAnchor <NSLayoutDimension*>
- (NSLayoutConstraint*)constraintEqualToConstant:(CGFloat)c;
@end

@interface NSResponder : NSObject
@end

@interface NSView : NSResponder
@property(readonly, strong) NSLayoutDimension* widthAnchor;
@end

typedef NS_ENUM(NSUInteger, NSLineBreakMode) {
    // Given explicitly, because a lone enumerator without a value would be 0, which is another
    // mode.
    NSLineBreakByTruncatingMiddle = 5,
};

// The standard actions of text editing, which a menu item without a target sends to the field being
// typed in.
@interface NSText : NSView
- (void)cut:(nullable id)sender;
- (void)copy:(nullable id)sender;
- (void)paste:(nullable id)sender;
- (void)selectAll:(nullable id)sender;
@end

@interface NSControl : NSView
@property(copy) NSString* stringValue;
@property(getter=isEnabled) BOOL enabled;
@property(nullable, copy) NSFont* font;
@property NSLineBreakMode lineBreakMode;
@end

@interface NSTextField : NSControl
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue;
+ (instancetype)labelWithString:(NSString*)stringValue;
// The width at which a wrapping label breaks its lines; its natural height follows from it.
@property CGFloat preferredMaxLayoutWidth;
@property(nullable, copy) NSColor* textColor;
@end

typedef NSInteger NSControlStateValue;
static const NSControlStateValue NSControlStateValueOn = 1;

@interface NSButton : NSControl
+ (instancetype)buttonWithTitle:(NSString*)title target:(nullable id)target action:(nullable SEL)action;
@property(copy) NSString* title;
// The key that presses the button: "\r" makes it the window's default button.
@property(copy) NSString* keyEquivalent;
// Compare with NSControlStateValueOn to tell whether a checkbox is ticked.
@property NSControlStateValue state;
@property BOOL hasDestructiveAction;
@end

typedef NS_ENUM(NSUInteger, NSProgressIndicatorStyle) {
    NSProgressIndicatorStyleBar = 0,
};

@interface NSProgressIndicator : NSView
@property NSProgressIndicatorStyle style;
// The three values below show only while this is NO: with minimum 0, maximum 200 and value 50, the
// bar is a quarter full.
@property(getter=isIndeterminate) BOOL indeterminate;
@property double minValue;
@property double maxValue;
@property double doubleValue;
@end

typedef NS_ENUM(NSInteger, NSUserInterfaceLayoutOrientation) {
    NSUserInterfaceLayoutOrientationHorizontal = 0,
    NSUserInterfaceLayoutOrientationVertical = 1,
};

typedef NS_ENUM(NSInteger, NSLayoutAttribute) {
    // Leading follows the writing direction: the left edge in English, the right edge in Arabic.
    NSLayoutAttributeLeading = 5,
};

typedef NS_ENUM(NSInteger, NSStackViewGravity) {
    NSStackViewGravityTrailing = 3,
};

@interface NSStackView : NSView
+ (instancetype)stackViewWithViews:(NSArray<NSView*>*)views;
- (void)addView:(NSView*)view inGravity:(NSStackViewGravity)gravity;
- (void)setCustomSpacing:(CGFloat)spacing afterView:(NSView*)view;
@property NSUserInterfaceLayoutOrientation orientation;
// Works across the orientation: in a vertical stack, leading lines up the views' leading edges.
@property NSLayoutAttribute alignment;
@property NSEdgeInsets edgeInsets;
@end

typedef NS_OPTIONS(NSUInteger, NSWindowStyleMask) {
    // Each style is one bit, so they combine with |: titled and closable together are 1 | 2 = 3.
    NSWindowStyleMaskTitled = 1 << 0,
    NSWindowStyleMaskClosable = 1 << 1,
};

typedef NS_ENUM(NSUInteger, NSBackingStoreType) {
    NSBackingStoreBuffered = 2,
};

@class NSWindow;

// Returning NO from windowShouldClose: keeps the window open, which lets the delegate ask or hide
// it instead. Without the method the window closes.
@protocol NSWindowDelegate <NSObject>
@optional
- (BOOL)windowShouldClose:(NSWindow*)sender;
@end

@interface NSWindow : NSResponder
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
// YES by default for a window made in code, which then releases itself on closing. An owner that
// holds it strongly under ARC sets this to NO, or the window is released once too often.
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
// __kindof lets the view be assigned to a variable of a subclass without a cast.
@property(nullable, strong) __kindof NSView* contentView;
// Weak, like the application's delegate: the window does not keep it alive.
@property(nullable, weak) id<NSWindowDelegate> delegate;
@property(getter=isVisible, readonly) BOOL visible;
- (void)center;
- (void)makeKeyAndOrderFront:(nullable id)sender;
- (void)orderFrontRegardless;
- (void)orderOut:(nullable id)sender;
- (void)endSheet:(NSWindow*)sheetWindow;
@end

typedef NSInteger NSModalResponse;
static const NSModalResponse NSModalResponseOK = 1;
// An alert's buttons answer in the order they were added, counting from here: the first gives
// 1000, the second 1001.
static const NSModalResponse NSAlertFirstButtonReturn = 1000;

@interface NSAlert : NSObject
@property(copy) NSString* messageText;
@property(copy) NSString* informativeText;
- (NSButton*)addButtonWithTitle:(NSString*)title;
@property BOOL showsSuppressionButton;
// Nullable, so it is read with care; its state tells, once the alert has ended, whether the person
// ticked the box.
@property(nullable, readonly, strong) NSButton* suppressionButton;
// The window to hand to endSheet: on the parent when code, rather than a click, has to end the
// alert.
@property(readonly, strong) NSWindow* window;
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler;
@end

@interface NSSavePanel : NSWindow
@property(nullable, readonly, copy) NSURL* URL;
@property(nullable, copy) NSURL* directoryURL;
@property BOOL canCreateDirectories;
// Setting nil restores the system's own text, and reading never gives nil; the same holds for
// `message`.
@property(null_resettable, copy) NSString* prompt;
@property(null_resettable, copy) NSString* message;
- (void)beginWithCompletionHandler:(void (^)(NSModalResponse result))handler;
@end

@interface NSOpenPanel : NSSavePanel
+ (NSOpenPanel*)openPanel;
// Files and folders are allowed separately: a panel that picks only a folder needs NO here and YES
// for directories.
@property BOOL canChooseFiles;
@property BOOL canChooseDirectories;
// With NO there is at most one choice, and the inherited URL is enough to read it.
@property BOOL allowsMultipleSelection;
@end

NS_ASSUME_NONNULL_END
