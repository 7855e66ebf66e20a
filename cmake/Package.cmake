# The Debian package: `cpack -G DEB` in the build folder gives quillory_VERSION-1_ARCH.deb of
# everything `cmake --install` installs, below /usr. Its library dependencies come from
# dpkg-shlibdeps; it has no maintainer scripts, so removing it never reaches a user's tables
# or settings.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_CONTACT "${QUILLORY_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book for people and firms, with address labels")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillory keeps a list of people and firms in one dBase table file in a\n"
    "folder the user chooses, and shows it one initial letter at a time\n"
    "through 26 letter tabs. Entries are added, amended, viewed and deleted in\n"
    "one dialog, and address labels are printed to any printer or a PDF file,\n"
    "one label at a chosen place on the sheet or a full sheet.\n"
    "\n"
    "The companion tool quillory-table makes, fills, exports and checks the\n"
    "table file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLORY_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for the metrics of Liberation Sans (see InitToolkit), which no
# library pulls in. Names in every script show in the grid and print on labels through the Noto
# fonts (src/toolkit/ScriptFonts.*: Noto Sans and each script's Noto family, Noto Sans CJK).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-noto-core, fonts-noto-cjk")
# Qt picks its Wayland platform whenever the plugin is there; without it a Wayland session runs
# the program through Xwayland, which works too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
