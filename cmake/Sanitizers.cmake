# Sanitizer builds. The sanitizer presets load this file through
# CMAKE_PROJECT_INCLUDE and name the checks in SERVO_SANITIZE, a list of
# -fsanitize= names ("address;undefined", "thread", ...).
set(SERVO_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize= names), clang only")
if(NOT SERVO_SANITIZE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "SERVO_SANITIZE needs clang (CC=clang CXX=clang++)")
endif()

list(JOIN SERVO_SANITIZE "," servo_sanitize_list)
# A report ends the program at once, so that no finding passes as a warning.
add_compile_options(-fsanitize=${servo_sanitize_list} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=${servo_sanitize_list})

# Set on the targets once they all exist, after the tree's own options.
function(servo_sanitized_targets)
  # Clang links the sanitizer runtime into executables only and exports its
  # symbols from there, so the shared libraries, linked with -z defs, may
  # leave those for the program that loads them. (Clang 14's shared
  # ThreadSanitizer runtime, which would avoid this, crashes at start-up.)
  foreach(library IN LISTS SERVO_LIBRARIES)
    if(TARGET ${library})
      target_link_options(${library} PRIVATE -Wl,-z,undefs)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL servo_sanitized_targets)
