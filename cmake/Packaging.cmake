# The Debian packages of Orv and its file-manager extension, which scripts/package.sh makes with CPack,
# one for Orv and one for each file manager, as Debian splits a program from its file managers'
# extensions: a person installs Orv and the extension of the file manager they use, and gets no other
# file manager's library nor its toolkit. What `cmake --install` lays out below the install prefix
# (/usr in the packages):
#   orv
#     lib/orv/Orv.app/Contents/Info.plist, lib/orv/Orv.app/Contents/MacOS/Orv  Orv, the main application
#     share/applications/app.orv.mac.desktop, share/icons/hicolor/scalable/apps/app.orv.mac.svg
#   orv-nautilus, orv-nemo, orv-caja, orv-thunar, orv-dolphin (orv_module_package below)
#     lib/orv/Orv.app/Contents/PlugIns/OrvFinderExtension.appex/Contents/MacOS/liborv-<name>.so
#                                                                           the file manager's module
#     <the file manager's extensions folder>/liborv-<name>.so              a relative link to it
#                                          (Dolphin's: Qt's plugins/kf5/kfileitemaction, or kf6)
#     share/caja/extensions/liborv-caja.caja-extension                     Caja's description of it
#   and in each, share/doc/<package>/copyright, share/doc/<package>/changelog.gz (a native package's:
#   Orv is packaged by its own developers, from its own tree), share/lintian/overrides/<package>.
# A module finds Orv three levels above its own bundle through the real path of its file, so the file
# manager's folder holds a link into the bundle, never a copy.
#
# Each package's version names the Debian release it is built on and for ("1.0+deb12"): its libraries'
# names and versions are that release's.
#
# orv-host, the developers' stand-in for the file manager, is left out: where the packages are
# installed a file manager is the host, and nothing there runs orv-host. With it goes the extension
# bundle's Info.plist, which names orv-host as the bundle's executable and which nothing else reads
# (the modules read only Orv's, to launch it).
if(NOT TARGET orv-app)
  return()
endif()

find_package(PkgConfig REQUIRED)

# The Debian release the packages are for: this machine's, unless ORV_PACKAGE_RELEASE names another.
if(NOT DEFINED ORV_PACKAGE_RELEASE AND EXISTS /etc/os-release)
  file(STRINGS /etc/os-release orv_os_version REGEX "^VERSION_ID=")
  string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+).*" "deb\\1" orv_os_release "${orv_os_version}")
  set(ORV_PACKAGE_RELEASE "${orv_os_release}" CACHE STRING "The Debian release the packages are for (deb12, deb13)")
endif()
set(ORV_PACKAGE_VERSION "${PROJECT_VERSION}+${ORV_PACKAGE_RELEASE}")

# The bundle below the prefix, laid out as in the build folder (apps/CMakeLists.txt).
set(orv_bundle_dir lib/orv/Orv.app)
file(RELATIVE_PATH orv_extension_in_bundle "${ORV_APP_BUNDLE}" "${ORV_EXTENSION_BUNDLE}")
set(orv_module_dir "${orv_bundle_dir}/${orv_extension_in_bundle}/Contents/MacOS")
set(orv_packaging_dir "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${orv_packaging_dir}")

# Every folder the install makes is 0755, as Debian's folders are, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A stripping install (CPack's) strips the files as plain `strip` does; Debian's own tools also drop
# the compiler's .comment and .note sections, which nothing reads.
function(orv_strip_sections orv_file orv_component)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${orv_file}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT ${orv_component})
endfunction()

# Compressed as Debian's tools do it: the most, and without the file's name and time, so that the same
# changelog gives the same bytes.
execute_process(COMMAND gzip -9nc INPUT_FILE "${PROJECT_SOURCE_DIR}/packaging/changelog"
                OUTPUT_FILE "${orv_packaging_dir}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")

# What every package holds of Debian's: its copyright, changelog and lintian overrides.
function(orv_package_documents orv_package orv_overrides)
  install(FILES packaging/copyright "${orv_packaging_dir}/changelog.gz" DESTINATION "share/doc/${orv_package}"
          COMPONENT ${orv_package})
  install(FILES "${orv_overrides}" DESTINATION share/lintian/overrides RENAME ${orv_package} COMPONENT ${orv_package})
endfunction()

# The packages CPack makes, each a component of the install of the same name, and what they hold
# (scripts/package.sh builds it).
set(CPACK_COMPONENTS_ALL orv)
add_custom_target(orv-packaged)
add_dependencies(orv-packaged orv-app)

