# servo_ship_program(<target>): ships one of the tools beside the libraries,
# in the dist folder and by `cmake --install` (the "tools" component, which
# the tools' package is made of). On Windows the dist copy is named by
# architecture (<tool>_x64.exe, <tool>_x32.exe), as the DLLs are, since both
# builds share the folder.
include_guard(GLOBAL)
include(GNUInstallDirs)

function(servo_ship_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  if(NOT SERVO_DIST_DIR)
    return()
  endif()
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(shipped ${target}_x64.exe)
  elseif(WIN32)
    set(shipped ${target}_x32.exe)
  else()
    set(shipped ${target})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
            ${SERVO_DIST_DIR}/${shipped}
    VERBATIM)
endfunction()
