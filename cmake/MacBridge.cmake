# The Objective-C++ sources of the Mac, each list named relative to its folder, and the options they
# are compiled with, shared by the builds on macOS (platform/mac, hosts/finder) and by the syntax
# check that runs elsewhere (tests/mac).
# The platform the Finder gives the extension: a library the bundle links.
set(orv_mac_platform_sources
  Conversions.mm
  MacPlatform.mm)
# The Finder's host: the extension's entry and its principal class, built into the bundle.
set(orv_finder_host_sources
  main.mm
  FinderSync.mm)

# ARC throughout; only the API allowed in app extensions; and a selector that names no declared
# method (a misspelt @selector(handle:)) is an error rather than a crash in the host.
set(orv_mac_objcxx_options -fobjc-arc -fapplication-extension -Wundeclared-selector)

# Orv for the Mac: its entry, its application delegate, and the Cocoa side of what it does.
set(orv_mac_app_sources
  main.mm
  AppDelegate.mm
  CocoaFinder.mm
  CocoaShell.mm
  CocoaTransfers.mm
  FirstRunWindow.mm)
# ARC, and a misspelt selector an error; an application, so all of AppKit is allowed.
set(orv_mac_app_objcxx_options -fobjc-arc -Wundeclared-selector)

if(CMAKE_HOST_APPLE)
  set(ORV_CODESIGN_IDENTITY "-" CACHE STRING
    "Identity that signs the extension and Orv.app (\"-\" signs ad hoc, for a development machine)")
endif()

# orv_mac_sign(target entitlements): the last step of the bundle's build signs it under the hardened
# runtime with `entitlements` and ORV_CODESIGN_IDENTITY, the bundle alone (never --deep, which would
# sign what it holds again with its options). Only a Mac has codesign; elsewhere the step says so.
function(orv_mac_sign target entitlements)
  if(CMAKE_HOST_APPLE)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND codesign --force --options runtime --sign "${ORV_CODESIGN_IDENTITY}" --entitlements ${entitlements}
              $<TARGET_BUNDLE_DIR:${target}>
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E echo
              "$<TARGET_BUNDLE_DIR_NAME:${target}> is not signed: signing with codesign and its entitlements is a Mac-only step, and it did not run on this ${CMAKE_HOST_SYSTEM_NAME} machine"
      VERBATIM)
  endif()
endfunction()
