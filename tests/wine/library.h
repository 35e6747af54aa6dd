// A DLL loaded the way a host without an import library loads it: LoadLibrary,
// then GetProcAddress for every export of its list. Calls is a table of typed
// function pointers with an each() that visits (name, argument bytes on i386,
// pointer) for every export; see dll_calls.h.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

namespace wine_test {

enum class ExportNames {
  kPlain,      // RS_Ping
  kDecorated,  // RS_Ping@16: the name the linker gives a stdcall function on i386
};

inline std::string decorated_name(const char* name, int argument_bytes) {
  return std::string(name) + "@" + std::to_string(argument_bytes);
}

// GetProcAddress hands out a generic function pointer; going through
// void (*)() keeps GCC from warning about the cast to the real type.
template <class Fn>
Fn as_function(FARPROC address) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

template <class Calls>
class Library {
 public:
  Library(const char* file, ExportNames names) : module_(LoadLibraryA(file)) {
    if (module_ == nullptr) return;
    calls_.each([&](const char* name, int argument_bytes, auto& function) {
      const std::string resolved =
          names == ExportNames::kDecorated ? decorated_name(name, argument_bytes) : name;
      function = as_function<std::remove_reference_t<decltype(function)>>(
          GetProcAddress(module_, resolved.c_str()));
      if (function == nullptr) complete_ = false;
    });
  }
  ~Library() { unload(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loaded, and every export found.
  bool complete() const { return module_ != nullptr && complete_; }
  HMODULE module() const { return module_; }
  const Calls& calls() const { return calls_; }

  // FreeLibrary, as a host that is done with the library calls it. The calls
  // are unusable afterwards.
  bool unload() {
    if (module_ == nullptr) return false;
    const bool freed = FreeLibrary(module_) != 0;
    module_ = nullptr;
    calls_ = Calls{};
    return freed;
  }

 private:
  HMODULE module_;
  bool complete_ = true;
  Calls calls_{};
};

}  // namespace wine_test
