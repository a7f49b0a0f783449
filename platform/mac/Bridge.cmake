# The bridge's sources and the Objective-C++ options they are compiled with, shared by the bundle's
# build on macOS and by the syntax check that runs elsewhere (tests/mac).
set(orv_mac_bridge_sources
  main.mm
  FinderSync.mm
  Conversions.mm
  MacPlatform.mm)

# ARC throughout; only the API allowed in app extensions; and a selector that names no declared
# method (a misspelt @selector(handle:)) is an error rather than a crash in the host.
set(orv_mac_objcxx_options -fobjc-arc -fapplication-extension -Wundeclared-selector)
