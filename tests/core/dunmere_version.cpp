/*
 * Turns the version macros into strings, one joined from the numbers, one as defined.
 */
#include "dunmere_version.h"

#include "dunmere.h"

std::string dunmere_version_numbers() {
  return std::to_string(DUNMERE_VERSION_MAJOR) + "." + std::to_string(DUNMERE_VERSION_MINOR) + "." +
         std::to_string(DUNMERE_VERSION_PATCH);
}

std::string dunmere_version_string() {
  return DUNMERE_VERSION_STRING;
}
