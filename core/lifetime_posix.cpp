// Library lifetime on Linux: the shared object's load and unload.
#include "registry.h"

namespace {

__attribute__((constructor)) void on_load() {
  core::attach();
}
__attribute__((destructor)) void on_unload() {
  core::detach();
}

}  // namespace
