// Orv's one window, for the person who opens Orv: whether its Finder extension is switched on, and
// the way to the extensions' settings and to the templates folder.
#pragma once

#import <AppKit/AppKit.h>

#include <string>

#include "apps/orv-mac/MacShell.h"

@interface OrvFirstRunWindow : NSObject
// `notifier` outlives the window; it tells a templates folder that cannot be made.
- (instancetype)initWithTemplatesFolder:(const std::string&)folder notifier:(orv::mac_app::Notifier&)notifier;
// Brings the window to the front with the extension's state read anew.
- (void)show;
// Whether `window` is this one (which is made only when first shown).
- (BOOL)ownsWindow:(NSWindow*)window;
- (void)openExtensionSettings:(id)sender;
- (void)openTemplatesFolder:(id)sender;
@end
