/*
 * Reads the version resource of a loaded DLL from its file on disk and compares it with the
 * version macros of the build and the name the DLL is delivered under. The module handle gives the
 * path, the path gives the resource block, and each later query looks into that one block. A
 * failure to get the path or the block ends the checks early, since the rest depends on them.
 * After that, the fixed information, the translation and the strings are checked independently, so
 * one run can report several faults.
 */
#include "version_resource.h"

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace wine_test {

namespace {

// The project's version as the build gives it: major and minor in the high
// word pair, patch and tweak in the low.
constexpr DWORD kVersionHigh = (DWORD{SERVO_VERSION_MAJOR} << 16) | DWORD{SERVO_VERSION_MINOR};
constexpr DWORD kVersionLow = (DWORD{SERVO_VERSION_PATCH} << 16) | DWORD{SERVO_VERSION_TWEAK};
constexpr WORD kLanguageUsEnglish = 0x0409;
constexpr WORD kCodePageWestern = 1252;  // 0x04E4: with the language, "040904e4"

std::string version_text(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// A missing entry yields a text of its own, so the caller's comparison fails and its message shows
// why.
std::string string_value(const std::vector<char>& info, const char* name) {
  const std::string path = std::string("\\StringFileInfo\\040904e4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || value == nullptr) {
    return "(missing)";
  }
  // The value points into `info`; the returned string is a copy.
  return static_cast<const char*>(value);
}

}  // namespace

void check_version_resource(HMODULE module, const char* file_name) {
  group((std::string("version resource of ") + file_name).c_str());

  char path[MAX_PATH] = {};
  const DWORD path_length = GetModuleFileNameA(module, path, sizeof path);
  // Zero means the call failed, and a length equal to the buffer size means the path was cut.
  if (!check(path_length > 0 && path_length < sizeof path, "the loaded DLL is %s", path)) return;
  const char* base = std::strrchr(path, '\\');
  base = base != nullptr ? base + 1 : path;
  // Windows file names ignore case, so the comparison does too.
  check(_stricmp(base, file_name) == 0, "its file name is %s: %s", file_name, base);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (!check(size > 0, "GetFileVersionInfoSize finds a resource (%lu bytes)", size)) return;
  std::vector<char> info(size);
  if (!check(GetFileVersionInfoA(path, 0, size, info.data()) != 0, "GetFileVersionInfo reads it")) {
    return;
  }

  // The query sets this to an address inside `info`, so there is nothing to free and the vector
  // must stay as it is while the pointer is used.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_length = 0;
  if (check(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_length) &&
                fixed != nullptr && fixed_length >= sizeof *fixed,
            "the fixed file information is there")) {
    check(fixed->dwSignature == VS_FFI_SIGNATURE, "its signature: 0x%08lX", fixed->dwSignature);
    const std::string wanted = version_text(kVersionHigh, kVersionLow);
    check(fixed->dwFileVersionMS == kVersionHigh && fixed->dwFileVersionLS == kVersionLow,
          "file version %s: %s", wanted.c_str(),
          version_text(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    check(fixed->dwProductVersionMS == kVersionHigh && fixed->dwProductVersionLS == kVersionLow,
          "product version %s: %s", wanted.c_str(),
          version_text(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  }

  // A reader finds the string block through the translation table.
  WORD* translation = nullptr;
  UINT translation_length = 0;
  // An entry is a language and a code page, one WORD each, so at least four bytes must be there
  // before both are read.
  const bool has_translation =
      VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&translation), &translation_length) &&
      translation != nullptr && translation_length >= 2 * sizeof(WORD);
  // The message arguments are evaluated even when the check fails, so they too must avoid reading
  // through a null pointer.
  check(
      has_translation && translation[0] == kLanguageUsEnglish && translation[1] == kCodePageWestern,
      "the translation names the block 040904e4: %04x%04x", has_translation ? translation[0] : 0,
      has_translation ? translation[1] : 0);

  struct Expected {
    const char* name;
    const char* value;
  };
  const Expected strings[] = {
      {"FileVersion", SERVO_VERSION_RESOURCE_TEXT},
      {"ProductVersion", SERVO_VERSION_RESOURCE_TEXT},
      {"InternalName", file_name},
      {"OriginalFilename", file_name},
  };
  for (const Expected& expected : strings) {
    const std::string value = string_value(info, expected.name);
    check(value == expected.value, "%s \"%s\": \"%s\"", expected.name, expected.value,
          value.c_str());
  }
}

}  // namespace wine_test
