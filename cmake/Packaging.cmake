# The Debian package of Orv and its file-manager extension, which scripts/package.sh makes with CPack:
# what `cmake --install` lays out below the install prefix (/usr in the package), and the package's
# control fields.
#   lib/orv/Orv.app/Contents/Info.plist, lib/orv/Orv.app/Contents/MacOS/Orv      Orv, the main application
#   lib/orv/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-nautilus.so
#                                                                               the GNOME Files module
#   <GNOME Files' extensions folder>/liborv-nautilus.so                         a relative link to it
#   …/Contents/MacOS/liborv-nemo.so, …/Contents/MacOS/liborv-caja.so             the Nemo and Caja
#   <Nemo's and Caja's extensions folders>/liborv-nemo.so, liborv-caja.so        modules, linked the same
#   share/caja/extensions/liborv-caja.caja-extension                            Caja's description of it
#   share/applications/app.orv.mac.desktop, share/icons/hicolor/scalable/apps/app.orv.mac.svg
#   share/doc/orv/copyright, share/doc/orv/changelog.gz (a native package's: Orv is packaged by its own
#   developers, from its own tree), share/lintian/overrides/orv
# The module finds Orv three levels above its own bundle through the real path of its file, so GNOME
# Files' folder holds a link into the bundle, never a copy.
#
# orv-host, the developers' stand-in for the file manager, is left out: where the package is installed
# GNOME Files is the host, and nothing there runs orv-host. With it goes the extension bundle's
# Info.plist, which names orv-host as the bundle's executable and which nothing else reads (the module
# reads only Orv's, to launch it).
if(NOT TARGET orv-app OR NOT TARGET orv-nautilus)
  message(STATUS "Packaging: the GNOME Files module is not built, so there is no Debian package to make")
  return()
endif()

find_package(PkgConfig REQUIRED)

# The bundle below the prefix, laid out as in the build folder (apps/CMakeLists.txt).
set(orv_bundle_dir lib/orv/Orv.app)
file(RELATIVE_PATH orv_extension_in_bundle "${ORV_APP_BUNDLE}" "${ORV_EXTENSION_BUNDLE}")
set(orv_module_dir "${orv_bundle_dir}/${orv_extension_in_bundle}/Contents/MacOS")

# Each file manager's module that is built, with its extension library, whose extensions folder gets
# the link.
set(orv_modules orv-nautilus libnautilus-extension-4)
set(orv_candidates orv-nemo libnemo-extension orv-caja libcaja-extension)
while(orv_candidates)
  list(POP_FRONT orv_candidates orv_target orv_library)
  if(TARGET ${orv_target})
    list(APPEND orv_modules ${orv_target} ${orv_library})
  endif()
endwhile()

# Every folder the install makes is 0755, as Debian's folders are, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS orv-app RUNTIME DESTINATION "${orv_bundle_dir}/Contents/MacOS")
install(FILES "${ORV_APP_BUNDLE}/Contents/Info.plist" DESTINATION "${orv_bundle_dir}/Contents")
set(orv_packaging_dir "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${orv_packaging_dir}")
# A stripping install (CPack's) strips the files as plain `strip` does; Debian's own tools also drop
# the compiler's .comment and .note sections, which nothing reads.
function(orv_strip_sections orv_file)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${orv_file}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endfunction()
orv_strip_sections("${orv_bundle_dir}/Contents/MacOS/Orv")

while(orv_modules)
  list(POP_FRONT orv_modules orv_target orv_library)
  set(orv_module_name "${CMAKE_SHARED_MODULE_PREFIX}${orv_target}${CMAKE_SHARED_MODULE_SUFFIX}")
  # A shared object is read, not run: 0644, as Debian's are.
  install(TARGETS ${orv_target} LIBRARY DESTINATION "${orv_module_dir}"
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  orv_strip_sections("${orv_module_dir}/${orv_module_name}")
  # The file manager's extensions folder below the install prefix, as it lies below its library's;
  # the link is relative, so that it points into the bundle under any prefix and any root (a chroot,
  # an image being built).
  pkg_get_variable(orv_prefix ${orv_library} prefix)
  pkg_get_variable(orv_extensions ${orv_library} extensiondir)
  file(RELATIVE_PATH orv_extensions_dir "${orv_prefix}" "${orv_extensions}")
  file(RELATIVE_PATH orv_module_link "/${orv_extensions_dir}" "/${orv_module_dir}/${orv_module_name}")
  file(MAKE_DIRECTORY "${orv_packaging_dir}/${orv_target}")
  file(CREATE_LINK "${orv_module_link}" "${orv_packaging_dir}/${orv_target}/${orv_module_name}" SYMBOLIC)
  install(FILES "${orv_packaging_dir}/${orv_target}/${orv_module_name}" DESTINATION "${orv_extensions_dir}")
endwhile()
if(TARGET orv-caja)
  install(FILES "${ORV_CAJA_DESCRIPTION}" DESTINATION share/caja/extensions)
endif()

set(ORV_PACKAGE_APP_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${orv_bundle_dir}/Contents/MacOS/Orv")
configure_file(packaging/app.orv.mac.desktop.in "${orv_packaging_dir}/app.orv.mac.desktop" @ONLY)
install(FILES "${orv_packaging_dir}/app.orv.mac.desktop" DESTINATION share/applications)
install(FILES packaging/app.orv.mac.svg DESTINATION share/icons/hicolor/scalable/apps)

# Compressed as Debian's tools do it: the most, and without the file's name and time, so that the same
# changelog gives the same bytes.
execute_process(COMMAND gzip -9nc INPUT_FILE "${PROJECT_SOURCE_DIR}/packaging/changelog"
                OUTPUT_FILE "${orv_packaging_dir}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")
install(FILES packaging/copyright "${orv_packaging_dir}/changelog.gz" DESTINATION share/doc/orv)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME orv)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orv developers <developers@orv.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION gnome)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turkish file commands in GNOME Files, Nemo and Caja, carried out by Orv")
# No double quotes: CPack's Debian generator reads them as list separators.
set(CPACK_PACKAGE_DESCRIPTION [[Orv's extension adds its commands to the context menus of GNOME Files,
Nemo and Caja: a
new file of ten kinds (text, Markdown, Word, Excel, RTF, CSV, JSON, HTML,
Python, shell script) or from the user's own templates (Yeni dosya), the
paths of the selected files on the clipboard (Yolu kopyala), and the user's
terminal in the folder (Burada terminal aç).

Orv, the main application, which the extension starts in the background when
a command needs it, carries the commands out. A file manager loads the
extension when it starts again (nautilus -q, nemo -q, caja -q).]])
# What the executables link (dpkg-shlibdeps), and a file manager that loads one of the modules: they
# are what the package is for, so one of them is a dependency, not a recommendation. GNOME Files only
# in the versions whose extension library its module is built for and tested with
# (hosts/nautilus/CMakeLists.txt): a later one must not load it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nautilus (>= 43) | nemo | caja")
set(CPACK_DEBIAN_PACKAGE_BREAKS "nautilus (>= 44)")
include(CPack)
