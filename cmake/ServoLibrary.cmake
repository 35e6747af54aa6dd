# servo_add_library(<name> DESCRIPTION <text> SOURCES <protocol sources...>)
#
# Builds one servo library from its protocol sources and the core:
#   <name>_protocol  the protocol's objects, which tests link with the scripted line
#   Windows: <name>_x64.dll or <name>_x32.dll with its import library, exports from
#            a module-definition file and a version resource
#   Linux:   lib<name>.so.<major>.<minor>.<patch> exporting exactly the names in
#            exports.txt, with the SONAME lib<name>.so.<major> (what a program
#            records and loads) and the links lib<name>.so.<major> and lib<name>.so
#            (what -l<name> finds) beside it
# The export list in <name>/exports.txt drives the .def file, the version script
# and the export checks.
#
# With SERVO_DIST_DIR set, the deliverables are copied there: each DLL with its
# module-definition file, its MinGW import library (lib<dll>.a) and its MSVC
# import library (<dll>.lib); each shared object with its
# two links; each header.
#
# Installed (cmake --install): the header to include/, the library to lib/ (and
# the DLL to bin/), a CMake package giving <name>::<name> and <name>.pc. Each
# piece belongs to an install component, which the packages are cut along:
# <name>_runtime (what a program loads) and <name>_development (what a
# program is built with).

set(SERVO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# What every piece compiled into a library builds with: failures are results
# and status bits there, never exceptions, and nothing asks a type its name.
add_library(servo_library_options INTERFACE)
target_compile_options(servo_library_options INTERFACE -fno-exceptions -fno-rtti)

if(WIN32)
  include(${SERVO_CMAKE_DIR}/Dlltool.cmake)
endif()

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

# The module-definition file that an MSVC import library is made from. On
# i386 it lists the decorated names alone: an MSVC caller of a __stdcall
# function refers to _Name@N, which this library then imports from the DLL as
# Name@N; a caller that declares a function without __stdcall refers to _Name,
# finds nothing and fails to link instead of unbalancing its stack at run time.
function(servo_write_import_def file library names bytes decorated)
  set(text "LIBRARY ${library}.dll\nEXPORTS\n")
  foreach(name bytecount IN ZIP_LISTS names bytes)
    if(decorated)
      string(APPEND text "  ${name}@${bytecount}\n")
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

# servo_library_header(<name>): the target <name>_header, the public header
# alone, for a program that loads the library at run time rather than
# linking it, and for a test that reads both headers in a tree that builds
# one library only.
function(servo_library_header name)
  if(NOT TARGET ${name}_header)
    add_library(${name}_header INTERFACE)
    target_include_directories(${name}_header INTERFACE ${PROJECT_SOURCE_DIR}/${name}/include)
  endif()
endfunction()

# servo_linux_library_file(<name> <variable>): the real file of a Linux
# library, as servo_add_library names it, for the copies a sub-build makes
# (a target of this build has $<TARGET_FILE>).
function(servo_linux_library_file name variable)
  set(${variable} lib${name}.so.${SERVO_VERSION} PARENT_SCOPE)
endfunction()

function(servo_add_library name)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES" ${ARGN})
  string(TOUPPER ${name} upper)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  servo_library_header(${name})

  add_library(${name}_protocol OBJECT ${ARG_SOURCES})
  target_compile_definitions(${name}_protocol PUBLIC ${upper}_BUILDING)
  target_link_libraries(${name}_protocol PUBLIC ${name}_header core_common
                                         PRIVATE servo_library_options)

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

    set(import_def ${CMAKE_CURRENT_BINARY_DIR}/msvc/${target}.def)
    servo_write_import_def(${import_def} ${target} "${names}" "${bytes}" ${decorated})
    servo_add_msvc_import_library(${name} ${target} ${import_def} ${decorated})
    install(FILES ${def} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name}_development)
  else()
    set(target ${name})
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    servo_write_version_script(${map} "${names}")
    add_library(${target} SHARED)
    target_link_libraries(${target} PRIVATE ${name}_protocol core_common core_platform core_lifetime)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--as-needed -Wl,-z,defs)
    if(SERVO_SANITIZE)
      # Clang links the sanitizer runtime into executables only and exports
      # its symbols from there, so a sanitized library may leave those for the
      # program that loads it. (Clang 14's shared ThreadSanitizer runtime,
      # which would avoid this, crashes at start-up.)
      target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
    set_target_properties(${target} PROPERTIES
      LINK_DEPENDS ${map}
      VERSION ${SERVO_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
    set(files $<TARGET_FILE:${target}>)
  endif()

  # A host that links the library finds its header, here and where installed.
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  add_library(servo::${name} ALIAS ${target})

  if(SERVO_DIST_DIR)
    file(MAKE_DIRECTORY ${SERVO_DIST_DIR})
    file(COPY ${dir}/include/${name}.h DESTINATION ${SERVO_DIST_DIR})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${SERVO_DIST_DIR}
      VERBATIM)
    if(WIN32)
      # Each DLL's module-definition file and MSVC import library beside it.
      servo_dist_copy(${target}_dist_extras ${def} ${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
    else()
      # The links as links, so that the folder holds one copy of the library.
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${target}>
                ${SERVO_DIST_DIR}/$<TARGET_SONAME_FILE_NAME:${target}>
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_SONAME_FILE_NAME:${target}>
                ${SERVO_DIST_DIR}/$<TARGET_LINKER_FILE_NAME:${target}>
        VERBATIM)
    endif()
  endif()

  servo_install_library(${name} ${target} "${ARG_DESCRIPTION}" ${dir}/include/${name}.h)
endfunction()

# <dll>.lib, the import library that MSVC's linker (and clang-cl, lld-link)
# takes, from a module-definition file.
function(servo_add_msvc_import_library name target def decorated)
  if(decorated)
    set(machine i386)
  else()
    set(machine i386:x86-64)
  endif()
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${SERVO_DLLTOOL} -m ${machine} -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Writing the MSVC import library ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_msvc_import_library ALL DEPENDS ${lib})
  install(FILES ${lib} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name}_development)
