// This project's own declarations of the Foundation interfaces the bridge uses, for its syntax check
// on machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <dispatch/dispatch.h>
#import <objc/NSObject.h>

// Gives the declared functions and constants C linkage, so that Objective-C++ code refers to them
// by their unmangled names.
#define FOUNDATION_EXPORT extern "C"

NS_ASSUME_NONNULL_BEGIN

@class NSError, NSURL;

typedef NS_ENUM(NSInteger, NSComparisonResult){
    // Only the first value is written out; the next two follow as 0 and 1, so the sign tells the
    // order.
    NSOrderedAscending = -1L,
    NSOrderedSame,
    NSOrderedDescending,
};

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

// The length counts bytes, not characters, so "é" in UTF-8 needs 2. The initializer returns nil
// when the bytes are not valid in the given encoding.
@interface NSString : NSObject
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
// The pointer refers to memory tied to the string, so copy the text to keep it longer. The
// annotation makes ARC keep the string alive while the pointer is in use.
@property (nullable, readonly) const char* UTF8String NS_RETURNS_INNER_POINTER;
- (NSComparisonResult)localizedStandardCompare:(NSString*)string;
@end

@interface NSNumber : NSObject
@property (readonly) BOOL boolValue;
@end

@interface NSError : NSObject
@end

typedef struct {
    // The compiler itself reads these fields when it expands a for-in loop, so their order and
    // types are fixed. A zero state marks the first call.
    unsigned long state;
    id __unsafe_unretained _Nullable* _Nullable itemsPtr;
    // The loop compares the value behind this pointer between elements to notice a collection
    // changed during the walk.
    unsigned long* _Nullable mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;

// Each call supplies one batch and returns its size; 0 ends the loop. The items may lie in
// `buffer` or in the collection's own storage, wherever itemsPtr points.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property (readonly) NSUInteger count;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
@end

@interface NSSet<__covariant ObjectType> : NSObject
@end

@interface NSMutableSet<ObjectType> : NSSet<ObjectType>
+ (instancetype)setWithCapacity:(NSUInteger)numItems;
- (void)addObject:(ObjectType)object;
@end

typedef NSString* NSURLResourceKey;
FOUNDATION_EXPORT NSURLResourceKey const NSURLIsDirectoryKey;

// With isDirectory: the caller decides whether the URL is a directory's. The shorter form looks at
// the file system, so its result depends on what exists at that moment.
@interface NSURL : NSObject
+ (NSURL*)fileURLWithPath:(NSString*)path isDirectory:(BOOL)isDir;
+ (NSURL*)fileURLWithPath:(NSString*)path;
@property (nullable, readonly, copy) NSString* path;
// Tells only whether the URL's path is written as a directory's, without a look at the disk;
// getResourceValue asks the file system.
@property (readonly) BOOL hasDirectoryPath;
- (BOOL)getResourceValue:(out id _Nullable* _Nonnull)value
                  forKey:(NSURLResourceKey)key
                   error:(out NSError** _Nullable)error;
@end

typedef NSString* NSNotificationName;

@interface NSNotification : NSObject
@end

@interface NSNotificationCenter : NSObject
- (void)addObserver:(id)observer
           selector:(SEL)aSelector
               name:(nullable NSNotificationName)aName
             object:(nullable id)anObject;
@end

@interface NSDistributedNotificationCenter : NSNotificationCenter
+ (NSDistributedNotificationCenter*)defaultCenter;
- (void)postNotificationName:(NSNotificationName)name
                      object:(nullable NSString*)object
                    userInfo:(nullable NSDictionary*)userInfo
          deliverImmediately:(BOOL)deliverImmediately;
@end

typedef NS_OPTIONS(NSUInteger, NSVolumeEnumerationOptions){
    // Options are bits to be combined with |; this one is bit 1, the value 2.
    NSVolumeEnumerationSkipHiddenVolumes = 1UL << 1,
};

// Both listings may be nil, which means failure and is different from an empty array.
@interface NSFileManager : NSObject
@property (class, readonly, strong) NSFileManager* defaultManager;
- (nullable NSArray<NSURL*>*)mountedVolumeURLsIncludingResourceValuesForKeys:(nullable NSArray<NSURLResourceKey>*)propertyKeys
                                                                     options:(NSVolumeEnumerationOptions)options;
- (nullable NSArray<NSString*>*)contentsOfDirectoryAtPath:(NSString*)path error:(NSError**)error;
@end

@interface NSBundle : NSObject
@property (class, readonly, strong) NSBundle* mainBundle;
// The folder of the bundle itself, not of the executable inside it.
@property (readonly, copy) NSURL* bundleURL;
@end

FOUNDATION_EXPORT NSString* NSHomeDirectory(void);

@interface NSExtensionContext : NSObject
@end

@protocol NSExtensionRequestHandling <NSObject>
- (void)beginRequestWithExtensionContext:(NSExtensionContext*)context;
@end

NS_ASSUME_NONNULL_END