# orv
install(TARGETS orv-app RUNTIME DESTINATION "${orv_bundle_dir}/Contents/MacOS" COMPONENT orv)
install(FILES "${ORV_APP_BUNDLE}/Contents/Info.plist" DESTINATION "${orv_bundle_dir}/Contents" COMPONENT orv)
orv_strip_sections("${orv_bundle_dir}/Contents/MacOS/Orv" orv)
set(ORV_PACKAGE_APP_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${orv_bundle_dir}/Contents/MacOS/Orv")
configure_file(packaging/app.orv.mac.desktop.in "${orv_packaging_dir}/app.orv.mac.desktop" @ONLY)
install(FILES "${orv_packaging_dir}/app.orv.mac.desktop" DESTINATION share/applications COMPONENT orv)
install(FILES packaging/app.orv.mac.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT orv)
orv_package_documents(orv "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides")
# No double quotes in the descriptions: CPack's Debian generator reads them as list separators.
set(CPACK_DEBIAN_ORV_PACKAGE_NAME orv)
set(CPACK_DEBIAN_ORV_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_ORV_DESCRIPTION [[main application of Orv's file-manager extension
Orv carries out the commands that its extension adds to the context menus
of GNOME Files, Nemo, Caja, Thunar and Dolphin: a new file of ten kinds
(text, Markdown, Word, Excel, RTF, CSV, JSON, HTML, Python, shell script)
or from the user's own templates (Yeni dosya), the user's terminal in the
folder (Burada terminal aç), and copying and moving files with their own
progress and questions (Şuraya kopyala, Şuraya taşı, Kes, Yapıştır). The
extension starts it in the background when a command needs it.

The extension for each file manager is a package of its own: orv-nautilus,
orv-nemo, orv-caja, orv-thunar, orv-dolphin.]])

# orv_module_package(TARGET EXTENSIONS_DIR FILE_MANAGER NAME [FILE DESTINATION]...): the package of a
# file manager's module, named for the module's target (orv-nemo): the module in Orv's bundle, its link
# in EXTENSIONS_DIR (the file manager's extensions folder, below the prefix) and each further FILE in
# its DESTINATION below the prefix. It depends on orv at the same version and, through what the
# module links (dpkg-shlibdeps), on its file manager's extension library; it enhances the file
# manager's Debian package FILE_MANAGER, whose people's name is NAME.
function(orv_module_package orv_target orv_extensions_dir orv_file_manager orv_name)
  set(orv_module_name "${CMAKE_SHARED_MODULE_PREFIX}${orv_target}${CMAKE_SHARED_MODULE_SUFFIX}")
  add_dependencies(orv-packaged ${orv_target})
  # A shared object is read, not run: 0644, as Debian's are.
  install(TARGETS ${orv_target} LIBRARY DESTINATION "${orv_module_dir}"
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT ${orv_target})
  orv_strip_sections("${orv_module_dir}/${orv_module_name}" ${orv_target})
  # The link is relative, so that it points into the bundle under any prefix and any root (a chroot,
  # an image being built).
  file(RELATIVE_PATH orv_module_link "/${orv_extensions_dir}" "/${orv_module_dir}/${orv_module_name}")
  file(MAKE_DIRECTORY "${orv_packaging_dir}/${orv_target}")
  file(CREATE_LINK "${orv_module_link}" "${orv_packaging_dir}/${orv_target}/${orv_module_name}" SYMBOLIC)
  install(FILES "${orv_packaging_dir}/${orv_target}/${orv_module_name}" DESTINATION "${orv_extensions_dir}"
          COMPONENT ${orv_target})
  set(orv_files ${ARGN})
  while(orv_files)
    list(POP_FRONT orv_files orv_file orv_destination)
    install(FILES "${orv_file}" DESTINATION "${orv_destination}" COMPONENT ${orv_target})
  endwhile()

  # The module lies in the bundle's Mac layout, as Orv's files do (packaging/lintian-overrides).
  string(REGEX REPLACE "^/" "" orv_prefix "${CMAKE_INSTALL_PREFIX}/")
  file(WRITE "${orv_packaging_dir}/${orv_target}/lintian-overrides"
       "# The module lies in Orv's bundle, in the Mac's layout, as Orv's own files do.\n"
       "${orv_target}: repeated-path-segment Contents [${orv_prefix}${orv_bundle_dir}/${orv_extension_in_bundle}/Contents/]\n")
  orv_package_documents(${orv_target} "${orv_packaging_dir}/${orv_target}/lintian-overrides")

  string(TOUPPER "${orv_target}" orv_component)
  set(CPACK_DEBIAN_${orv_component}_PACKAGE_NAME ${orv_target} PARENT_SCOPE)
  set(CPACK_DEBIAN_${orv_component}_PACKAGE_SECTION gnome PARENT_SCOPE)
  set(CPACK_DEBIAN_${orv_component}_PACKAGE_ENHANCES ${orv_file_manager} PARENT_SCOPE)
  set(CPACK_COMPONENT_${orv_component}_DEPENDS orv PARENT_SCOPE)
  # Orv's first package, orv 1.0, held every module itself; 1.0+deb12 (1.0+deb13) is the first that
  # leaves them to their own packages. The module's package takes its files over from an earlier orv,
  # in whichever order dpkg unpacks the two. It declares no Breaks on that orv: a person's
  # `dpkg -i ./orv-nemo_….deb ./orv_….deb` would then refuse the module (dpkg deconfigures a broken
  # package only when told to, as apt tells it) and go on to upgrade orv, which removes the module;
  # its Depends on orv at its own version already keeps it from being set up beside an earlier one.
  set(CPACK_DEBIAN_${orv_component}_PACKAGE_REPLACES "orv (<< 1.0+${ORV_PACKAGE_RELEASE})" PARENT_SCOPE)
  set(CPACK_COMPONENT_${orv_component}_DESCRIPTION "Orv's file commands in ${orv_name}'s context menus
Orv's extension adds its commands to the context menus of ${orv_name}: a new
file of ten kinds or from the user's own templates (Yeni dosya), the paths
of the selected files on the clipboard (Yolu kopyala), the user's terminal
in the folder (Burada terminal aç), and cutting, pasting, moving and
copying where ${orv_name} has no such command of its own. Orv carries them
out.

${orv_name} loads the extension when it starts again." PARENT_SCOPE)
  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${orv_target} PARENT_SCOPE)
endfunction()

# orv_extensions_dir(VAR LIBRARY [NAME]): the extensions folder that the pkg-config file of a file
# manager's extension library names (by its variable NAME, extensiondir where none is given), below
# its prefix.
function(orv_extensions_dir orv_variable orv_library)
  set(orv_name extensiondir)
  if(ARGC GREATER 2)
    set(orv_name "${ARGV2}")
  endif()
  pkg_get_variable(orv_prefix ${orv_library} prefix)
  pkg_get_variable(orv_extensions ${orv_library} ${orv_name})
  file(RELATIVE_PATH orv_relative "${orv_prefix}" "${orv_extensions}")
  set(${orv_variable} "${orv_relative}" PARENT_SCOPE)
endfunction()

# One package for each file manager whose module is built.
if(TARGET orv-nautilus)
  orv_extensions_dir(orv_dir libnautilus-extension-4)
  orv_module_package(orv-nautilus "${orv_dir}" nautilus "GNOME Files")
endif()
if(TARGET orv-nemo)
  orv_extensions_dir(orv_dir libnemo-extension)
  orv_module_package(orv-nemo "${orv_dir}" nemo Nemo)
endif()
if(TARGET orv-caja)
  orv_extensions_dir(orv_dir libcaja-extension)
  # Caja's description of the module, which names it in Caja's Edit › Preferences › Extensions.
  orv_module_package(orv-caja "${orv_dir}" caja Caja "${ORV_CAJA_DESCRIPTION}" share/caja/extensions)
endif()
if(TARGET orv-thunar)
  orv_extensions_dir(orv_dir thunarx-3 extensionsdir)
  orv_module_package(orv-thunar "${orv_dir}" thunar Thunar)
endif()
if(TARGET orv-dolphin AND ORV_DOLPHIN_PLUGINS_DIR)
  # Dolphin's plugin folder below Qt's, which lies below /usr in Debian.
  file(RELATIVE_PATH orv_dir /usr "${ORV_DOLPHIN_PLUGINS_DIR}")
  orv_module_package(orv-dolphin "${orv_dir}" dolphin Dolphin)
  set(CPACK_DEBIAN_ORV-DOLPHIN_PACKAGE_SECTION kde)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PACKAGE_NAME orv)
set(CPACK_PACKAGE_VERSION "${ORV_PACKAGE_VERSION}")
set(CPACK_DEBIAN_PACKAGE_VERSION "${ORV_PACKAGE_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orv developers <developers@orv.app>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What each package's executables and modules link (dpkg-shlibdeps, package by package): a module's
# package thus depends on its own file manager's library and toolkit only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
