/*
 * Scans /proc once: each numeric entry is a process, and the links in its fd folder are read until
 * one names the device. The device's path is resolved first, so the link targets, which are
 * resolved paths too, can be compared with it as text. A process that ends or denies access during
 * the scan is passed over.
 */
#include "port_holders.h"

#include <ctype.h>
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int all_digits(const char* s) {
  if (*s == '\0') return 0;
  for (; *s; ++s) {
    if (!isdigit((unsigned char)*s)) return 0;
  }
  return 1;
}

/* Whether descriptor link `link` (under /proc/PID/fd) names the device: its
   target is the device's canonical path, or another node of the same
   character device. */
static int names_device(const char* link, const char* canonical, const struct stat* device) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  /* readlink adds no terminator; the byte held back from the size above leaves room for it. */
  if (n <= 0) return 0;
  target[n] = '\0';
  if (strcmp(target, canonical) == 0) return 1;
  if (device == NULL || strncmp(target, "/dev/", 5) != 0) return 0;
  struct stat st;
  /* stat follows the link to the open file itself, so a second node with the same device numbers
     matches although its path differs. */
  return stat(link, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device->st_rdev;
}

static int holds(long pid, const char* canonical, const struct stat* device) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/fd", pid);
  DIR* fds = opendir(path);
  if (fds == NULL) return 0;
  int found = 0;
  const struct dirent* e;
  while (!found && (e = readdir(fds)) != NULL) {
    /* Skips "." and "..". */
    if (!all_digits(e->d_name)) continue;
    char link[64 + sizeof e->d_name];
    snprintf(link, sizeof link, "%s/%s", path, e->d_name);
    found = names_device(link, canonical, device);
  }
  closedir(fds);
  return found;
}

static void read_command(long pid, char* out, size_t size) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/comm", pid);
  /* Stays as the answer when comm cannot be read, for instance because the process has just ended. */
  snprintf(out, size, "?");
  FILE* f = fopen(path, "re");
  if (f == NULL) return;
  if (fgets(out, (int)size, f) != NULL) out[strcspn(out, "\n")] = '\0';
  fclose(f);
}

int port_holders_find(const char* device, struct port_holder* out, int capacity, int* more) {
  if (more) *more = 0;
  if (device == NULL) return 0;
  char canonical[PATH_MAX];
  if (realpath(device, canonical) == NULL) snprintf(canonical, sizeof canonical, "%s", device);
  struct stat st;
  const int is_device = stat(canonical, &st) == 0 && S_ISCHR(st.st_mode);

  DIR* proc = opendir("/proc");
  if (proc == NULL) return 0;
  int n = 0;
  const struct dirent* e;
  while ((e = readdir(proc)) != NULL) {
    if (!all_digits(e->d_name)) continue;
    const long pid = strtol(e->d_name, NULL, 10);
    if (!holds(pid, canonical, is_device ? &st : NULL)) continue;
    /* Tested only after a holder is found: with capacity 2, two holders leave *more at 0 and a
       third sets it. */
    if (n == capacity) {
      if (more) *more = 1;
      break;
    }
    out[n].pid = pid;
    read_command(pid, out[n].command, sizeof out[n].command);
    ++n;
  }
  closedir(proc);
  return n;
}
