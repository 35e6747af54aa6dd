# 64-bit ARM Linux (a robot's onboard computer, often): the libraries, the bus
# tools, the virtual bus and the wire tap cross-built from this same source tree as a
# sub-build with Debian's g++-aarch64-linux-gnu, into <dist>/linux-aarch64/.
# With the tests on, the sub-build also builds the unit tests over the
# scripted line, which tests/linux_aarch64 runs under qemu-user. Without the
# cross compiler it is left out: SERVO_HAVE_AARCH64_BUILD says whether it is
# there.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/ServoTestTools.cmake)

find_program(SERVO_AARCH64_CXX aarch64-linux-gnu-g++)
if(NOT SERVO_AARCH64_CXX)
  servo_deliverable_problem("The 64-bit ARM Linux build and its tests are left out: missing aarch64-linux-gnu-g++ (Debian: g++-aarch64-linux-gnu)")
  return()
endif()

set(SERVO_AARCH64_BINARY_DIR ${CMAKE_BINARY_DIR}/linux-aarch64)
# Where the 64-bit ARM guest of tests/vm packs the sub-build's files that its
# tests load or start by path (the sub-build's tree mirrored there): a folder
# of the guest's own, since the build tree's path may be hidden or taken in
# the guest.
set(SERVO_AARCH64_GUEST_TREE /vm/tree)
set(servo_aarch64_dist "")
if(SERVO_DIST_DIR)
  set(servo_aarch64_dist ${SERVO_DIST_DIR}/linux-aarch64)
endif()

# What the sub-build copies to its dist folder, named so that what is made
# from those files here (the Debian packages) is remade when they change.
set(servo_aarch64_byproducts "")
if(servo_aarch64_dist)
  servo_linux_library_file(kovent kovent_file)
  servo_linux_library_file(dunmere dunmere_file)
  foreach(file ${kovent_file} ${dunmere_file} rs-bus b3m-bus servo-sim servo-tap)
    list(APPEND servo_aarch64_byproducts ${servo_aarch64_dist}/${file})
  endforeach()
endif()

string(REPLACE ";" "|" servo_aarch64_libraries "${SERVO_LIBRARIES}")
ExternalProject_Add(linux_aarch64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${SERVO_AARCH64_BINARY_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  LIST_SEPARATOR |
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/linux-aarch64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DSERVO_LIBRARIES=${servo_aarch64_libraries}
    -DSERVO_DIST_DIR=${servo_aarch64_dist}
    -DSERVO_WARNINGS_AS_ERRORS=${SERVO_WARNINGS_AS_ERRORS}
    -DBUILD_TESTING=${BUILD_TESTING}
    -DSERVO_TEST_GUEST_TREE=${SERVO_AARCH64_GUEST_TREE}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${servo_aarch64_byproducts}
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

set(SERVO_HAVE_AARCH64_BUILD TRUE)
