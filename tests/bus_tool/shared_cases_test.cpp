// The bus tool's readers of numbers, profiles and saved files against the
// tables in tests/cases, which the Python package's tests run too: one table
// of cases, so that rs-bus and the workbench cannot come to read one text two
// ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "memory_file.h"
#include "numbers.h"
#include "servo_profile.h"

namespace {

using Json = nlohmann::ordered_json;

// A missing file or broken JSON makes parse throw, and a missing key makes at throw, so a table
// that cannot be read fails the test instead of passing with no cases run.
Json table(const char* file, const char* key) {
  std::ifstream in(std::string(CASES_DIR) + "/" + file);
  return Json::parse(in).at(key);
}

// Each refusal is checked for the words both programs' messages hold.
void expect_refused(const std::string& message, const Json& c, const std::string& source) {
  // rfind finds the last match, so 0 means the message starts with the source and does not name it
  // that way again further on.
  EXPECT_EQ(message.rfind(source + ": ", 0), 0u) << message;
  EXPECT_NE(message.find(c["error"].get<std::string>()), std::string::npos)
      << c.dump() << "\n  said: " << message;
}

TEST(SharedNumbers, WholeNumbersAsEveryReaderTakesThem) {
  for (const Json& c : table("numbers.json", "whole")) {
    const auto text = c["text"].get<std::string>();
    const auto got = bus_tool::parse_number(text, c["max"].get<std::uint32_t>());
    // A null value in the table marks a text that must be refused, which keeps it apart from "0",
    // whose value is the number 0.
    if (c["value"].is_null()) {
      EXPECT_FALSE(got) << "\"" << text << "\" read as " << got.value_or(0);
    } else {
      // ASSERT, not EXPECT, because the next line dereferences the optional. It ends the whole
      // test, so the cases after a wrongly refused text do not run.
      ASSERT_TRUE(got) << "\"" << text << "\" refused";
      EXPECT_EQ(*got, c["value"].get<std::uint32_t>()) << text;
    }
  }
}

TEST(SharedNumbers, ValuesInAFieldsUnit) {
  for (const Json& c : table("numbers.json", "in_unit")) {
    const auto text = c["text"].get<std::string>();
    const auto got = bus_tool::parse_value(text);
    if (c["value"].is_null()) {
      EXPECT_FALSE(got) << "\"" << text << "\" read as " << got.value_or(0);
    } else {
      ASSERT_TRUE(got) << "\"" << text << "\" refused";
      // Equal to within a few units in the last place, as the table's decimal and the parsed text
      // may round differently.
      EXPECT_DOUBLE_EQ(*got, c["value"].get<double>()) << text;
    }
  }
}

TEST(SharedProfiles, TakenWithTheirFieldsOrRefusedWithWhy) {
  for (const Json& c : table("profiles.json", "profiles")) {
    SCOPED_TRACE(c["case"].get<std::string>());
    // The profile is written back to text so that the parser's own JSON reading is tested too.
    // "case.json" names no file here: it is only the source that a refusal must begin with.
    const auto parsed = bus_tool::parse_profile(c["profile"].dump(), "case.json");
    if (c.contains("error")) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << "taken";
      expect_refused(std::get<std::string>(parsed), c, "case.json");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<bus_tool::ServoProfile>(parsed))
        << std::get<std::string>(parsed);
    // Plain tuples give comparison and printing for free. As vectors they also compare order and
    // count, so a field that is dropped, doubled or moved fails the case.
    std::vector<std::tuple<std::string, int, int, bool>> fields, expected;
    for (const auto& f : std::get<bus_tool::ServoProfile>(parsed).fields)
      fields.emplace_back(f.name, f.address, f.width, f.is_signed);
    for (const Json& f : c["fields"])
      expected.emplace_back(f[0].get<std::string>(), f[1].get<int>(), f[2].get<int>(),
                            f[3].get<bool>());
    EXPECT_EQ(fields, expected);
  }
}

