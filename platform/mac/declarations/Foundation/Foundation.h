// This project's own declarations of the Foundation interfaces the bridge uses, for its syntax check
// on machines without macOS (see ../README.md). Not an SDK header.
#pragma once

#import <dispatch/dispatch.h>
#import <objc/NSObject.h>

#define FOUNDATION_EXPORT extern "C"
// The nil must be the last argument of the call. The second 1 lets the last named parameter count
// as part of the list, so `arrayWithObjects:nil`, an empty list, is accepted as well.
#define NS_REQUIRES_NIL_TERMINATION __attribute__((sentinel(0, 1)))
// F is the position of the format string and A that of the first argument checked against it, both
// counted from 1. The hidden `self` and `_cmd` are not counted, which is why the method and the C
// function below both use (1, 2).
#define NS_FORMAT_FUNCTION(F, A) __attribute__((format(__NSString__, F, A)))

NS_ASSUME_NONNULL_BEGIN

@class NSError, NSURL;

// Only the first value is written out; the next two follow as 0 and 1. Zero means equal, so a
// comparison sent to nil, which gives 0, reads as NSOrderedSame.
typedef NS_ENUM(NSInteger, NSComparisonResult) {
    NSOrderedAscending = -1L,
    NSOrderedSame,
    NSOrderedDescending,
};

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

@interface NSString : NSObject
+ (instancetype)stringWithFormat:(NSString*)format, ... NS_FORMAT_FUNCTION(1, 2);
- (nullable instancetype)initWithBytes:(const void*)bytes length:(NSUInteger)len encoding:(NSStringEncoding)encoding;
// The bytes belong to the string. The attribute makes ARC keep the receiver alive while the
// returned pointer is still in use in the calling function; a caller that needs the text for
// longer must copy it. The result can be null, so test it before building a C++ string from it.
@property(nullable, readonly) const char* UTF8String NS_RETURNS_INNER_POINTER;
// Counts UTF-16 units, not the bytes behind UTF8String: "ş" has length 1 but takes two bytes in
// UTF-8. Do not pair this number with that pointer.
@property(readonly) NSUInteger length;
- (NSComparisonResult)localizedStandardCompare:(NSString*)string;
@end

@interface NSNumber : NSObject
@property(readonly) BOOL boolValue;
@property(readonly) NSInteger integerValue;
@end

@interface NSError : NSObject
@property(readonly, copy) NSString* localizedDescription;
@end

@interface NSUUID : NSObject
+ (instancetype)UUID;
@property(readonly, copy) NSString* UUIDString;
@end

FOUNDATION_EXPORT void NSLog(NSString* format, ...) NS_FORMAT_FUNCTION(1, 2);

