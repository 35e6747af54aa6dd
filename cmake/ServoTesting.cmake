# The test programs' framework: GoogleTest as installed (Debian: libgtest-dev),
# else built here from its sources (Debian: googletest, /usr/src/googletest).
# Cross builds always build it from the sources: the installed one is the
# build machine's. Without either, the GoogleTest programs are not built and
# the tests that need no framework still run.
include(${CMAKE_CURRENT_LIST_DIR}/ServoTestTools.cmake)

set(SERVO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built here when no GoogleTest for the target is installed")

set(SERVO_HAVE_GTEST FALSE)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(SERVO_HAVE_GTEST TRUE)
  endif()
endif()
if(NOT SERVO_HAVE_GTEST AND EXISTS ${SERVO_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest's own warnings are not this tree's errors.
  get_property(servo_compile_options DIRECTORY PROPERTY COMPILE_OPTIONS)
  set(servo_gtest_compile_options ${servo_compile_options})
  list(REMOVE_ITEM servo_gtest_compile_options -Werror)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "${servo_gtest_compile_options}")
  add_subdirectory(${SERVO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "${servo_compile_options}")
  # GoogleTest's own build names them so from release 1.11 on.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(SERVO_HAVE_GTEST TRUE)
  message(STATUS "GoogleTest: built from ${SERVO_GTEST_SOURCE_DIR}")
endif()
if(SERVO_HAVE_GTEST)
  include(GoogleTest)
else()
  servo_missing_test_tool("GoogleTest (Debian: libgtest-dev or googletest)"
                          "the unit, integration, stress and fault test programs")
endif()

# servo_add_test(<name> PREFIX <area> SOURCES ... LINK ...): a GoogleTest
# program whose cases each become a CTest test named "<area>.<suite>.<case>",
# so that `ctest -R <area>` picks out one area.
#
# Without GoogleTest the program's target still exists, so that its folder's
# further settings of it apply, but nothing builds or runs it.
#
# In a cross build the cases are not listed (that would need the emulator at
# build time): the build machine's tree runs each program whole under it.
function(servo_add_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LINK" ${ARGN})
  if(NOT SERVO_HAVE_GTEST)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} test_support GTest::gtest GTest::gtest_main)
  # GCC 12 at -O2 reports out-of-bounds copies inside std::vector's own
  # insert() for the byte vectors tests build replies in (a known false
  # positive of that release); the shipped libraries keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${ARG_PREFIX}." DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 120)
endfunction()
