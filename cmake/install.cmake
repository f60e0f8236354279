# What `cmake --install` puts where, the checks of an installation, and the Debian package.
set(CONTRAIL_APP_ID com.contrail.game)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(made ${CMAKE_BINARY_DIR}/packaging)

configure_file(${packaging}/${CONTRAIL_APP_ID}.metainfo.xml.in
  ${made}/${CONTRAIL_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/contrail.6.in ${made}/contrail.6 @ONLY)
# Debian keeps manual pages compressed; -n leaves the name and time out, for the same bytes.
add_custom_command(OUTPUT ${made}/contrail.6.gz
  COMMAND gzip -9nkf ${made}/contrail.6
  DEPENDS ${made}/contrail.6 VERBATIM)
# The package's changelog, by its version; Debian keeps it compressed the same way.
configure_file(${packaging}/changelog.in ${made}/changelog @ONLY)
add_custom_command(OUTPUT ${made}/changelog.gz
  COMMAND gzip -9nkf ${made}/changelog
  DEPENDS ${made}/changelog VERBATIM)
add_custom_target(contrail_docs ALL DEPENDS ${made}/contrail.6.gz ${made}/changelog.gz)

install(TARGETS contrail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/contrail)
install(FILES ${packaging}/${CONTRAIL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${packaging}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${made}/${CONTRAIL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${made}/contrail.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licences (LICENSE, in the form Debian reads) and the changelog.
install(FILES ${packaging}/copyright ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME contrail)

# An installation into a scratch folder, its program run from elsewhere, and the validators.
add_test(NAME InstalledGame
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/installed_game.sh ${CMAKE_BINARY_DIR} ${CONTRAIL_VERSION})
set_tests_properties(InstalledGame PROPERTIES TIMEOUT 120)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME contrail)
set(CPACK_PACKAGE_VERSION ${CONTRAIL_VERSION})
set(CPACK_PACKAGE_CONTACT "The Contrail developers <games@contrail.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D arcade flying shooter")
set(CPACK_PACKAGE_DESCRIPTION "Take off, fly far, shoot straight.\n\
The plane flies over an endless track; fuel drains and pickups refill it;\n\
enemies and a giant ship shoot back while its guns fire on their own.\n\
Coins from every run buy further planes and upgrades.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://contrail.example.com)
# The libraries it links, found by dpkg-shlibdeps; the font is read from its file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
