# What an installed Orv Lomre consists of beyond the two programs, and the
# Debian package made from it by CPack (cpack -G DEB in the build folder;
# scripts/build-deb.sh does the whole build).
include(GNUInstallDirs)

install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/set-password.sh
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME lomre-set-password)

# Manual pages and the changelog are compressed as Debian wants them: the
# highest level, and no name or time stamp inside, so builds are repeatable.
set(lomre_man_pages lomre lomre-gui lomre-set-password)
set(lomre_compressed)
foreach(page IN LISTS lomre_man_pages)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(target ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND lomre_compressed ${target})
  install(FILES ${target} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(lomre_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${lomre_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/debian/changelog > ${lomre_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/debian/changelog VERBATIM)
add_custom_target(lomre_docs ALL DEPENDS ${lomre_compressed} ${lomre_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/docs/debian/copyright ${lomre_changelog} ${CMAKE_SOURCE_DIR}/docs/security.md
              ${CMAKE_SOURCE_DIR}/packaging/debian/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orv-lomre)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv-lomre)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ORV)
set(CPACK_PACKAGE_CONTACT "ORV <lomre@orv.no>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seal files into encrypted containers and open them")
# The summary above is the synopsis; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orv Lomre packs files into a ZIP archive and encrypts it with AES-256-CBC under\n\
a key made from a password, into one .orvlomre container, and opens such\n\
containers again. lomre is the console build for scripts; lomre-gui is the\n\
windowed build with a password gate, and opens containers by double-click.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lomre-set-password hashes with the openssl command; the window needs a Qt
# platform plugin, and draws its icon through the SVG image plugin.
# The maintainer scripts make the group orv-lomre with addgroup.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openssl, qt6-qpa-plugins, adduser")
# The Qt themes that give the window the desktop's own file and folder
# dialogs; without one it shows Qt's, in Norwegian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6svg6, qt6-gtk-platformtheme | qt6-xdgdesktopportal-platformtheme")
# The group for the system's password check, and the purge of that file.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

if(LOMRE_BUILD_TESTS)
  add_test(NAME man_pages_render COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-man.sh)
  set_tests_properties(man_pages_render PROPERTIES SKIP_RETURN_CODE 77)
endif()
