# `cpack -G DEB` in the build folder: ovixsmart_<version>_<arch>.deb with the tool, the sample
# drives, its man page, completion, systemd units, alerting rules and JSON schemas (no Qt, for
# servers); ovixsmart-demo with the demo window and its man page (Qt); and ovixsmart-dev with the
# libraries, their headers and the CMake and pkg-config files. Each description's first line is
# its package's summary.
set(CPACK_PACKAGE_NAME ovixsmart)
set(CPACK_PACKAGE_VENDOR "The OvixSmart developers")
set(CPACK_PACKAGE_CONTACT "The OvixSmart developers <developers@ovixsmart.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://ovixsmart.example.org/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET ovixsmart-demo)
  list(APPEND CPACK_COMPONENTS_ALL demo)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ovixsmart)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "prometheus-node-exporter, smartmontools")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "S.M.A.R.T. health of ATA and NVMe drives: command-line tool and services
ovixsmart lists a machine's ATA and NVMe drives, reads their S.M.A.R.T. data and health logs,
gives each a health verdict, writes text reports, tracks changes, starts self-tests, watches
the drives as a service and exports them for Prometheus through node_exporter's textfile
collector (systemd units and alerting rules included). The demo window is in ovixsmart-demo.")

# The window reads the sample drives of the tool's package (--sample).
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME ovixsmart-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "ovixsmart (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_DEMO_DESCRIPTION
  "S.M.A.R.T. health of ATA drives: demo window
ovixsmart-demo shows the S.M.A.R.T. data of the machine's ATA drives, or of the bundled
sample drives, in a Qt window.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ovixsmart-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "S.M.A.R.T. health of ATA drives: C++ library for hosts
The OvixSmart component as static C++20 libraries, with the health verdict and the NVMe
reader beside it: their headers, a CMake package (find_package(OvixSmart COMPONENTS Health
Nvme)) and pkg-config files (ovixsmart, ovixsmart-health, ovixsmart-nvme).")

include(CPack)
