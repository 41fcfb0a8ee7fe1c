# The Debian package, tarvok_<version>_amd64.deb: `cpack` in a build configured for it
# (scripts/package.sh), then scripts/check-package.sh.
include(GNUInstallDirs)

# What Debian asks of every package besides the files themselves: the guarantees (the README),
# the copyright in its machine-readable form, the changelog, and the reasons for the lintian
# warnings that stay.
set(TARVOK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarvok)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
  DESTINATION ${TARVOK_DOC_DIR})
set(packaged_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${packaged_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${packaged_changelog}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(tarvok_changelog ALL DEPENDS ${packaged_changelog})
install(FILES ${packaged_changelog} DESTINATION ${TARVOK_DOC_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarvok)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvok)
set(CPACK_PACKAGE_VENDOR "The Tarvok author")
set(CPACK_PACKAGE_CONTACT "Tarvok maintainers <tarvok@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files with a password")
# Lines short enough for lintian once the package's leading blank is added.
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvok encrypts and decrypts whole files with a password, in a window
(tarvok) or from a terminal or a script (tarvok-cli). An output appears only
when it is complete, a wrong password writes nothing, and a source is
deleted, if asked, only once its output is on disk.

The Tarvok 2 format derives its key with Argon2id and seals files with
ChaCha20-Poly1305; the 1.0 format, which other installations read, only
hides files from casual eyes, and its files can be upgraded to Tarvok 2.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVOK_HOMEPAGE})
# Depends comes from the libraries the programs link (libsodium, libzip, libzxcvbn, Qt, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