TEST(SharedProfiles, ValuesTypedForAField) {
  for (const Json& c : table("profiles.json", "values")) {
    const auto text = c["text"].get<std::string>();
    SCOPED_TRACE(c["field"]["name"].get<std::string>() + " = \"" + text + "\"");
    // The field goes through parse_profile inside a profile of its own, so the conversion is
    // tested on a field as the program would hold it. Json::array keeps the single field wrapped
    // in a list.
    const Json document = {{"profile", "case"}, {"fields", Json::array({c["field"]})}};
    const auto parsed = bus_tool::parse_profile(document.dump(), "case.json");
    ASSERT_TRUE(std::holds_alternative<bus_tool::ServoProfile>(parsed))
        << std::get<std::string>(parsed);
    const auto raw =
        bus_tool::raw_from_text(std::get<bus_tool::ServoProfile>(parsed).fields.front(), text);
    // These messages are searched for the table's words alone, without expect_refused, since a
    // typed value has no source file to be named in front.
    if (c.contains("error")) {
      ASSERT_TRUE(std::holds_alternative<std::string>(raw))
          << "taken as " << std::get<std::int64_t>(raw);
      const std::string message = std::get<std::string>(raw);
      EXPECT_NE(message.find(c["error"].get<std::string>()), std::string::npos) << message;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::int64_t>(raw)) << std::get<std::string>(raw);
      EXPECT_EQ(std::get<std::int64_t>(raw), c["raw"].get<std::int64_t>());
    }
  }
}

TEST(SharedProfiles, RawNumbersShownToPeople) {
  for (const Json& c : table("profiles.json", "texts")) {
    const Json document = {{"profile", "case"}, {"fields", Json::array({c["field"]})}};
    const auto parsed = bus_tool::parse_profile(document.dump(), "case.json");
    ASSERT_TRUE(std::holds_alternative<bus_tool::ServoProfile>(parsed))
        << std::get<std::string>(parsed);
    // The opposite direction to the test above, from raw number to text. The strings must match
    // exactly, so digits, signs and spacing all count.
    EXPECT_EQ(bus_tool::value_text(std::get<bus_tool::ServoProfile>(parsed).fields.front(),
                                   c["raw"].get<std::int64_t>()),
              c["text"].get<std::string>());
  }
}

TEST(SharedSaveFiles, ReadWithTheirBytesOrRefusedWithWhy) {
  // Every case reuses this one path, so each write has to replace the file of the case before it;
  // trunc sees to that.
  const auto path = (std::filesystem::path(testing::TempDir()) / "case.json").string();
  for (const Json& c : table("save_files.json", "cases")) {
    SCOPED_TRACE(c["case"].get<std::string>());
    {
      // The stream lives in a block of its own so that it is flushed and closed before
      // read_memory_file opens the same path.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c["file"].dump();
    }
    const auto read = bus_tool::read_memory_file(path);
    if (c.contains("error")) {
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << "taken";
      expect_refused(std::get<std::string>(read), c, path);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<bus_tool::MemoryFile>(read)) << std::get<std::string>(read);
    // Maps hold only the addresses that have a byte. Comparing them therefore checks which
    // addresses were left empty as well as the values: a stray 0 at an address the table does not
    // list is a failure.
    std::map<int, int> bytes, expected;
    const auto& file = std::get<bus_tool::MemoryFile>(read);
    for (int address = 0; address < bus_tool::kMemorySize; ++address) {
      if (const auto byte = file.bytes[static_cast<std::size_t>(address)]) bytes[address] = *byte;
    }
    // JSON object keys are strings, so an address such as "42" is turned into the number 42 before
    // the comparison.
    for (const auto& [address, byte] : c["bytes"].items())
      expected[std::stoi(address)] = byte.get<int>();
    EXPECT_EQ(bytes, expected);
  }
  std::filesystem::remove(path);
}

}  // namespace
