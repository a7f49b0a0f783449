// The extension's principal class, which the Finder creates by the name Info.plist gives it. Every
// host entry forwards to the portable core (extension/FinderSync.h) and converts values at the edge.
#pragma once

#import <FinderSync/FinderSync.h>

#import "platform/mac/Conversions.h"

NS_ASSUME_NONNULL_BEGIN

// The command items of the menus it returns send it handle: (OrvMenuItemHandling).
@interface FinderSync : FIFinderSync <OrvMenuItemHandling>
@end

NS_ASSUME_NONNULL_END
