// The extension's principal class, which the Finder creates by the name Info.plist gives it. Every
// host entry forwards to the portable core (extension/FinderSync.h) and converts values at the edge.
#pragma once

#import <FinderSync/FinderSync.h>

@interface FinderSync : FIFinderSync
// The action of every command item; the host sends it the item the user chose.
- (IBAction)handle:(NSMenuItem*)sender;
@end
