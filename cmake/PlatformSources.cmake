# The sources that build on one OS family only. Every other source file is portable; files that
# exist only for Windows live in `windows/` subfolders beside the portable ones.
# (The Linux drive backend is chosen in the top-level CMakeLists.txt.)
set(OVIX_POSIX_ONLY_SOURCES
  platform/vcl/StringListFile.cpp
  platform/vcl/SaveTemporary.cpp
  platform/devices/DriveFileReadPosix.cpp
  cli/ConsolePosix.cpp
  cli/ExecutablePathPosix.cpp
  cli/InterruptWatchPosix.cpp
  cli/watch/ExecRunnerPosix.cpp
  cli/watch/WatchClockPosix.cpp)

# Sets `out` to the sources of `folder` (relative to the project) that this build's OS compiles.
function(ovix_folder_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(WIN32)
    foreach(posix_only IN LISTS OVIX_POSIX_ONLY_SOURCES)
      list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${posix_only})
    endforeach()
    file(GLOB windows_sources CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${folder}/windows/*.cpp)
    list(APPEND sources ${windows_sources})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
