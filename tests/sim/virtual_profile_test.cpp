// The profiles shipped for the virtual servo name its memory as the model
// lays it out: every field where the model keeps it, writable exactly where
// the model keeps what a host writes, and the same under both protocols.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "moving_servo.h"
#include "servo_sim/virtual_servo.h"

namespace {

namespace vs = servo_sim::virtual_servo;
using nlohmann::json;

// Where a field lies in the servo's memory: its first address, the number of bytes from there on,
// and whether they hold a signed value. A width of 4 at address a covers a to a + 3.
struct Layout {
  std::uint8_t address;
  std::size_t width;
  bool is_signed;
};

// The model's fields by the profile's names.
const std::map<std::string, Layout>& model_fields() {
  // Built once, on the first call. Each later call returns the same map, which the tests need when
  // they compare an iterator from one call with end() from another.
  static const std::map<std::string, Layout> fields{
      {"model", {vs::kModelAddress, 2, false}},
      {"layout", {vs::kLayoutAddress, 1, false}},
      {"id", {vs::kIdAddress, 1, false}},
      {"rate", {vs::kRateAddress, 4, false}},
      {"position_min", {vs::kPositionMinAddress, 2, true}},
      {"position_max", {vs::kPositionMaxAddress, 2, true}},
      {"speed_limit", {vs::kSpeedLimitAddress, 2, false}},
      {"temperature_limit", {vs::kTemperatureLimitAddress, 1, false}},
      {"torque", {vs::kTorqueAddress, 1, false}},
      {"goal", {vs::kGoalAddress, 2, true}},
      {"position", {vs::kPositionAddress, 2, true}},
      {"speed", {vs::kSpeedAddress, 2, true}},
      {"effort", {vs::kEffortAddress, 2, true}},
      {"temperature", {vs::kTemperatureAddress, 2, true}},
      {"voltage", {vs::kVoltageAddress, 2, false}},
      {"status", {vs::kStatusAddress, 1, false}},
  };
  return fields;
}

// An address is a number or a string such as "0x22".
unsigned address_of(const json& field) {
  const json& address = field.at("address");
  // Base 0 lets the prefix decide: "0x22" and "34" both give 34, but a leading zero means octal,
  // so "010" gives 8.
  if (address.is_string()) return std::stoul(address.get<std::string>(), nullptr, 0);
  return address.get<unsigned>();
}

// Text that does not parse gives a discarded value instead of an exception, so callers check
// is_discarded before they look inside. The check on the stream is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
json profile(const std::string& protocol) {
  std::ifstream in(std::string(SERVO_SIM_PROFILES) + "/virtual_" + protocol + ".json");
  EXPECT_TRUE(in) << protocol;
  return json::parse(in, nullptr, false);
}

class SimVirtualProfile : public ::testing::TestWithParam<const char*> {};

// The comparison runs both ways. Each name in the profile must be known to the model, and since no
// name may occur twice, equal counts then prove that no field of the model is missing.
TEST_P(SimVirtualProfile, NamesEveryFieldWhereTheModelKeepsIt) {
  const json p = profile(GetParam());
  ASSERT_FALSE(p.is_discarded()) << "not JSON";
  EXPECT_EQ(p.at("protocol"), GetParam());
  std::set<std::string> seen, roles;
  std::set<unsigned> bytes_used;
  for (const json& field : p.at("fields")) {
    const std::string name = field.at("name");
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second) << "named twice";
    const auto it = model_fields().find(name);
    // Has to end the test, since the lines below dereference the iterator.
    ASSERT_NE(it, model_fields().end()) << "the model has no such field";
    EXPECT_EQ(address_of(field), it->second.address);
    EXPECT_EQ(field.at("width"), it->second.width);
    // A profile may leave out "signed", which then counts as false.
    EXPECT_EQ(field.value("signed", false), it->second.is_signed);
    for (unsigned b = 0; b < it->second.width; ++b) {
      EXPECT_TRUE(bytes_used.insert(it->second.address + b).second) << "overlaps another field";
    }
    if (field.contains("role")) {
      EXPECT_TRUE(roles.insert(field.at("role")).second) << "a role named twice";
    }
  }
  EXPECT_EQ(seen.size(), model_fields().size()) << "a field of the model is left out";
  // A role is optional for a field, but each of these five must occur, and the insert above allows
  // it only once.
  EXPECT_EQ(roles, (std::set<std::string>{"id", "rate", "torque", "goal", "present"}));
}

// Finds out by trial what the model keeps: change a field, let restore put back what belongs to
// the servo, and see whether the change is still there. Servo and memory are new for each field,
// so no change carries over to the next.
TEST_P(SimVirtualProfile, IsWritableExactlyWhereTheModelKeepsAWrite) {
  const json p = profile(GetParam());
  ASSERT_FALSE(p.is_discarded());
  for (const json& field : p.at("fields")) {
    const std::string name = field.at("name");
    SCOPED_TRACE(name);
    const Layout& at = model_fields().at(name);
    servo_sim::Memory memory{};
    servo_sim::MovingServo servo;
    servo_sim::MovingServo::lay_out(memory, 1, std::nullopt);
    servo.advance_to(0, memory);
    // Copied after advance_to, so that what the servo writes at its start does not count as a
    // change.
    const servo_sim::Memory before = memory;
    // XOR with a value other than zero changes every byte whatever it held: 0x00 becomes 0x5A and
    // 0x01 becomes 0x5B. A fixed value might match what was there and look like a write undone.
    for (std::size_t b = 0; b < at.width; ++b) memory[at.address + b] ^= 0x5A;
    servo.restore(memory);
    const bool kept = memory != before;
    EXPECT_EQ(field.at("access") == "writable", kept);
    // Needed besides the line above, which a misspelt access would pass on any field whose write
    // is undone.
    EXPECT_TRUE(field.at("access") == "writable" || field.at("access") == "read-only");
  }
}

// Each value serves both as the protocol named in the profile and as part of its file name.
INSTANTIATE_TEST_SUITE_P(Protocols, SimVirtualProfile, ::testing::Values("rs", "b3m"));

// JSON arrays are equal only in the same order, and "0x22" does not equal 34, so both files must
// also list and spell their fields alike.
TEST(SimVirtualProfile, IsTheSameUnderBothProtocols) {
  EXPECT_EQ(profile("rs").at("fields"), profile("b3m").at("fields"));
}

}  // namespace
