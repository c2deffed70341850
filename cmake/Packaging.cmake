# Packaging: the bash completion of the tool, the API documentation target and the Debian
# packages made by `cpack -G DEB` from a build directory:
#
#   libtintora0     the shared library (named after its SONAME libTintora.so.0) and the
#                   message catalogues, which the library and both tools use
#   libtintora-dev  header, libTintora.so link, tintora.pc and the CMake package
#   tintora-device  the tool tintora_device, its manual page and bash completion
#   tintora         the command tintora, its manual page and bash completion (a package of
#                   its own, as it alone needs Little CMS)
#   python3-tintora the Python package tintora (when it is built)
#
# Packages install below /usr, as Debian's policy wants, whatever prefix the build was
# configured for (/usr/local by default, which belongs to the local administrator and not to
# dpkg). Every install destination is relative to the prefix, the tools find the library
# through their relative RUNPATH, and the library finds the catalogues beside itself when
# the configured catalogue directory holds none, so the packaged files work from /usr.

if(TINTORA_BUILD_TOOLS)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tintora_device
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tool)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/tintora
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
  # The session's autostart runs `tintora apply` at login where an X display is set.
  # The session's autostart runs `tintora apply` at login where an X display is set. Its
  # folder is chosen when installing: /etc/xdg/autostart for the prefix /usr (the packages),
  # else etc/xdg/autostart below the prefix.
  install(CODE "set(tintora_autostart_entry \"${PROJECT_SOURCE_DIR}/data/tintora-apply.desktop\")"
          COMPONENT cli)
  install(CODE [[
    set(tintora_autostart_dir "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(tintora_autostart_dir /etc/xdg/autostart)
    endif()
    file(INSTALL "${tintora_autostart_entry}" DESTINATION "${tintora_autostart_dir}")
  ]] COMPONENT cli)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Docs.cmake)

set(CPACK_PACKAGE_NAME tintora)
set(CPACK_PACKAGE_VENDOR "Tintora developers")
# The packages' maintainer; whoever builds packages for others names a real address here.
set(TINTORA_PACKAGE_CONTACT "Tintora developers <tintora@tintora.example>"
    CACHE STRING "Maintainer of the Debian packages: NAME <ADDRESS>")
set(CPACK_PACKAGE_CONTACT "${TINTORA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Every Debian package's description opens with a synopsis of its own (below). CPack would put
# a non-empty summary in front of each of them, giving all five the same synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The Python package goes where the interpreter of /usr looks for packages, which is not
# where the build's prefix may put it (lib/python3.X/dist-packages for /usr/local on
# Debian): a script moves it in cpack's staging directory.
set(CPACK_PRE_BUILD_SCRIPTS)
if(TARGET tintora_python)
  tintora_python_dir_below(/usr TINTORA_DEB_PYTHON_DIR)
  if(NOT TINTORA_DEB_PYTHON_DIR STREQUAL TINTORA_PYTHON_INSTALL_DIR)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/move_python_package.cmake.in
                   ${PROJECT_BINARY_DIR}/move_python_package.cmake @ONLY)
    list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/move_python_package.cmake)
  endif()
else()
  set(TINTORA_DEB_PYTHON_DIR "")
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/_build[^/]*/")

set(CPACK_COMPONENTS_ALL runtime development)
if(TINTORA_BUILD_TOOLS)
  list(APPEND CPACK_COMPONENTS_ALL tool cli)
endif()
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Runtime library")
set(CPACK_COMPONENT_DEVELOPMENT_DISPLAY_NAME "Development files")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DISPLAY_NAME "Device tool")
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_CLI_DISPLAY_NAME "The tintora command")
set(CPACK_COMPONENT_CLI_DEPENDS runtime)
if(TARGET tintora_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_COMPONENT_PYTHON_DISPLAY_NAME "Python package")
  set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Library dependencies (libc6, libyajl2, libstdc++6, ...) come from dpkg-shlibdeps. The tool
# needs libTintora.so.0, which is not installed while packaging: dpkg-shlibdeps finds it in
# the build tree, and the tool's dependency on libtintora0 comes from the component
# dependency above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/libtintora)

set(TINTORA_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

# Each package's copyright and changelog.Debian.gz, and its manual pages compressed, added in
# cpack's staging directory by debian_files.cmake. The changelog's date is the configure
# time (SOURCE_DATE_EPOCH, when set, fixes it).
string(TIMESTAMP TINTORA_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TINTORA_DEB_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${TINTORA_DEB_CHANGELOG} @ONLY)
set(TINTORA_DEB_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
set(TINTORA_DEB_PACKAGES runtime=libtintora${PROJECT_VERSION_MAJOR} development=libtintora-dev
                         tool=tintora-device cli=tintora python=python3-tintora)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/debian_files.cmake.in
               ${PROJECT_BINARY_DIR}/debian/debian_files.cmake @ONLY)
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/debian/debian_files.cmake)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtintora${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The first line of each description is the package's synopsis.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "colour-device settings database library
The shared library libTintora.so.${PROJECT_VERSION_MAJOR}.
libTintora keeps the colour-management settings of monitors, scanners, printers
and cameras in a JSON device database and answers key queries across the
user's and the system's database files.")
# shlibs control file "libTintora 0 libtintora0 (>= VERSION)": the ABI of a SONAME only
# grows. The ldconfig trigger refreshes the linker cache, also below /usr/local/lib.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtintora-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
# tintora.pc names yajl and libmd in Requires.private, which pkg-config resolves.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libyajl-dev, libmd-dev")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the colour-device settings library
The C header tintora.h, the libTintora.so link, the pkg-config file tintora.pc
and the CMake package Tintora (imported target Tintora::Tintora).")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tintora-device)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "tool that lists, exports, adds and erases colour devices
tintora_device lists, exports, adds and erases the devices of a colour device
database file. With its manual page and bash completion.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tintora)
# The autostart entry lives in /etc, where dpkg keeps the administrator's changes to it.
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION "everyday commands for monitors' and other devices' colour settings
tintora registers monitors from their EDID, gives devices their colour
profiles, finds, shows and changes devices, and reads and writes single
settings of the user's and the system's colour-device database. With its
manual page and bash completion.")

# The compiled module is made for one minor version of the interpreter (its file name says
# which), so the package names that version.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tintora)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
math(EXPR tintora_python_next_minor "${Python3_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${tintora_python_next_minor})")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 package of the colour-device settings library
The Python package tintora over libTintora:
the device database of a scope (keys across the user's and the system's
files), device files with their devices and members, and monitors from their
EDID, with the library's messages as exceptions and log records.")

include(CPack)
