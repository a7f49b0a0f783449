# Builds the Finder extension on Debian for macOS 14.2: one universal (arm64 and x86_64) binary made
# with Debian's clang, lld and llvm tools against a macOS SDK that is not part of this project. The
# SDK's path comes from the cache variable CMAKE_OSX_SYSROOT or, when that is empty, from the
# environment variable ORV_MACOS_SDK; a relative path is taken from the source folder. Signing stays
# on a Mac: Linux has no codesign.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_OSX_ARCHITECTURES "arm64;x86_64" CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET 14.2 CACHE STRING "")

if(NOT CMAKE_OSX_SYSROOT)
  set(CMAKE_OSX_SYSROOT "$ENV{ORV_MACOS_SDK}")
endif()
if(NOT CMAKE_OSX_SYSROOT)
  message(FATAL_ERROR "No macOS SDK given: set ORV_MACOS_SDK (or CMAKE_OSX_SYSROOT) to a MacOSX14.2.sdk folder")
endif()
# The compiler checks run in folders of their own, which must get the same SDK.
get_filename_component(CMAKE_OSX_SYSROOT "${CMAKE_OSX_SYSROOT}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
if(NOT IS_DIRECTORY "${CMAKE_OSX_SYSROOT}/System/Library/Frameworks/FinderSync.framework")
  message(FATAL_ERROR "No macOS SDK with the Finder Sync framework at \"${CMAKE_OSX_SYSROOT}\"")
endif()
set(CMAKE_OSX_SYSROOT "${CMAKE_OSX_SYSROOT}" CACHE PATH "The macOS SDK" FORCE)

# Debian 12's LLVM is version 14; its tools carry the version in their names.
set(CMAKE_CXX_COMPILER /usr/bin/clang++-14)
set(CMAKE_OBJCXX_COMPILER /usr/bin/clang++-14)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OBJCXX_COMPILER_TARGET arm64-apple-macos)
# CMake insists on one for Darwin; nothing here installs.
set(CMAKE_INSTALL_NAME_TOOL /usr/bin/llvm-install-name-tool-14 CACHE FILEPATH "")

# For more than one architecture clang's driver builds each slice and merges them with `lipo`, and
# -fuse-ld=lld makes it link with `ld64.lld`; it looks for both by those names in its -B folder.
set(orv_driver_tools "${CMAKE_BINARY_DIR}/driver-tools")
file(MAKE_DIRECTORY "${orv_driver_tools}")
file(CREATE_LINK /usr/bin/llvm-lipo-14 "${orv_driver_tools}/lipo" SYMBOLIC)
file(CREATE_LINK /usr/bin/ld64.lld-14 "${orv_driver_tools}/ld64.lld" SYMBOLIC)
# Every object file holds both slices; ar and ranlib cannot index such members, Darwin's libtool
# makes a universal archive of them.
foreach(lang CXX OBJCXX)
  set(CMAKE_${lang}_FLAGS_INIT "-stdlib=libc++ -B${orv_driver_tools}")
  set(CMAKE_${lang}_CREATE_STATIC_LIBRARY "/usr/bin/llvm-libtool-darwin-14 -static -o <TARGET> <OBJECTS>")
endforeach()
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()

# Headers and libraries come from the SDK only. The one exception is the core's header-only JSON
# library, which the SDK lacks: it is read from Debian's copy through a folder that holds it alone,
# so that no Linux header is ever seen by the Mac build.
set(orv_host_json "${CMAKE_BINARY_DIR}/host-json")
file(MAKE_DIRECTORY "${orv_host_json}/usr/include" "${orv_host_json}/usr/share/cmake")
file(CREATE_LINK /usr/include/nlohmann "${orv_host_json}/usr/include/nlohmann" SYMBOLIC)
file(CREATE_LINK /usr/share/cmake/nlohmann_json "${orv_host_json}/usr/share/cmake/nlohmann_json" SYMBOLIC)
set(CMAKE_FIND_ROOT_PATH "${CMAKE_OSX_SYSROOT};${orv_host_json}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
