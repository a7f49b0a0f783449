#import "apps/orv-mac/FirstRunWindow.h"

#import <FinderSync/FinderSync.h>

#import "platform/mac/Conversions.h"

using orv::mac::toNSString;

@implementation OrvFirstRunWindow {
    std::string _templatesFolder;
    orv::mac_app::Notifier* _notifier;
    NSWindow* _window;
    NSTextField* _status;
}

- (instancetype)initWithTemplatesFolder:(const std::string&)folder notifier:(orv::mac_app::Notifier&)notifier {
    self = [super init];
    if (self != nil) {
        _templatesFolder = folder;
        _notifier = &notifier;
    }
    return self;
}

// Made on first use: a background launch never makes it.
- (NSWindow*)window {
    if (_window != nil) return _window;
    _status = [NSTextField wrappingLabelWithString:@""];
    // Wrapped at the window's width rather than widening the window to one line.
    _status.preferredMaxLayoutWidth = 380;
    NSButton* settings = [NSButton buttonWithTitle:@"Uzantı ayarlarını aç…"
                                            target:self
                                            action:@selector(openExtensionSettings:)];
    NSButton* templates = [NSButton buttonWithTitle:@"Şablonlar klasörünü aç"
                                             target:self
                                             action:@selector(openTemplatesFolder:)];
    NSStackView* buttons = [NSStackView stackViewWithViews:[NSArray arrayWithObjects:settings, templates, nil]];
    NSStackView* content = [NSStackView stackViewWithViews:[NSArray arrayWithObjects:_status, buttons, nil]];
    content.orientation = NSUserInterfaceLayoutOrientationVertical;
    content.alignment = NSLayoutAttributeLeading;
    content.edgeInsets = NSEdgeInsetsMake(20, 20, 20, 20);
    _window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 420, 130)
                                          styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable
                                            backing:NSBackingStoreBuffered
                                              defer:YES];
    _window.title = @"Orv";
    _window.releasedWhenClosed = NO;
    _window.contentView = content;
    [_window center];
    return _window;
}

- (void)show {
    NSWindow* window = [self window];
    _status.stringValue = toNSString(orv::mac_app::extensionStatus(FIFinderSyncController.extensionEnabled));
    [window makeKeyAndOrderFront:nil];
}

- (BOOL)ownsWindow:(NSWindow*)window {
    return _window != nil && window == _window;
}

- (void)openExtensionSettings:(id)sender {
    [FIFinderSyncController showExtensionManagementInterface];
}

- (void)openTemplatesFolder:(id)sender {
    if (auto failure = orv::mac_app::makeTemplatesFolder(_templatesFolder))
        return _notifier->notify("Şablonlar klasörü açılamadı", failure->message);
    [[NSWorkspace sharedWorkspace] openURL:[NSURL fileURLWithPath:toNSString(_templatesFolder) isDirectory:YES]];
}

@end
