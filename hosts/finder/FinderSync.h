// The extension's principal class, which the Finder creates by the name Info.plist gives it. Every
// host entry forwards to the portable core (extension/FinderSync.h) and converts values at the edge.
#pragma once

#import <FinderSync/FinderSync.h>

NS_ASSUME_NONNULL_BEGIN

@interface FinderSync : FIFinderSync
// Hands the host the monitored folders anew. The workspace's notification centre calls it by this
// selector after every volume mount and unmount; it holds the object weakly, so an object that has
// gone away is no longer called and never unsubscribes.
- (void)updateDirectories;
// The action of every command item; the host sends it the item the user chose.
- (IBAction)handle:(NSMenuItem*)sender;
@end

NS_ASSUME_NONNULL_END
