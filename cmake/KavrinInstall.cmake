# What a desktop needs besides the executables: the desktop entry with its file types, the
# AppStream metadata, manual pages where man looks, the package's documents, and the Debian
# package built from all of it by CPack.
set(KAVRIN_APP_ID org.kavrin.Kavrin)
set(KAVRIN_RELEASE_DATE 2027-01-01)
set(desktop_src ${PROJECT_SOURCE_DIR}/resources/desktop)
set(desktop_out ${PROJECT_BINARY_DIR}/desktop)

install(TARGETS kavrin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${desktop_src}/${KAVRIN_APP_ID}.metainfo.xml.in
  ${desktop_out}/${KAVRIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${desktop_src}/${KAVRIN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_out}/${KAVRIN_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed the way Debian ships them (-n: no name or time inside, so a
# rebuild gives the same bytes). kavrin-cli's page comes from its own help.
find_program(GZIP_TOOL gzip REQUIRED)
configure_file(${desktop_src}/kavrin.1.in ${desktop_out}/kavrin.1 @ONLY)
add_custom_command(OUTPUT ${desktop_out}/kavrin-cli.1
  COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:kavrin-cli> -DOUT=${desktop_out}/kavrin-cli.1
    -DVERSION=${PROJECT_VERSION} -DDATE=${KAVRIN_RELEASE_DATE}
    -P ${PROJECT_SOURCE_DIR}/cmake/KavrinManPage.cmake
  DEPENDS kavrin-cli ${PROJECT_SOURCE_DIR}/cmake/KavrinManPage.cmake
  COMMENT "Writing the manual page of kavrin-cli"
  VERBATIM)
set(man_pages)
foreach(page kavrin kavrin-cli)
  add_custom_command(OUTPUT ${desktop_out}/${page}.1.gz
    COMMAND ${GZIP_TOOL} -9 -n -f -k ${desktop_out}/${page}.1
    DEPENDS ${desktop_out}/${page}.1
    VERBATIM)
  list(APPEND man_pages ${desktop_out}/${page}.1.gz)
endforeach()
add_custom_target(kavrin_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's documents: the copyright notice and the changelog, compressed.
configure_file(${desktop_src}/changelog.in ${desktop_out}/changelog @ONLY)
add_custom_command(OUTPUT ${desktop_out}/changelog.gz
  COMMAND ${GZIP_TOOL} -9 -n -f -k ${desktop_out}/changelog
  DEPENDS ${desktop_out}/changelog
  VERBATIM)
add_custom_target(kavrin_changelog ALL DEPENDS ${desktop_out}/changelog.gz)
install(FILES ${desktop_src}/copyright ${desktop_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB in the build folder (or scripts/package). Library dependencies come from
# dpkg-shlibdeps; the fonts that the Korean and Japanese texts need are only recommended.
set(CPACK_PACKAGE_NAME kavrin)
set(CPACK_PACKAGE_VENDOR "The Kavrin developers")
set(CPACK_PACKAGE_CONTACT "The Kavrin developers <kavrin@kavrin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the memory cards of two-camera car recorders")
set(CPACK_PACKAGE_DESCRIPTION
  "Kavrin finds the car recorder's memory card, repairs recordings that a
power cut left unfinished, lists the recordings by kind and plays the front
and rear camera side by side and in step, with the speed, the GPS track on a
map and the G-sensor curves.
.
The package also holds kavrin-cli, which scans, repairs, exports and plays
recordings from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kavrin.org/")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-nanum | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
