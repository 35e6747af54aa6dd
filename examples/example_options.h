/* The example programs' command line: which port and rate, which IDs to scan,
 * and whether the user allows writes to servo memory. Plain C. */
#ifndef EXAMPLE_OPTIONS_H
#define EXAMPLE_OPTIONS_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct options {
  const char* port;
  int32_t baud;
  int first_id;
  int last_id;
  /* Writes reach a servo's memory only when the user asked for them: on a
   * real servo the example's addresses can move the motor or change a stored
   * setting. */
  int write;
};

/* A whole decimal number in [min, max], nothing after it. */
static int whole_number(const char* text, long min, long max, long* value) {
  char* end = NULL;
  long n;
  if (text == NULL || *text == '\0') return 0;
  n = strtol(text, &end, 10);
  if (*end != '\0' || n < min || n > max) return 0;
  *value = n;
  return 1;
}

/* "FIRST-LAST", both servo IDs from 0 to 254, FIRST not above LAST. */
static int id_range(const char* text, int* first, int* last) {
  char* end = NULL;
  long a, b;
  if (text == NULL || *text < '0' || *text > '9') return 0;
  a = strtol(text, &end, 10);
  if (*end != '-' || end[1] < '0' || end[1] > '9') return 0;
  b = strtol(end + 1, &end, 10);
  if (*end != '\0' || a > b || b > 254) return 0;
  *first = (int)a;
  *last = (int)b;
  return 1;
}

/* Reads the command line into o. Returns -1 when the program is to go on, or
 * the status to exit with: 0 after --help (usage) or --version (version), 2
 * after a mistake, named on standard error with the usage. */
static int read_options(int argc, char** argv, struct options* o, int32_t default_baud,
                        const char* usage, const char* version) {
  int i = 1;
  o->port = NULL;
  o->baud = default_baud;
  o->first_id = 0;
  o->last_id = 9;
  o->write = 0;
  while (i < argc) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : NULL;
    long n = 0;
    int good = 1;
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      fputs(usage, stdout);
      return 0;
    }
    if (strcmp(a, "--version") == 0) {
      printf("%s\n", version);
      return 0;
    }
    if (strcmp(a, "--write") == 0) {
      o->write = 1;
      i += 1;
      continue;
    }
    if (strcmp(a, "--port") != 0 && strcmp(a, "--baud") != 0 && strcmp(a, "--ids") != 0) {
      fprintf(stderr, "unknown argument: %s\n\n%s", a, usage);
      return 2;
    }
    if (v == NULL) {
      fprintf(stderr, "%s wants a value\n\n%s", a, usage);
      return 2;
    }
    if (strcmp(a, "--port") == 0) {
      o->port = v;
      good = *v != '\0';
    } else if (strcmp(a, "--baud") == 0) {
      good = whole_number(v, 1, INT32_MAX, &n);
      o->baud = (int32_t)n;
    } else {
      good = id_range(v, &o->first_id, &o->last_id);
    }
    if (!good) {
      fprintf(stderr, "%s cannot be \"%s\"\n\n%s", a, v, usage);
      return 2;
    }
    i += 2; /* each of these options takes a value */
  }
  if (o->port == NULL) {
    fprintf(stderr, "--port is needed\n\n%s", usage);
    return 2;
  }
  return -1;
}

#endif /* EXAMPLE_OPTIONS_H */
