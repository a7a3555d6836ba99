# `cpack -G DEB` in the build folder: ovixsmart_<version>_<arch>.deb with the programs, the sample
# drives, man pages, completion, systemd units, alerting rules and JSON schemas, and ovixsmart-dev
# with the libraries, their headers and the CMake and pkg-config files. Each description's first
# line is its package's summary.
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ovixsmart)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "prometheus-node-exporter, smartmontools")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "S.M.A.R.T. health of ATA drives: command-line tool and demo window
ovixsmart lists a machine's ATA drives, reads their S.M.A.R.T. data, evaluates the attributes
against their thresholds and a warning limit, writes text reports, tracks changes, starts
self-tests and exports every drive for Prometheus through node_exporter's textfile collector
(systemd timer included). ovixsmart-demo shows the drives in a window.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ovixsmart-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "S.M.A.R.T. health of ATA drives: C++ library for hosts
The OvixSmart component as static C++20 libraries, with the health verdict and the NVMe
reader beside it: their headers, a CMake package (find_package(OvixSmart COMPONENTS Health
Nvme)) and pkg-config files (ovixsmart, ovixsmart-health, ovixsmart-nvme).")

include(CPack)
