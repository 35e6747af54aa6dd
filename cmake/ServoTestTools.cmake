# What the tests need beyond a compiler, found once at configure time. A test
# whose tool is missing is skipped with the reason, at configure time (a
# message) and in ctest's summary (a test that reports itself skipped): a
# user's own build runs what it can. The project's test preset sets
# SERVO_REQUIRE_TEST_TOOLS, under which a missing tool stops the configure
# instead, so that CI never passes by running less.
include_guard(GLOBAL)

option(SERVO_REQUIRE_TEST_TOOLS
       "Fail the configure when a tool that some tests need is missing, instead of skipping them"
       OFF)

# servo_missing_test_tool(<tool> <what needs it>)
function(servo_missing_test_tool tool what)
  if(SERVO_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${tool} is missing, which ${what} need (scripts/install-deps installs it)")
  endif()
  message(STATUS "Skipped: ${what} (${tool} is missing)")
endfunction()

# servo_deliverable_problem(<why>): a deliverable that this build leaves out
# or cannot make right, with the reason: a warning in a user's own build, a
# stop under SERVO_REQUIRE_TEST_TOOLS, since CI must deliver everything.
function(servo_deliverable_problem why)
  if(SERVO_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${why}")
  endif()
  message(WARNING "${why}")
endfunction()

# servo_skip_test(<name> <reason>): a test that ctest reports as skipped,
# printing why.
function(servo_skip_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: ")
endfunction()

# servo_test_tool(<variable> <tool name> <what needs it> NAMES <program>...)
# Finds a program; when missing, says what is skipped. <variable> is the
# program's path or false.
function(servo_test_tool variable tool what)
  cmake_parse_arguments(ARG "" "" "NAMES" ${ARGN})
  find_program(${variable} NAMES ${ARG_NAMES} DOC "${tool}, for ${what}")
  if(NOT ${variable})
    servo_missing_test_tool("${tool}" "${what}")
  endif()
endfunction()

# The test scripts run under Debian's own interpreter, which has the python3-*
# packages (another python3 on PATH may lack them).
find_program(SERVO_TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH
             DOC "Python 3 with the modules the test scripts import")
find_program(SERVO_TEST_PYTHON NAMES python3 DOC "Python 3 with the modules the test scripts import")

# servo_python_modules(<variable> <what needs them> <module>...): true when the
# test interpreter imports every module.
function(servo_python_modules variable what)
  set(missing "")
  if(SERVO_TEST_PYTHON)
    foreach(module IN LISTS ARGN)
      execute_process(COMMAND ${SERVO_TEST_PYTHON} -c "import ${module}"
                      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
      if(failed)
        list(APPEND missing "Python module ${module}")
      endif()
    endforeach()
  else()
    set(missing "Python 3")
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    servo_missing_test_tool("${missing}" "${what}")
    set(${variable} FALSE PARENT_SCOPE)
  else()
    set(${variable} TRUE PARENT_SCOPE)
  endif()
endfunction()
