# Read by ctest after the suites' tests are discovered. A test declared with
# RP_SLOW_TEST, RP_SLOW_TEST_F or RP_SLOW_TEST_P (support/slow_test.h) gets
# the label "slow", one declared with RP_SWEEP_TEST "slow" and "sweep": the
# mark is read from the test's own source, so a test is slow by what it says
# of itself, wherever it lives and whatever it is called. `ctest -LE slow` is
# the quick loop; `make check` runs them all, the sweeps (under strace) only
# in its plain pass.
file(GLOB_RECURSE rp_test_sources "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
foreach(src IN LISTS rp_test_sources)
  file(READ "${src}" text)
  string(REGEX MATCHALL
    "RP_(SLOW|SWEEP)_TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*\\)"
    marks "${text}")
  foreach(mark IN LISTS marks)
    string(REGEX REPLACE "[ \t\r\n]" "" mark "${mark}")
    string(REGEX MATCH "^RP_([A-Z]+)_TEST(_F|_P)?\\(([A-Za-z0-9_]+),([A-Za-z0-9_]+)\\)$" _ "${mark}")
    set(key "${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
    if(CMAKE_MATCH_1 STREQUAL "SWEEP")
      set("rp_labels_${key}" "slow;sweep")
    else()
      set("rp_labels_${key}" "slow")
    endif()
  endforeach()
endforeach()
# Every discovered test of every suite (gtest_discover_tests leaves each
# suite's names in <target>_TESTS); a parameterised test's name carries its
# instantiation before and its parameter after Suite.Name.
get_cmake_property(rp_vars VARIABLES)
list(FILTER rp_vars INCLUDE REGEX "_TESTS$")
foreach(var IN LISTS rp_vars)
  foreach(t IN LISTS ${var})
    if(t MATCHES "^([^/]+/)?([A-Za-z0-9_]+\\.[A-Za-z0-9_]+)(/.*)?$")
      set(key "${CMAKE_MATCH_2}")
      if(DEFINED "rp_labels_${key}")
        set_tests_properties("${t}" PROPERTIES LABELS "${rp_labels_${key}}")
      endif()
    endif()
  endforeach()
endforeach()
