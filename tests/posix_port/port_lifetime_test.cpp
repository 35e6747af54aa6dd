// Ports of the shipped library on real pseudo-terminals: liveness, and the
// unload of the library releasing what it still holds open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform.h"
#include "port_ops.h"
#include "pseudo_terminal.h"
#include "registry.h"

namespace {

TEST(PortLiveness, TurnsFalseOnceTheFarEndHasGone) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  core::attach();
  ComPort* port = core::open_port(pty.path().c_str(), 115200);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(core::port_active(port));
  pty.close_master();
  EXPECT_FALSE(core::port_active(port));
  EXPECT_TRUE(core::close_port(port));
  core::detach();
}

TEST(LibraryUnload, ReleasesPortsStillOpen) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  void* lib = dlopen(KOVENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Open = ComPort* (*)(const char*, std::int32_t);
  using Active = bool (*)(ComPort*);
  auto open = reinterpret_cast<Open>(dlsym(lib, "RS_OpenPort"));
  auto active = reinterpret_cast<Active>(dlsym(lib, "RS_Active"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(active, nullptr);
  ComPort* port = open(pty.path().c_str(), 115200);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(active(port));

  // Held exclusively while the library has it open...
  plat::Handle h = plat::kInvalidHandle;
  EXPECT_FALSE(plat::open_device(pty.path().c_str(), &h));
  // ...and free once the library is unloaded.
  ASSERT_EQ(dlclose(lib), 0);
  ASSERT_TRUE(plat::open_device(pty.path().c_str(), &h));
  plat::close_device(h);
}

}  // namespace
