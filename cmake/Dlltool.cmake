# LLVM's dlltool, which writes the MSVC-format import libraries from a
# module-definition file. Looked up here alone: by the native build, which
# starts the Windows builds only where it is found, and by each Windows
# build, which uses it and so cannot do without it.
set(servo_dlltool_required "")
if(WIN32)
  set(servo_dlltool_required REQUIRED)
endif()
find_program(SERVO_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 ${servo_dlltool_required}
             DOC "LLVM's dlltool, which writes the MSVC import libraries")
