# Builds the Finder extension on Linux for macOS 14.2: one universal (arm64 and x86_64) binary made
# with LLVM's clang, lld and Darwin tools against a macOS SDK that is not part of this project. The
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
# The bundle is built against the interfaces of macOS 14.2; an older SDK lacks some, and clang would
# record the minimum system as the SDK of a slice when the SDK has no SDKSettings.json to say its own.
# Every SDK since macOS 11 names the systems it knows in AvailabilityVersions.h.
set(orv_sdk_versions "${CMAKE_OSX_SYSROOT}/usr/include/AvailabilityVersions.h")
if(EXISTS "${orv_sdk_versions}")
  file(STRINGS "${orv_sdk_versions}" orv_sdk_knows_14_2 REGEX "^#define __MAC_14_2 ")
endif()
if(NOT orv_sdk_knows_14_2)
  message(FATAL_ERROR "The macOS SDK at \"${CMAKE_OSX_SYSROOT}\" is older than 14.2: its usr/include/AvailabilityVersions.h does not define __MAC_14_2")
endif()
set(CMAKE_OSX_SYSROOT "${CMAKE_OSX_SYSROOT}" CACHE PATH "The macOS SDK" FORCE)

# Each tool of LLVM by the newest versioned name that a Debian release ships (clang++-19 before
# clang++-14; Debian 12's LLVM 14 is the oldest known to do the job), else by its plain name. A missing
# tool stops the configure with its name.
function(orv_find_llvm_tool variable name)
  set(names)
  foreach(version RANGE 14 30)
    list(PREPEND names ${name}-${version})
  endforeach()
  find_program(${variable} NAMES ${names} ${name} REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endfunction()
orv_find_llvm_tool(ORV_CLANGXX clang++)
orv_find_llvm_tool(ORV_CLANG clang)
orv_find_llvm_tool(ORV_LD64_LLD ld64.lld)
orv_find_llvm_tool(ORV_LLVM_LIPO llvm-lipo)
orv_find_llvm_tool(ORV_LLVM_LIBTOOL_DARWIN llvm-libtool-darwin)
orv_find_llvm_tool(ORV_LLVM_INSTALL_NAME_TOOL llvm-install-name-tool)

set(CMAKE_CXX_COMPILER "${ORV_CLANGXX}")
# C for GoogleTest's project, which the engine's tests for the Mac build from its sources.
set(CMAKE_C_COMPILER "${ORV_CLANG}")
set(CMAKE_C_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OBJCXX_COMPILER "${ORV_CLANGXX}")
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos)
set(CMAKE_OBJCXX_COMPILER_TARGET arm64-apple-macos)
# CMake insists on one for Darwin; nothing here installs.
set(CMAKE_INSTALL_NAME_TOOL "${ORV_LLVM_INSTALL_NAME_TOOL}" CACHE FILEPATH "")

# For more than one architecture clang's driver builds each slice and merges them with `lipo`, and
# -fuse-ld=lld makes it link with `ld64.lld`; it looks for both by those names in its -B folder.
set(orv_driver_tools "${CMAKE_BINARY_DIR}/driver-tools")
file(MAKE_DIRECTORY "${orv_driver_tools}")
file(CREATE_LINK "${ORV_LLVM_LIPO}" "${orv_driver_tools}/lipo" SYMBOLIC)
file(CREATE_LINK "${ORV_LD64_LLD}" "${orv_driver_tools}/ld64.lld" SYMBOLIC)
# Every object file holds both slices; ar and ranlib cannot index such members, Darwin's libtool
# makes a universal archive of them.
foreach(lang CXX OBJCXX)
  set(CMAKE_${lang}_FLAGS_INIT "-stdlib=libc++ -B${orv_driver_tools}")
  set(CMAKE_${lang}_CREATE_STATIC_LIBRARY "${ORV_LLVM_LIBTOOL_DARWIN} -static -o <TARGET> <OBJECTS>")
endforeach()
set(CMAKE_C_FLAGS_INIT "-B${orv_driver_tools}")
set(CMAKE_C_CREATE_STATIC_LIBRARY "${ORV_LLVM_LIBTOOL_DARWIN} -static -o <TARGET> <OBJECTS>")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld")
endforeach()

# Headers and libraries come from the SDK only. The one exception is the core's header-only JSON
# library, which the SDK lacks: it is read from the build machine's copy, headers and CMake package
# from one prefix, through a folder that holds it alone, so that no Linux header is ever seen by the
# Mac build. The system's prefixes are not known yet while a toolchain file is read: they are named
# here, and CMAKE_PREFIX_PATH adds others.
find_path(ORV_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/local/include /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
get_filename_component(orv_host_json_prefix "${ORV_HOST_JSON_INCLUDE}" DIRECTORY)
find_path(ORV_HOST_JSON_PACKAGE nlohmann_jsonConfig.cmake
  PATHS "${orv_host_json_prefix}/share/cmake" "${orv_host_json_prefix}/lib/cmake"
  PATH_SUFFIXES nlohmann_json REQUIRED NO_DEFAULT_PATH)
set(orv_host_json "${CMAKE_BINARY_DIR}/host-json")
file(MAKE_DIRECTORY "${orv_host_json}/usr/include" "${orv_host_json}/usr/share/cmake")
file(CREATE_LINK "${ORV_HOST_JSON_INCLUDE}/nlohmann" "${orv_host_json}/usr/include/nlohmann" SYMBOLIC)
file(CREATE_LINK "${ORV_HOST_JSON_PACKAGE}" "${orv_host_json}/usr/share/cmake/nlohmann_json" SYMBOLIC)
set(CMAKE_FIND_ROOT_PATH "${CMAKE_OSX_SYSROOT};${orv_host_json}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
