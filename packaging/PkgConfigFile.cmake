# Writes ovixsmart.pc at install time, for the prefix actually installed to (cmake --install
# --prefix, or /usr when cpack builds the .deb).
# In: OVIX_SOURCE_DIR, PROJECT_VERSION, OVIX_LIBDIR, OVIX_INCLUDEDIR (relative to the prefix),
#     OVIX_PC_LIBS (" -lA -lB"), OVIX_PC_EXTRA_FLAGS, OVIX_STAGING_DIR; CMAKE_INSTALL_PREFIX.
cmake_policy(VERSION 3.20)

set(OVIX_PREFIX "${CMAKE_INSTALL_PREFIX}")
string(RANDOM LENGTH 8 suffix)
# A folder of its own, since an install and a package may be made at the same time.
set(staging "${OVIX_STAGING_DIR}/pkgconfig-${suffix}")
configure_file("${OVIX_SOURCE_DIR}/packaging/ovixsmart.pc.in" "${staging}/ovixsmart.pc" @ONLY)
file(INSTALL "${staging}/ovixsmart.pc" DESTINATION "${OVIX_PREFIX}/${OVIX_LIBDIR}/pkgconfig")
file(REMOVE_RECURSE "${staging}")
