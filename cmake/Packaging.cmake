# Packaging: `cpack -G DEB` in the build directory makes a Debian package of what
# `cmake --install` puts into a prefix (program, help files, manual page, README),
# installed under /usr.

set(CPACK_PACKAGE_NAME pagetwin)
set(CPACK_PACKAGE_VENDOR "Pagetwin developers")
set(CPACK_PACKAGE_CONTACT "Pagetwin developers <pagetwin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split a text file into odd and even pages for two-sided printing")
set(CPACK_PACKAGE_DESCRIPTION
    "Pagetwin prepares a plain text file for printing on both sides of the paper
on a printer that prints one side at a time. It finds how the file is divided
into pages (by formfeeds, by blank lines every 66 lines, or not at all), writes
the odd pages behind a binding gutter into NAME.1ST and the even pages into
NAME.2ND, and advises the print pitch that suits the longest line. It runs
full-screen in any terminal of at least 80 × 24.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
find_program(PAGETWIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PAGETWIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without the tool, the libraries this program links against on Debian 12.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
endif()
# Printing loads the CUPS library when it starts, so the tool above cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")

include(CPack)

# The Debian copyright file, share/doc/pagetwin/copyright, in Debian's machine-readable
# format: the notice of LICENSE below its copyright line, each line indented by a
# space and an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pagetwin_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n(.*[^\n])\n*$" pagetwin_license_parts "${pagetwin_license}")
if(NOT pagetwin_license_parts)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the notice")
endif()
set(pagetwin_copyright "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" pagetwin_notice "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " pagetwin_notice " ${pagetwin_notice}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pagetwin

Files: *
Copyright: ${pagetwin_copyright}
License: Expat
${pagetwin_notice}
")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page ships in the package: it must format without a single warning.
if(BUILD_TESTING)
  add_test(NAME manpage.groff
           COMMAND sh -c "out=$(groff -ww -z -man \"$1\" 2>&1); status=$?; printf '%s' \"$out\"; [ $status -eq 0 ] && [ -z \"$out\" ]"
                   sh ${PROJECT_SOURCE_DIR}/man/pagetwin.1)
  set_tests_properties(manpage.groff PROPERTIES LABELS unit)
endif()
