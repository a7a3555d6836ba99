# Writes one pkg-config file at install time, for the prefix actually installed to (cmake
# --install --prefix, or /usr when cpack builds the .deb).
# In: OVIX_SOURCE_DIR, PROJECT_VERSION, OVIX_LIBDIR, OVIX_INCLUDEDIR (relative to the prefix),
#     OVIX_PC_FILE (the name without .pc), OVIX_PC_NAME, OVIX_PC_DESCRIPTION, OVIX_PC_REQUIRES
#     (may be empty), OVIX_PC_CFLAGS (extra compile flags, " -X" or empty), OVIX_PC_LIBS
#     (" -lA -lB", with any extra flags), OVIX_STAGING_DIR;
#     CMAKE_INSTALL_PREFIX.
cmake_policy(VERSION 3.20)

set(OVIX_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(OVIX_PC_REQUIRES_LINE "")
if(OVIX_PC_REQUIRES)
  set(OVIX_PC_REQUIRES_LINE "Requires: ${OVIX_PC_REQUIRES}\n")
endif()
string(RANDOM LENGTH 8 suffix)
# A folder of its own, since an install and a package may be made at the same time.
set(staging "${OVIX_STAGING_DIR}/pkgconfig-${suffix}")
configure_file("${OVIX_SOURCE_DIR}/packaging/ovixsmart.pc.in" "${staging}/${OVIX_PC_FILE}.pc" @ONLY)
file(INSTALL "${staging}/${OVIX_PC_FILE}.pc" DESTINATION "${OVIX_PREFIX}/${OVIX_LIBDIR}/pkgconfig")
file(REMOVE_RECURSE "${staging}")
