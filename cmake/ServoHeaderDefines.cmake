# servo_header_define(<header> <macro> <variable>): the value of a C header's
# "#define <macro> <value>" (continued lines joined, runs of blanks made one
# space), read at configure time, so that a page or a file made here states a
# number that a header already holds without typing it again. Stops the
# configure when the header does not define it.
include_guard(GLOBAL)

function(servo_header_define header macro variable)
  file(READ ${header} text)
  string(REGEX REPLACE "\\\\\n" " " text "${text}")
  if(NOT text MATCHES "\n#define ${macro}[ \t]+([^\n]*)")
    message(FATAL_ERROR "${header} defines no ${macro}")
  endif()
  string(REGEX REPLACE "[ \t]+" " " value "${CMAKE_MATCH_1}")
  # A trailing comment is no part of the value.
  string(REGEX REPLACE " */\\*.*$" "" value "${value}")
  string(STRIP "${value}" value)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
