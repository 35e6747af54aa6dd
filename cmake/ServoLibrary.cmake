# servo_add_library(<name> DESCRIPTION <text> SOURCES <protocol sources...>)
#
# Builds one servo library from its protocol sources and the core:
#   <name>_protocol  the protocol's objects, which tests link with the scripted line
#   Windows: <name>_x64.dll or <name>_x32.dll with its import library, exports from
#            a module-definition file and a version resource
#   Linux:   lib<name>.so exporting exactly the names in exports.txt
# The export list in <name>/exports.txt drives the .def file, the version script
# and the export checks.

set(SERVO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Reads "<export> <argument bytes>" lines into two parallel lists.
function(servo_read_exports file out_names out_bytes)
  file(STRINGS ${file} lines REGEX "^[A-Za-z]")
  set(names "")
  set(bytes "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([0-9]+)" _ "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND bytes ${CMAKE_MATCH_2})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_bytes} ${bytes} PARENT_SCOPE)
endfunction()

# On i386 each stdcall export stands under its plain and its decorated name.
function(servo_write_def file library names bytes decorated)
  set(text "LIBRARY ${library}.dll\nEXPORTS\n")
  foreach(name bytecount IN ZIP_LISTS names bytes)
    if(decorated)
      string(APPEND text "  ${name} = ${name}@${bytecount}\n  ${name}@${bytecount} = ${name}@${bytecount}\n")
    else()
      string(APPEND text "  ${name}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

function(servo_write_version_script file names)
  set(text "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND text "    ${name};\n")
  endforeach()
  string(APPEND text "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

function(servo_add_library name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES" ${ARGN})
  string(TOUPPER ${name} upper)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(${name}_protocol OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_protocol PUBLIC ${dir}/include)
  target_compile_definitions(${name}_protocol PUBLIC ${upper}_BUILDING)
  target_compile_options(${name}_protocol PRIVATE -fno-exceptions -fno-rtti)
  target_link_libraries(${name}_protocol PUBLIC core_common)

  servo_read_exports(${dir}/exports.txt names bytes)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/exports.txt)

  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(target ${name}_x64)
      set(decorated FALSE)
    else()
      set(target ${name}_x32)
      set(decorated TRUE)
    endif()
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    servo_write_def(${def} ${target} "${names}" "${bytes}" ${decorated})

    set(FILE_NAME ${target}.dll)
    set(DESCRIPTION "${ARG_DESCRIPTION}")
    set(PRODUCT_NAME ${name})
    configure_file(${SERVO_CMAKE_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)

    add_library(${target} SHARED ${def} ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    target_link_libraries(${target} PRIVATE ${name}_protocol core_common core_platform core_lifetime)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
    # Nothing but KERNEL32 and the C runtime may be imported.
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
    set(files $<TARGET_FILE:${target}> $<TARGET_LINKER_FILE:${target}>)
  else()
    set(target ${name})
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    servo_write_version_script(${map} "${names}")
    add_library(${target} SHARED)
    target_link_libraries(${target} PRIVATE ${name}_protocol core_common core_platform core_lifetime)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--as-needed -Wl,-z,defs)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
    set(files $<TARGET_FILE:${target}>)
  endif()

  add_library(servo::${name} ALIAS ${target})

  if(SERVO_DIST_DIR)
    file(MAKE_DIRECTORY ${SERVO_DIST_DIR})
    file(COPY ${dir}/include/${name}.h DESTINATION ${SERVO_DIST_DIR})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${SERVO_DIST_DIR}
      VERBATIM)
  endif()
endfunction()
