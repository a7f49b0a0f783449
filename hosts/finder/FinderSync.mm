// The principal class: the core does the work, this only crosses between Cocoa values and the
// core's plain ones.
#import "hosts/finder/FinderSync.h"

#include <memory>

#include "extension/FinderSync.h"
#include "platform/mac/Conversions.h"
#include "platform/mac/MacPlatform.h"

@implementation FinderSync {
    // The workspace through which the core subscribes itself to volume notifications; the core refers
    // to it for as long as this object lives, and the subscriptions end with it.
    std::unique_ptr<orv::Workspace> _workspace;
    std::shared_ptr<orv::FinderSync> _core;
}

- (instancetype)init {
    self = [super init];
    if (self != nil) {
        _workspace = orv::mac::notificationCenterWorkspace();
        _core = orv::FinderSync::init(orv::mac::processPlatform(*_workspace));
    }
    return self;
}

- (NSString*)toolbarItemName {
    return orv::mac::toNSString(_core->toolbarItemName());
}

- (NSString*)toolbarItemToolTip {
    return orv::mac::toNSString(_core->toolbarItemToolTip());
}

- (NSImage*)toolbarItemImage {
    return orv::mac::toToolbarImage(_core->toolbarItemImage());
}

- (NSMenu*)menuForMenuKind:(FIMenuKind)menuKind {
    return orv::mac::toNSMenu(_core->menuForMenuKind(menuKind));
}

- (IBAction)handle:(NSMenuItem*)sender {
    _core->handle(orv::mac::chosenMenuItem(sender));
}

@end
