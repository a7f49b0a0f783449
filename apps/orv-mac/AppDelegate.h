// The delegate of Orv for the Mac, the object that receives the extension's actions.
#pragma once

#import <AppKit/AppKit.h>

// From applicationWillFinishLaunching: on it observes "app.orv.mac.action" in the distributed
// notification centre and hands each object to the shell (MacShell.h). It shows Orv's window when
// the person opens Orv, and never when the extension launches it in the background.
@interface OrvAppDelegate : NSObject <NSApplicationDelegate>
- (void)actionDidArrive:(NSNotification*)notification;
@end
