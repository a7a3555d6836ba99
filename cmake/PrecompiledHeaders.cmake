# Precompiled headers (OVIX_PRECOMPILED_HEADERS): the standard headers our libraries use, and for the
# test programs GoogleTest and GoogleMock too, are parsed once per build instead of once per source
# file, a good part of a small file's compile time. The first library (and the first test program)
# makes the header; the others reuse it, as they share its compile options. Off by default: ccache
# does not cache compiles that use one without settings of its own, and a build without it is the
# one that shows a missing #include. scripts/run-tests turns it on for its Release and sanitizer
# stages; its clang stage, the parent project and the VM test's own build of the tool go without.
set(OVIX_PCH_STANDARD_HEADERS
  <algorithm> <array> <cstddef> <cstdint> <cstring> <functional> <map> <memory> <optional> <ostream>
  <set> <sstream> <string> <string_view> <utility> <vector>)

function(ovix_precompiled_headers_from kind target)
  if(NOT OVIX_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY OVIX_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set_property(GLOBAL PROPERTY OVIX_PCH_OWNER_${kind} ${target})
  if(kind STREQUAL "test")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${OVIX_PCH_STANDARD_HEADERS}
      <filesystem> <fstream>)
  else()
    target_precompile_headers(${target} PRIVATE ${OVIX_PCH_STANDARD_HEADERS})
  endif()
endfunction()

# A library of ours: a layer, or the tool's code.
function(ovix_library_precompiled_headers target)
  ovix_precompiled_headers_from(library ${target})
endfunction()

# A GoogleTest program.
function(ovix_test_precompiled_headers target)
  ovix_precompiled_headers_from(test ${target})
endfunction()
