# The Debian package: `cpack --preset release` (or scripts/package) builds
# jjdemo_<version>_<arch>.deb from what `cmake --install` puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jjdemo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "JJ Demo Team")
# The team has no public address yet: a reserved .invalid domain says so
# rather than pointing at someone else's. lintian accepts it. The changelog's
# entries (package/changelog) are signed with the same address.
set(CPACK_PACKAGE_CONTACT "JJ Demo Team <jjdemo@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-threaded task processing reference (Qt window and terminal)")
set(CPACK_PACKAGE_DESCRIPTION
    "A small program that shows one general way of organising multi-threaded task
processing: a coordinator hands 100 work units to five long-lived worker
threads and takes failed ones back. jjdemo is the Qt window, jjdemo-console
prints the same progress lines in a terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The Qt libraries come from dpkg-shlibdeps. Qt loads its platform plugins
# (xcb, wayland) at run time, so no library names their package: without it
# the window cannot open. The font gives the Chinese texts their glyphs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei")

# Where the package ends up and what it is called, for scripts/package and
# the package test.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE JJ_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(JJ_PACKAGE_FILE "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${JJ_DEB_ARCH}.deb")

include(CPack)
