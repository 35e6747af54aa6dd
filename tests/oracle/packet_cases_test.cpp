// The C++ oracles against the table of packets written out by hand
// (packet_cases.json) that the Python oracles run too: each builder makes its
// packet byte for byte, and the checks judge each packet as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "b3m_oracle.h"
#include "rs_oracle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;
using Words = std::vector<std::pair<std::uint8_t, std::uint16_t>>;

// Parsed on the first call and kept until the program ends, so the references the tests hold into
// it stay valid. ORACLE_PACKET_CASES must be defined as the table's path when this is compiled. A
// file that can't be opened makes the parse throw, which fails the calling test.
const Json& cases() {
  static const Json table = [] {
    std::ifstream in(ORACLE_PACKET_CASES);
    return Json::parse(in);
  }();
  return table;
}

// Bytes must be separated by whitespace: "07 03 80" gives {0x07, 0x03, 0x80}, while "0703" would
// be read as one number and cut to 0x03. Reading ends at the first text that isn't hex; empty text
// gives no bytes.
Bytes from_hex(const std::string& text) {
  std::istringstream in(text);
  Bytes out;
  // Extracts into an unsigned because a std::uint8_t would take one character, not a number.
  for (unsigned byte = 0; in >> std::hex >> byte;) out.push_back(static_cast<std::uint8_t>(byte));
  return out;
}

// The conversion does not check the range, so the table must keep to 0 to 255; a value that is no
// number throws.
std::uint8_t u8(const Json& j) {
  return j.get<std::uint8_t>();
}
Bytes bytes(const Json& j) {
  return j.get<Bytes>();
}
// Takes [[id, word], ...] and keeps its order, which the sync writes turn into block order: [[1,
// 4660]] becomes servo 1 with 0x1234, sent as 34 12.
Words words(const Json& j) {
  Words out;
  for (const Json& pair : j)
    out.emplace_back(pair[0].get<std::uint8_t>(), pair[1].get<std::uint16_t>());
  return out;
}

using Builder = std::function<Bytes(const Json& args)>;

// Each protocol's builders by the name the table gives them.
const std::map<std::string, std::map<std::string, Builder>> kBuilders = {
    {"rs",
     {
         {"read_request",
          [](const Json& a) { return oracle::rs::read_request(u8(a[0]), u8(a[1]), u8(a[2])); }},
         {"write_request",
          [](const Json& a) {
            return oracle::rs::write_request(u8(a[0]), u8(a[1]), u8(a[2]), bytes(a[3]));
          }},
         {"ping_request", [](const Json& a) { return oracle::rs::ping_request(u8(a[0])); }},
         {"command_packet",
          [](const Json& a) {
            return oracle::rs::command_packet(u8(a[0]), u8(a[1]), bytes(a[2]));
          }},
         {"sync_write",
          [](const Json& a) { return oracle::rs::sync_write(u8(a[0]), words(a[1])); }},
         {"return_packet",
          [](const Json& a) {
            return oracle::rs::return_packet(u8(a[0]), u8(a[1]), u8(a[2]), bytes(a[3]));
          }},
         {"acknowledgement",
          [](const Json& a) { return oracle::rs::acknowledgement(u8(a[0]), u8(a[1])); }},
     }},
    {"b3m",
     {
         {"read_request",
          [](const Json& a) { return oracle::b3m::read_request(u8(a[0]), u8(a[1]), u8(a[2])); }},
         {"write_request",
          [](const Json& a) {
            return oracle::b3m::write_request(u8(a[0]), u8(a[1]), bytes(a[2]));
          }},
         {"command_packet",
          [](const Json& a) {
            // Command first, then ID, the reverse of the RS builder; both are bytes, so a swap
            // would still compile.
            return oracle::b3m::command_packet(u8(a[0]), u8(a[1]), bytes(a[2]));
          }},
         {"sync_write",
          [](const Json& a) { return oracle::b3m::sync_write(u8(a[0]), words(a[1])); }},
         {"reply_packet",
          [](const Json& a) {
            // The status comes last here. The table must give all four arguments, since the
            // builder's defaults are not used and the index is unchecked.
            return oracle::b3m::reply_packet(u8(a[0]), u8(a[1]), bytes(a[2]), u8(a[3]));
          }},
         {"acknowledgement",
          [](const Json& a) { return oracle::b3m::acknowledgement(u8(a[0]), u8(a[1])); }},
     }},
};

struct Checks {
  bool (*checksum_ok)(std::span<const std::uint8_t>);
  bool (*reply_ok)(std::span<const std::uint8_t>, std::int32_t);
};
const std::map<std::string, Checks> kChecks = {
    {"rs", {oracle::rs::checksum_ok, oracle::rs::reply_ok}},
    {"b3m", {oracle::b3m::checksum_ok, oracle::b3m::reply_ok}},
};

// The parameter is the key into the table, kBuilders and kChecks alike.
class Protocol : public testing::TestWithParam<std::string> {};

TEST_P(Protocol, BuildsEveryPacketOfTheTable) {
  const std::string& protocol = GetParam();
  const Json& builds = cases().at(protocol).at("builds");
  // With an empty list the loop would compare nothing and still pass.
  ASSERT_FALSE(builds.empty());
  for (const Json& c : builds) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const auto builder = kBuilders.at(protocol).find(c.at("build").get<std::string>());
    // Stops the test at an unknown builder name, before the end iterator is dereferenced.
    ASSERT_NE(builder, kBuilders.at(protocol).end()) << c.at("build");
    EXPECT_EQ(builder->second(c.at("args")), from_hex(c.at("bytes").get<std::string>()));
  }
}

TEST_P(Protocol, JudgesEveryPacketOfTheTable) {
  const std::string& protocol = GetParam();
  const Json& checks = cases().at(protocol).at("checks");
  ASSERT_FALSE(checks.empty());
  const Checks& check = kChecks.at(protocol);
  for (const Json& c : checks) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const Bytes packet = from_hex(c.at("bytes").get<std::string>());
    EXPECT_EQ(check.checksum_ok(packet), c.at("checksum_ok").get<bool>());
    // The verdict depends on the buffer too: 07 83 00 00 10 27 C1 has a good checksum, yet passes
    // as a reply with a buffer of 7 and not of 6.
    EXPECT_EQ(check.reply_ok(packet, c.at("buffer").get<std::int32_t>()),
              c.at("reply_ok").get<bool>());
  }
}

INSTANTIATE_TEST_SUITE_P(PacketCases, Protocol, testing::Values("rs", "b3m"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Becomes part of the test's name, so a protocol's name may hold only
                           // letters, digits and underscores.
                           return info.param;
                         });

}  // namespace
