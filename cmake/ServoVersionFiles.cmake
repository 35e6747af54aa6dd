# The committed files that must state the release themselves, since they are
# read where no build has run: the public headers (a host compiles against
# them straight from the source tree), the Python package (its tests and a
# user import it from python/), the documents whose commands name a
# deliverable's file, and the C# example, which loads a library by its
# SONAME. Everything else takes the version from project() when
# it is built. The configure step compares each of these files with the
# project's version and stops, naming the file, when one disagrees.
#
# Once project(... VERSION ...) has changed, bring these files along with
#   cmake -P cmake/ServoVersionFiles.cmake
# run from the top of the tree (it reads the version from CMakeLists.txt).
include_guard(GLOBAL)

# One entry a statement: "<file>|<part>|<what stands before it>", where the
# part is VERSION (major.minor.patch), MAJOR, MINOR or PATCH, and what stands
# before it is a regular expression without groups.
set(SERVO_VERSION_STATEMENTS
  "kovent/include/kovent.h|MAJOR|#define KOVENT_VERSION_MAJOR "
  "kovent/include/kovent.h|MINOR|#define KOVENT_VERSION_MINOR "
  "kovent/include/kovent.h|PATCH|#define KOVENT_VERSION_PATCH "
  "kovent/include/kovent.h|VERSION|#define KOVENT_VERSION_STRING \""
  "dunmere/include/dunmere.h|MAJOR|#define DUNMERE_VERSION_MAJOR "
  "dunmere/include/dunmere.h|MINOR|#define DUNMERE_VERSION_MINOR "
  "dunmere/include/dunmere.h|PATCH|#define DUNMERE_VERSION_PATCH "
  "dunmere/include/dunmere.h|VERSION|#define DUNMERE_VERSION_STRING \""
  "python/pyproject.toml|VERSION|\nversion = \""
  "python/kovent/__init__.py|VERSION|\n__version__ = \""
  "python/dunmere/__init__.py|VERSION|\n__version__ = \""
  "python/servo_workbench/__init__.py|VERSION|\n__version__ = \""
  "python/README.md|VERSION|`\""
  "python/README.md|VERSION|servo_bus-"
  "README.md|VERSION|servo_bus-"
  "README.md|VERSION|servo-bus-"
  "docs/c-host.md|VERSION|`\""
  "docs/c-host.md|VERSION|lib[a-z]+\\.so\\."
  "docs/linux-only-machine.md|VERSION|lib[a-z]+\\.so\\."
  "docs/linux-only-machine.md|VERSION|[a-z0-9]_"
  "tools/bus/README.md|VERSION|-bus "
  # The SONAME's number, the major version.
  "README.md|MAJOR|lib[a-z]+\\.so\\."
  "docs/api/mainpage.md|MAJOR|lib[a-z]+\\.so\\."
  "docs/c-host.md|MAJOR|lib[a-z]+\\.so\\."
  "docs/c-host.md|MAJOR|`\\.so\\."
  "docs/csharp.md|MAJOR|lib[a-z]+\\.so\\."
  "docs/linux-only-machine.md|MAJOR|lib[a-z]+\\.so\\."
  "docs/linux-only-machine.md|MAJOR|`\\.so\\."
  "examples/csharp/Program.cs|MAJOR|lib[a-z]+\\.so\\."
  "examples/csharp/ServoExample.exe.config|MAJOR|lib[a-z]+\\.so\\."
  "examples/csharp/Kovent.cs|MAJOR|lib[a-z]+\\.so\\."
  "examples/csharp/Dunmere.cs|MAJOR|lib[a-z]+\\.so\\."
  "examples/csharp/LibraryResolver.cs|MAJOR|lib[a-z]+\\.so\\.")

# The regular expression of each part's value.
set(SERVO_VERSION_PART_VERSION "[0-9]+\\.[0-9]+\\.[0-9]+")
set(SERVO_VERSION_PART_MAJOR "[0-9]+")
set(SERVO_VERSION_PART_MINOR "[0-9]+")
set(SERVO_VERSION_PART_PATCH "[0-9]+")

# servo_version_statement(<entry> <version>): sets file, prefix, value (its
# expression) and wanted (what the release makes it) in the caller.
function(servo_version_statement entry version)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 file)
  list(GET fields 1 part)
  list(GET fields 2 prefix)
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" _ "${version}")
  set(wanted_VERSION "${version}")
  set(wanted_MAJOR "${CMAKE_MATCH_1}")
  set(wanted_MINOR "${CMAKE_MATCH_2}")
  set(wanted_PATCH "${CMAKE_MATCH_3}")
  set(file "${file}" PARENT_SCOPE)
  set(prefix "${prefix}" PARENT_SCOPE)
  set(value "${SERVO_VERSION_PART_${part}}" PARENT_SCOPE)
  set(wanted "${wanted_${part}}" PARENT_SCOPE)
endfunction()

# servo_check_version_files(<source dir> <version>): stops the configure with
# every statement that is not <version>, by file.
function(servo_check_version_files source version)
  set(wrong "")
  foreach(entry IN LISTS SERVO_VERSION_STATEMENTS)
    servo_version_statement("${entry}" "${version}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}/${file})
    file(READ ${source}/${file} text)
    string(REGEX MATCHALL "${prefix}${value}" found "${text}")
    if(NOT found)
      list(APPEND wrong "${file} no longer states the version after \"${prefix}\"")
    endif()
    foreach(statement IN LISTS found)
      string(REGEX REPLACE "^${prefix}" "" stated "${statement}")
      if(NOT stated STREQUAL wanted)
        string(STRIP "${statement}" statement)
        list(APPEND wrong "${file}: '${statement}', where the release makes it ${wanted}")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    list(REMOVE_DUPLICATES wrong)
    list(JOIN wrong "\n  " wrong)
    message(FATAL_ERROR "These committed files disagree with project(VERSION ${version}) "
                        "(cmake -P cmake/ServoVersionFiles.cmake brings them along):\n  ${wrong}")
  endif()
endfunction()

# Run as a script: writes the version of CMakeLists.txt's project() into
# every statement.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  get_filename_component(source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
  file(STRINGS ${source}/CMakeLists.txt project_line REGEX "^project\\(")
  if(NOT project_line MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
    message(FATAL_ERROR "CMakeLists.txt's project() gives no version")
  endif()
  set(version ${CMAKE_MATCH_1})
  foreach(entry IN LISTS SERVO_VERSION_STATEMENTS)
    servo_version_statement("${entry}" "${version}")
    file(READ ${source}/${file} text)
    string(REGEX REPLACE "(${prefix})${value}" "\\1${wanted}" changed "${text}")
    if(NOT changed STREQUAL text)
      file(WRITE ${source}/${file} "${changed}")
      message(STATUS "${file}: ${version}")
    endif()
  endforeach()
endif()
