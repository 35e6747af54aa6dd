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
# The libraries' own exception for the runtime's symbols is where they are
# linked, in ServoLibrary.cmake.