// Clang compiles `for (x in collection)` against this layout, so the order and size of the fields
// are fixed: three words followed by five spare ones, eight in all.
typedef struct {
    unsigned long state;
    id __unsafe_unretained _Nullable* _Nullable itemsPtr;
    // The loop compares the value behind this pointer on each pass; a change means the collection
    // was altered during the walk, which raises an exception.
    unsigned long* _Nullable mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;

// A `for ... in` loop calls this method for one batch of objects after another and ends when it
// returns 0. The collection may fill `buffer` or point itemsPtr at storage of its own.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)len;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObject:(ObjectType)anObject;
+ (instancetype)arrayWithObjects:(ObjectType)firstObj, ... NS_REQUIRES_NIL_TERMINATION;
@property(readonly) NSUInteger count;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
- (nullable ObjectType)objectForKeyedSubscript:(KeyType)key;
@end

@interface NSSet<__covariant ObjectType> : NSObject
@end

@interface NSMutableSet<ObjectType> : NSSet <ObjectType>
+ (instancetype)setWithCapacity:(NSUInteger)numItems;
- (void)addObject:(ObjectType)object;
@end

typedef NSString* NSURLResourceKey;
FOUNDATION_EXPORT NSURLResourceKey const NSURLIsDirectoryKey;

@interface NSURL : NSObject
+ (NSURL*)fileURLWithPath:(NSString*)path isDirectory:(BOOL)isDir;
+ (NSURL*)fileURLWithPath:(NSString*)path;
@property(nullable, readonly, copy) NSString* path;
// Read from the URL's own form, its trailing slash, not from the disk. To learn what the item is
// now, ask for NSURLIsDirectoryKey through getResourceValue instead.
@property(readonly) BOOL hasDirectoryPath;
- (BOOL)getResourceValue:(out id _Nullable* _Nonnull)value
                  forKey:(NSURLResourceKey)key
                   error:(out NSError** _Nullable)error;
@end

typedef NSString* NSNotificationName;

@interface NSNotification : NSObject
@property(nullable, readonly, strong) id object;
@end

@interface NSNotificationCenter : NSObject
- (void)addObserver:(id)observer
           selector:(SEL)aSelector
               name:(nullable NSNotificationName)aName
             object:(nullable id)anObject;
@end

typedef NS_ENUM(NSUInteger, NSNotificationSuspensionBehavior) {
    NSNotificationSuspensionBehaviorDrop = 1,
    NSNotificationSuspensionBehaviorCoalesce = 2,
    NSNotificationSuspensionBehaviorHold = 3,
    NSNotificationSuspensionBehaviorDeliverImmediately = 4,
};

// Carries notifications between processes, which is why `object` is narrowed here from any object
// to a string. A sandboxed sender must pass nil as `userInfo`.
@interface NSDistributedNotificationCenter : NSNotificationCenter
+ (NSDistributedNotificationCenter*)defaultCenter;
- (void)addObserver:(id)observer
              selector:(SEL)selector
                  name:(nullable NSNotificationName)name
                object:(nullable NSString*)object
    suspensionBehavior:(NSNotificationSuspensionBehavior)suspensionBehavior;
- (void)postNotificationName:(NSNotificationName)name
                      object:(nullable NSString*)object
                    userInfo:(nullable NSDictionary*)userInfo
          deliverImmediately:(BOOL)deliverImmediately;
@end

typedef NS_OPTIONS(NSUInteger, NSVolumeEnumerationOptions) {
    NSVolumeEnumerationSkipHiddenVolumes = 1UL << 1,
};

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (nullable NSArray<NSURL*>*)mountedVolumeURLsIncludingResourceValuesForKeys:
                                 (nullable NSArray<NSURLResourceKey>*)propertyKeys
                                                                     options:(NSVolumeEnumerationOptions)options;
- (nullable NSArray<NSString*>*)contentsOfDirectoryAtPath:(NSString*)path error:(NSError**)error;
@end

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(readonly, copy) NSURL* bundleURL;
@end

FOUNDATION_EXPORT NSString* NSHomeDirectory(void);

@interface NSUserDefaults : NSObject
@property(class, readonly, strong) NSUserDefaults* standardUserDefaults;
- (nullable NSString*)stringForKey:(NSString*)defaultName;
@end

@interface NSExtensionContext : NSObject
@end

@protocol NSExtensionRequestHandling <NSObject>
- (void)beginRequestWithExtensionContext:(NSExtensionContext*)context;
@end

@interface NSAppleEventDescriptor : NSObject
@property(readonly) NSInteger numberOfItems;
- (nullable NSAppleEventDescriptor*)descriptorAtIndex:(NSInteger)index;
// Nil when the descriptor cannot be turned into text, so each item taken from a list needs its own
// test.
@property(nullable, readonly, copy) NSString* stringValue;
@end

FOUNDATION_EXPORT NSString* const NSAppleScriptErrorMessage;
FOUNDATION_EXPORT NSString* const NSAppleScriptErrorNumber;

// The result of executing is declared non-null, so the checker asks for no nil test. Failure is
// reported through the `errorInfo` dictionary, whose entries are found under the two keys above.
@interface NSAppleScript : NSObject
- (nullable instancetype)initWithSource:(NSString*)source NS_DESIGNATED_INITIALIZER;
- (NSAppleEventDescriptor*)executeAndReturnError:(NSDictionary<NSString*, id>* _Nullable* _Nullable)errorInfo;
@end

typedef double NSTimeInterval;

@interface NSDate : NSObject
+ (instancetype)dateWithTimeIntervalSince1970:(NSTimeInterval)secs;
@end

@interface NSLocale : NSObject
+ (instancetype)localeWithLocaleIdentifier:(NSString*)ident;
@end

@interface NSFormatter : NSObject
@end

typedef NS_ENUM(NSInteger, NSByteCountFormatterCountStyle) {
    NSByteCountFormatterCountStyleFile = 0,
};

@interface NSByteCountFormatter : NSFormatter
+ (NSString*)stringFromByteCount:(long long)byteCount countStyle:(NSByteCountFormatterCountStyle)countStyle;
@end

typedef NS_ENUM(NSUInteger, NSDateFormatterStyle) {
    // The values are written out because 2, which lies between them, is not declared here; left to
    // count on, the second would become 2.
    NSDateFormatterShortStyle = 1,
    NSDateFormatterLongStyle = 3,
};

// Set the locale and both styles before asking for a string, as each of them shapes the text.
@interface NSDateFormatter : NSFormatter
@property(null_resettable, copy) NSLocale* locale;
@property NSDateFormatterStyle dateStyle;
@property NSDateFormatterStyle timeStyle;
- (NSString*)stringFromDate:(NSDate*)date;
@end

NS_ASSUME_NONNULL_END