endfunction()

# A target that keeps copies of files in SERVO_DIST_DIR up to date.
function(servo_dist_copy target)
  set(copies "")
  foreach(file IN LISTS ARGN)
    get_filename_component(file_name ${file} NAME)
    set(copy ${SERVO_DIST_DIR}/${file_name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${copies})
endfunction()

# Install rules: the header, the library, a CMake package and a pkg-config file.
#   include/<name>.h
#   Linux:   lib/lib<name>.so.<major>.<minor>.<patch> with the links
#            lib<name>.so.<major> and lib<name>.so
#   Windows: bin/<dll>, lib/lib<dll>.a (MinGW), lib/<dll>.lib (MSVC),
#            lib/<dll>.def
#   lib/cmake/<name>/: <name>-config.cmake giving the target <name>::<name>
#   lib/pkgconfig/<name>.pc
# Every path in the package and the .pc file is relative to where they are
# installed, so a prefix chosen at install time (cmake --install --prefix) works.
function(servo_install_library name target description header)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  set(runtime ${name}_runtime)
  set(development ${name}_development)
  # The real file and its SONAME link are what a program loads; the .so link
  # is what the linker finds, and goes with the header.
  install(TARGETS ${target} EXPORT ${name}-targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${runtime}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${runtime}
            NAMELINK_COMPONENT ${development}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${development})
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${development})

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}-targets NAMESPACE ${name}:: DESTINATION ${package_dir}
          COMPONENT ${development})
  set(SERVO_PACKAGE ${name})
  configure_package_config_file(${SERVO_CMAKE_DIR}/package-config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${name}-config.cmake INSTALL_DESTINATION ${package_dir})
  # The version file also refuses a package of the other pointer size.
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${name}-config-version.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}-config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${name}-config-version.cmake
          DESTINATION ${package_dir} COMPONENT ${development})

  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(IS_ABSOLUTE ${pc_dir})
    set(PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  else()
    string(REGEX REPLACE "[^/]+" ".." up ${pc_dir})
    set(PC_PREFIX "\${pcfiledir}/${up}")
  endif()
  foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${kind}})
      set(PC_${kind} ${CMAKE_INSTALL_${kind}})
    else()
      set(PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
  endforeach()
  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${description}")
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT PC_LIBRARY)
    set(PC_LIBRARY ${target})
  endif()
  configure_file(${SERVO_CMAKE_DIR}/package.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${pc_dir}
          COMPONENT ${development})
endfunction()
