# The Windows DLLs, cross-built from this same source tree as sub-builds, one
# per architecture: kovent and dunmere for x86-64, kovent alone for i386.
include(ExternalProject)

function(servo_windows_build arch libraries)
  string(REPLACE ";" "|" libraries "${libraries}")
  ExternalProject_Add(windows_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows-${arch}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/mingw-${arch}.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DSERVO_LIBRARIES=${libraries}
      -DSERVO_DIST_DIR=${SERVO_DIST_DIR}
      -DBUILD_TESTING=${BUILD_TESTING}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endfunction()

servo_windows_build(x86_64 "kovent;dunmere")
servo_windows_build(i686 "kovent")
