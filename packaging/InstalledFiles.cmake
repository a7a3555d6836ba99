# Configures the files that name install paths (man pages, the services) for one prefix.
# Run at configure time for the build tree (OVIX_OUTPUT set) and at install time for the prefix
# actually installed to (cmake --install --prefix, or /usr when cpack builds the .deb), so that
# the installed files always name the paths they were installed under.
#
# In: OVIX_SOURCE_DIR, PROJECT_VERSION, OVIX_PREFIX, OVIX_BINDIR, OVIX_DATADIR, OVIX_MANDIR,
#     OVIX_SYSTEMD_UNIT_DIR (relative to the prefix), OVIX_TEXTFILE_DIR, OVIX_PAGES (the programs
#     whose man pages to write; with ovixsmart also the services), OVIX_HISTORY (the record service
#     comes with the history store), and OVIX_OUTPUT: a
#     folder to write into, or empty to install below the prefix (staged in OVIX_STAGING_DIR).

cmake_policy(VERSION 3.20)

foreach(dir BINDIR DATADIR SYSTEMD_UNIT_DIR)
  if(IS_ABSOLUTE "${OVIX_${dir}}")
    set(OVIX_FULL_${dir} "${OVIX_${dir}}")
  else()
    set(OVIX_FULL_${dir} "${OVIX_PREFIX}/${OVIX_${dir}}")
  endif()
endforeach()

if(OVIX_OUTPUT)
  set(staging "${OVIX_OUTPUT}")
else()
  string(RANDOM LENGTH 8 suffix)
  # A folder of its own, since an install and a package may be made at the same time.
  set(staging "${OVIX_STAGING_DIR}/installed-files-${suffix}")
endif()

foreach(page IN LISTS OVIX_PAGES)
  configure_file("${OVIX_SOURCE_DIR}/docs/man/${page}.1.in" "${staging}/man/${page}.1" @ONLY)
endforeach()
# The metrics and watch services run the command-line tool, so they come with the tool's page.
set(services ovixsmart-metrics ovixsmart-watch)
if(OVIX_HISTORY)
  list(APPEND services ovixsmart-record)
endif()
set(with_service FALSE)
if("ovixsmart" IN_LIST OVIX_PAGES)
  set(with_service TRUE)
  foreach(service IN LISTS services)
    configure_file("${OVIX_SOURCE_DIR}/packaging/systemd/${service}.service.in"
                   "${staging}/systemd/${service}.service" @ONLY)
  endforeach()
endif()

if(NOT OVIX_OUTPUT)
  foreach(page IN LISTS OVIX_PAGES)
    file(INSTALL "${staging}/man/${page}.1" DESTINATION "${OVIX_PREFIX}/${OVIX_MANDIR}/man1")
  endforeach()
  if(with_service)
    foreach(service IN LISTS services)
      file(INSTALL "${staging}/systemd/${service}.service" DESTINATION "${OVIX_FULL_SYSTEMD_UNIT_DIR}")
    endforeach()
  endif()
  file(REMOVE_RECURSE "${staging}")
endif()
