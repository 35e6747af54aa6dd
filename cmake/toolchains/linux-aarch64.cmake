# Debian's cross compiler for 64-bit ARM Linux (g++-aarch64-linux-gnu), whose
# target libraries live under /usr/aarch64-linux-gnu. Its programs run on this
# machine under qemu-user, which the tests use as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SERVO_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${SERVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SERVO_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${SERVO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(SERVO_QEMU_AARCH64 qemu-aarch64)
if(SERVO_QEMU_AARCH64)
  # The library path as well as the root: see tests/linux_aarch64.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SERVO_QEMU_AARCH64} -L /usr/${SERVO_CROSS_TRIPLE}
      -E LD_LIBRARY_PATH=/usr/${SERVO_CROSS_TRIPLE}/lib)
endif()
