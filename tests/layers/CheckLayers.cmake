# Checks the include graph of the layers: every quoted include of a layer's files must name a
# header of the layer itself or of a layer it stands on (the public headers only), so that no
# layer reaches up, no two layers include each other, and hosts see only public headers.
#   cmake -DOVIX_SOURCE_DIR=<tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.20)

# Layer: its own folders, then the header folders it may include besides its own.
set(layers records framework oscalls backends drives logs drivedb component health nvme history cli demo)
# The sector records stand on nothing; every layer that reads or builds a sector may use them.
set(records_folders records/include)
set(records_uses)
set(framework_folders platform/vcl platform/vcl/windows)
set(framework_uses)
set(backends_folders platform/devices platform/devices/include platform/devices/windows)
set(backends_uses records/include)
set(oscalls_folders platform/winapi platform/winapi/include)
# The drive core stands on the backends' seam and records.
set(drives_folders drives drives/include)
set(drives_uses platform/devices/include records/include)
set(oscalls_uses drives/include platform/devices/include records/include)
# The logs' decoders and reads stand on the drive core and the records.
set(logs_folders logs logs/include)
set(logs_uses drives/include platform/devices/include records/include)
set(component_folders component component/include)
set(component_uses platform/vcl platform/winapi/include records/include)
# The drive database stands on nothing of ours: model strings and attribute bytes in, knowledge out.
set(drivedb_folders drivedb drivedb/include)
set(drivedb_uses)
set(health_folders health)
set(health_uses component/include drivedb/include platform/vcl platform/winapi/include records/include)
# The NVMe reader beside the component: the platform contract, and the page records it shares
# with the backends.
set(nvme_folders nvme nvme/include)
set(nvme_uses platform/winapi/include platform/devices/include drives/include records/include)
# The history store stands on nothing of ours: the tool hands it plain records.
set(history_folders history history/include)
set(history_uses)
# The hosts: the public headers only.
set(cli_folders cli cli/watch cli/history cli/windows cli/watch/windows)
# They reach drives through the drive core; the OS-call layer is the component's alone.
set(cli_uses component/include drivedb/include health history/include logs/include nvme/include platform/vcl drives/include platform/devices/include records/include)
set(demo_folders demo)
set(demo_uses component/include platform/vcl platform/vcl/forms platform/winapi/include platform/winapi/shell records/include)

# Headers the build generates (the version header) are public ones of the component.
set(generated_headers OvixSmartVersion.h)

set(failures "")
foreach(layer ${layers})
  set(allowed ${${layer}_folders} ${${layer}_uses})
  foreach(folder ${${layer}_folders})
    file(GLOB files ${OVIX_SOURCE_DIR}/${folder}/*.h ${OVIX_SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
      file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        set(found FALSE)
        if(header IN_LIST generated_headers)
          set(found TRUE)
        endif()
        foreach(candidate ${allowed})
          if(EXISTS ${OVIX_SOURCE_DIR}/${candidate}/${header})
            set(found TRUE)
          endif()
        endforeach()
        if(NOT found)
          file(RELATIVE_PATH where ${OVIX_SOURCE_DIR} ${file})
          string(APPEND failures "  ${where} (${layer}) includes \"${header}\", which is none of: ${allowed}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering broken:\n${failures}")
endif()
message(STATUS "Layers: every include stays in its layer or goes down to a public header")
