# The header-only libraries that the tools use, as INTERFACE targets:
#   deps::cli11  CLI11, the command-line parser (<CLI/CLI.hpp>; Debian: libcli11-dev)
#   deps::json   nlohmann/json (<nlohmann/json.hpp>; Debian: nlohmann-json3-dev)
#
# Each target exists only when its headers were found; a user of it checks
# `if(TARGET deps::cli11)` and builds without the program otherwise.
#
# The headers are the build machine's own, also in cross builds (mingw-w64,
# aarch64): they hold no code for any one target. A cross compiler must not
# see the whole of /usr/include, though, whose system headers are the build
# machine's, so each target's include folder is one in the build tree that
# holds nothing but a link to that library's own header folder.

set(SERVO_DEPS_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/header-only-deps)

# servo_header_only_dep(<target> <folder> <header in it> <description>)
function(servo_header_only_dep target folder header description)
  string(MAKE_C_IDENTIFIER "SERVO_${folder}_INCLUDE_DIR" variable)
  string(TOUPPER ${variable} variable)
  # Searched on the build machine even when cross-compiling: the toolchain
  # files confine include searches to the target's root.
  # The usual folders are named too: a Windows target's search paths are
  # Windows ones.
  find_path(${variable} ${folder}/${header}
    PATHS /usr/local/include /usr/include
    DOC "Folder holding ${folder}/${header} (${description})"
    NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${variable})
    message(STATUS "${description}: ${folder}/${header} not found; what needs it is not built")
    return()
  endif()

  set(include_dir ${SERVO_DEPS_INCLUDE_ROOT}/${folder})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${${variable}}/${folder} ${include_dir}/${folder} SYMBOLIC)

  add_library(servo_dep_${folder} INTERFACE)
  # SYSTEM: their own warnings are not ours to fix.
  target_include_directories(servo_dep_${folder} SYSTEM INTERFACE ${include_dir})
  add_library(${target} ALIAS servo_dep_${folder})
endfunction()

if(NOT TARGET deps::cli11)
  servo_header_only_dep(deps::cli11 CLI CLI.hpp "CLI11")
endif()
if(NOT TARGET deps::json)
  servo_header_only_dep(deps::json nlohmann json.hpp "nlohmann/json")
endif()
