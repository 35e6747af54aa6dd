/* Whether a device is a terminal, told without opening it: a failed open
   leaves only the OS error of its step, and a character device that is no
   terminal (/dev/random) answers a terminal request with whatever its driver
   says, EINVAL as often as ENOTTY. Linux only. */
#ifndef SERVO_TOOLS_TERMINAL_DEVICE_H
#define SERVO_TOOLS_TERMINAL_DEVICE_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when `device` is a character device that no terminal driver of the
   kernel serves (/proc/tty/drivers lists each with its numbers); 0 when it is
   a terminal, is no character device, or cannot be told. */
int terminal_device_is_other_character_device(const char* device);

/* Whether the kernel's list of terminal drivers, in the text of
   /proc/tty/drivers, covers the device numbers major:minor: 1 yes, 0 no. */
int terminal_device_listed(const char* drivers, unsigned major, unsigned minor);

/* The rate the driver of `device` applies when asked for `baud`, as it
   reads back: a driver may take a rate it cannot run without an error and
   keep another. The device's settings are put back as they were. 0 when it
   cannot be told (the device does not open, or is held). */
long terminal_device_rate_applied(const char* device, long baud);

#ifdef __cplusplus
}
#endif

#endif
