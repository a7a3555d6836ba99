# Registers a GoogleTest program with CTest. Natively every test case becomes its own CTest test.
# In a cross build the program runs under the emulator (Wine), whose start-up costs about a
# quarter of a second, so the whole program is one CTest test there: that keeps discovery and
# one start per test case out of the build and the test time.
function(ovix_register_gtest target)
  cmake_parse_arguments(arg "" "TEST_PREFIX;WORKING_DIRECTORY" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${arg_TEST_PREFIX}${target} COMMAND ${target} --gtest_brief=1
      WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    set_tests_properties(${arg_TEST_PREFIX}${target} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY} TEST_PREFIX "${arg_TEST_PREFIX}"
      DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
