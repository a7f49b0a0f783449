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
