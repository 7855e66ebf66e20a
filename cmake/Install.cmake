# What `cmake --install` puts where (GNUInstallDirs), and the Debian package built from it
# (cmake/Package.cmake). Included by the top CMakeLists.txt once every target exists.
#
#   bin/quillory, bin/quillory-table
#   libexec/quillory/quillory-table-labels       run by quillory-table for its labels command
#   share/quillory/Pellanor.hlp                  the help file (the program's data folder)
#   share/quillory/examples/addresses.csv        the example address list
#   share/applications/quillory.desktop
#   share/metainfo/org.quillory.Quillory.metainfo.xml
#   share/icons/hicolor/{16x16..256x256,scalable}/apps/quillory.{png,svg}
#   share/man/man1/quillory.1.gz, quillory-table.1.gz
#   share/doc/quillory/copyright, README.md, changelog.Debian.gz
#
# A new program or data file is added here and to the list in tests/packaging/install_test.sh;
# a new command or option of quillory-table to packaging/man/quillory-table.1 (the same test
# compares the page with --help).
include(GNUInstallDirs)

set(QUILLORY_HOMEPAGE "https://quillory.example.org" CACHE STRING
    "The project's home page, named by the AppStream metadata and the package")
set(QUILLORY_RELEASE_DATE "2026-12-21" CACHE STRING "Date of this release (YYYY-MM-DD)")
set(QUILLORY_MAINTAINER "Quillory developers <maintainers@quillory.example.org>" CACHE STRING
    "The Maintainer of the Debian package, also named by its change log")

set(_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(_data_dir ${CMAKE_INSTALL_DATADIR}/quillory)

# The program finds its data folder from its own folder, so an installed tree may be moved
# (a DESTDIR staging folder, another prefix) and still finds its help.
if(TARGET quillory_toolkit)
  file(RELATIVE_PATH _data_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/quillory)
  target_compile_definitions(quillory_toolkit PRIVATE
                             QUILLORY_DATA_FROM_BIN="${_data_from_bin}")
endif()

install(TARGETS quillory-table RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillory-table-labels)
  set(_labels_dir ${CMAKE_INSTALL_LIBEXECDIR}/quillory)
  file(RELATIVE_PATH _labels_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${_labels_dir})
  target_compile_definitions(quillory-table PRIVATE
                             QUILLORY_LABELS_FROM_BIN="${_labels_from_bin}")
  install(TARGETS quillory-table-labels RUNTIME DESTINATION ${_labels_dir})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/examples/addresses.csv DESTINATION ${_data_dir}/examples)

# Manual pages, compressed as Debian keeps them (-n: no name or time stamp, so the same
# page gives the same bytes).
set(_man_pages quillory-table)
if(TARGET quillory)
  list(APPEND _man_pages quillory)
endif()
foreach(_page ${_man_pages})
  set(_gz ${CMAKE_BINARY_DIR}/man/${_page}.1.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${_packaging}/man/${_page}.1 > ${_gz}
    DEPENDS ${_packaging}/man/${_page}.1
    COMMENT "Compressing the manual page ${_page}.1")
  list(APPEND _man_gz ${_gz})
endforeach()
add_custom_target(quillory_man_pages ALL DEPENDS ${_man_gz})
install(FILES ${_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's change log, dated with the release (Debian's date format, from date(1)).
execute_process(COMMAND date -u -R -d ${QUILLORY_RELEASE_DATE}
                OUTPUT_VARIABLE _release_time OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${_packaging}/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
               @ONLY)
set(_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${_changelog_gz}
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog.Debian > ${_changelog_gz}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  COMMENT "Compressing the package's change log")
add_custom_target(quillory_changelog ALL DEPENDS ${_changelog_gz})
install(FILES ${_packaging}/copyright ${CMAKE_SOURCE_DIR}/README.md ${_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quillory)

if(TARGET quillory)
  install(TARGETS quillory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/bin/Pellanor.hlp DESTINATION ${_data_dir})
  install(FILES ${_packaging}/quillory.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${_packaging}/quillory.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/packaging/org.quillory.Quillory.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/org.quillory.Quillory.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_packaging}/icons/quillory.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(_size 16 22 24 32 48 64 128 256)
    install(FILES ${_packaging}/icons/hicolor/${_size}x${_size}/apps/quillory.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
