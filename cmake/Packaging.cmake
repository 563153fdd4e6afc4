# A Debian package of both programs (cpack -G DEB in the build folder): the programs, the menu
# entry, the icons and the manual pages under /usr. An installed copy cannot write /usr/bin, so
# each user's settings go to ~/.config/quavette/set.ini (settings/SettingsFile.h).
set(CPACK_PACKAGE_NAME quavette)
set(CPACK_PACKAGE_VENDOR "The Quavette authors")
set(CPACK_PACKAGE_CONTACT "The Quavette authors <quavette@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music playlist manager")
set(CPACK_PACKAGE_DESCRIPTION "Quavette writes a PlayList.m3u into every folder of music files it finds, keeps a catalogue of playlist folders in three lists and hands the ticked playlists to the default player. quavette-scan does the scan without the window.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.example.org/quavette/")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The menu entry names the installed program by its full path; with DESTDIR staging the install
# sees its final prefix (/usr) rather than the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt among them), found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# PLAY and the About window's links go through xdg-open; the second lets it type .m3u files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libfile-mimeinfo-perl")
include(CPack)
