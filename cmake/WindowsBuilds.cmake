# The Windows DLLs, cross-built from this same source tree as sub-builds, one
# per architecture: every library (SERVO_PROTOCOLS) for x86-64, kovent alone
# for i386.
# Without Debian's mingw-w64 compilers (or LLVM's dlltool, which writes the
# MSVC import libraries) they are left out, with what depends on them:
# SERVO_HAVE_WINDOWS_BUILDS says whether they are there.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/ServoTestTools.cmake)

set(servo_windows_missing "")
foreach(compiler x86_64-w64-mingw32-g++-win32 i686-w64-mingw32-g++-win32)
  string(MAKE_C_IDENTIFIER "SERVO_${compiler}" variable)
  string(TOUPPER ${variable} variable)
  find_program(${variable} ${compiler})
  if(NOT ${variable})
    list(APPEND servo_windows_missing ${compiler})
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/Dlltool.cmake)
if(NOT SERVO_DLLTOOL)
  list(APPEND servo_windows_missing llvm-dlltool)
endif()
if(servo_windows_missing)
  list(JOIN servo_windows_missing ", " servo_windows_missing)
  servo_deliverable_problem("The Windows DLLs and their tests are not built: missing ${servo_windows_missing} (Debian: mingw-w64, g++-mingw-w64-x86-64, g++-mingw-w64-i686, llvm)")
  return()
endif()

function(servo_windows_build arch libraries)
  # The DLLs it copies to the dist folder, named so that what is built from
  # them there (the Python wheels, the installer) is rebuilt when they change.
  set(byproducts "")
  if(SERVO_DIST_DIR)
    if(arch STREQUAL "x86_64")
      set(bits 64)
    else()
      set(bits 32)
    endif()
    foreach(library IN LISTS libraries)
      list(APPEND byproducts ${SERVO_DIST_DIR}/${library}_x${bits}.dll)
    endforeach()
    # The bus tools too, for the installer: each protocol's whose library
    # this build makes (SERVO_PROTOCOLS).
    foreach(pair IN LISTS SERVO_PROTOCOLS)
      servo_protocol_pair(${pair} protocol library)
      if(library IN_LIST libraries)
        list(APPEND byproducts ${SERVO_DIST_DIR}/${protocol}-bus_x${bits}.exe)
      endif()
    endforeach()
  endif()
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
      -DSERVO_WARNINGS_AS_ERRORS=${SERVO_WARNINGS_AS_ERRORS}
      -DBUILD_TESTING=${BUILD_TESTING}
      -DSERVO_DLLTOOL=${SERVO_DLLTOOL}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endfunction()

servo_windows_build(x86_64 "${SERVO_PROTOCOL_LIBRARIES}")
servo_windows_build(i686 "kovent")
set(SERVO_HAVE_WINDOWS_BUILDS TRUE)

# Wine runs what these builds make, for the tests of several folders.
if(BUILD_TESTING)
  servo_test_tool(SERVO_WINE Wine "the Windows builds' tests under Wine" NAMES wine)
endif()
