// Orv for the Mac's entry: the shared application with Orv's delegate, on the main run loop until
// the application terminates.
#import <AppKit/AppKit.h>

#import "apps/orv-mac/AppDelegate.h"

int main() {
    @autoreleasepool {
        NSApplication* application = [NSApplication sharedApplication];
        // The application holds its delegate weakly; this one lives as long as main does.
        OrvAppDelegate* delegate = [[OrvAppDelegate alloc] init];
        application.delegate = delegate;
        [application run];
    }
    return 0;
}
