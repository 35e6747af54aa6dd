// Linux device names through each shipped library: a long stable name (a
// link, as /dev/serial/by-id/... is) and the kernel's name of one device are
// one port, so reopening under either replaces the port opened under the
// other instead of failing on the device it holds.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"
#include "pseudo_terminal.h"

struct ComPort;

namespace {

struct Library {
  const char* file;
  const char* open_name;
  const char* close_name;
};

void PrintTo(const Library& library, std::ostream* os) {
  *os << library.file;
}

class DeviceLink : public ::testing::TestWithParam<Library> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    char dir[] = "/tmp/servo-links-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    link_ = dir_ + "/usb-Serial_Adapter_0123456789ABCDEF-if00-port0";
    ASSERT_GT(link_.size(), 30u);
    ASSERT_EQ(symlink(pty_.path().c_str(), link_.c_str()), 0);

    lib_ = dlopen(GetParam().file, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    open_ = reinterpret_cast<Open>(dlsym(lib_, GetParam().open_name));
    close_ = reinterpret_cast<Close>(dlsym(lib_, GetParam().close_name));
    ASSERT_NE(open_, nullptr);
    ASSERT_NE(close_, nullptr);
  }
  void TearDown() override {
    if (lib_ != nullptr) dlclose(lib_);
    if (!link_.empty()) unlink(link_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }

  using Open = ComPort* (*)(const char*, std::int32_t);
  using Close = bool (*)(ComPort*);
  Pty pty_;
  std::string dir_;
  std::string link_;
  void* lib_ = nullptr;
  Open open_ = nullptr;
  Close close_ = nullptr;
};

TEST_P(DeviceLink, EitherNameReplacesThePortOpenedUnderTheOther) {
  ComPort* port = open_(link_.c_str(), 115200);
  ASSERT_NE(port, nullptr);
  // Each open closes the port before it (whose handle is then gone), else the
  // device that port holds exclusively would refuse it.
  for (const std::string& name : {pty_.path(), link_, link_, pty_.path()}) {
    SCOPED_TRACE(name);
    port = open_(name.c_str(), 115200);
    ASSERT_NE(port, nullptr);
  }
  EXPECT_TRUE(close_(port));
  // No port of an earlier name still holds the device.
  plat::Handle h = plat::kInvalidHandle;
  ASSERT_TRUE(plat::open_device(pty_.path().c_str(), &h));
  plat::close_device(h);
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, DeviceLink,
                         ::testing::Values(Library{KOVENT_LIBRARY, "RS_OpenPort", "RS_ClosePort"},
                                           Library{DUNMERE_LIBRARY, "B3M_OpenPort",
                                                   "B3M_ClosePort"}),
                         [](const auto& info) {
                           return std::string(info.param.open_name).substr(0, 3) == "RS_"
                                      ? std::string("kovent")
                                      : std::string("dunmere");
                         });

}  // namespace
