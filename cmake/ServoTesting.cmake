find_package(GTest REQUIRED)
include(GoogleTest)

# servo_add_test(<name> PREFIX <area> SOURCES ... LINK ...): a GoogleTest
# program whose cases each become a CTest test named "<area>.<suite>.<case>",
# so that `ctest -R <area>` picks out one area.
function(servo_add_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support GTest::gtest GTest::gtest_main)
  # GCC 12 at -O2 reports out-of-bounds copies inside std::vector's own
  # insert() for the byte vectors tests build replies in (a known false
  # positive of that release); the shipped libraries keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${ARG_PREFIX}." DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 120)
endfunction()
