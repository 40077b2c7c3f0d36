# The Debian package, made by CPack's DEB generator from what `cmake --install` installs (prefix
# /usr): `cpack -G DEB` in a build tree, or packaging/build-deb. Its dependencies are worked out by
# dpkg-shlibdeps from the libraries the programs link; only what the window loads at run time is
# named here: the Qt platform plugins, and Qt's Russian texts for its file dialogs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pic32boot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "pic32boot maintainers <pic32boot@example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for a PIC32 device's serial bootloader")
# The long description as Debian shows it: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A service technician's tool for a PIC32-based device with a serial bootloader"
  "on a USB virtual COM port: it saves the device's user settings into a .brev"
  "file, uploads new firmware from a .rom file and writes the settings back."
  "This package holds the window (pic32boot, Russian texts), the same steps from"
  "a terminal for scripts and production lines (pic32boot-cli), a simulated"
  "device on a pseudo-terminal to try them on (pic32boot-sim), and a udev rule"
  "that gives the device's port to the group dialout and to the user at the seat"
  "and keeps ModemManager away from it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pic32boot_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst
                                       ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# What Debian's packaging tools add to the installed files: the man pages compressed, the copyright
# file and the compressed changelog in /usr/share/doc/pic32boot.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
# CPack hands only CPACK_ variables to that script.
set(CPACK_PIC32BOOT_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PIC32BOOT_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PIC32BOOT_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
