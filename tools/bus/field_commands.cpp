#include "field_commands.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "memory_transfer.h"
#include "numbers.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

std::span<const std::uint8_t> bytes_at(const std::vector<std::uint8_t>& memory, int begin,
                                       const ProfileField& field) {
  return std::span<const std::uint8_t>(memory).subspan(
      static_cast<std::size_t>(field.address - begin), static_cast<std::size_t>(field.width));
}

std::string raw_text(const ProfileField& field, std::int64_t raw) {
  return std::to_string(raw) + ", " +
         hex(static_cast<std::uint32_t>(raw) &
                 static_cast<std::uint32_t>((std::uint64_t{1} << (8 * field.width)) - 1),
             field.width * 2) +
         " at " + hex(static_cast<std::uint32_t>(field.address), 2);
}

Json field_json(const ProfileField& field, std::int64_t raw) {
  Json json;
  json["name"] = field.name;
  json["address"] = field.address;
  json["width"] = field.width;
  json["raw"] = raw;
  json["value"] = value_in_unit(field, raw);
  json["unit"] = field.unit;
  json["text"] = value_text(field, raw);
  json["access"] = field.writable ? "writable" : "read-only";
  if (field.role != FieldRole::kNone) json["role"] = role_name(field.role);
  return json;
}

Json read_json(const Options& options, const BusProtocol& protocol, const MemoryRead& read) {
  Json json = servo_report_header(options, protocol);
  json["profile"] = options.profile->name;
  add_status(json, read.status);
  return json;
}

// Columns padded to their widest entry; the last one, the description, is
// left as it is.
void print_table(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line = "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += (i == 0 ? "" : "  ") + row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size(), ' ');
    }
    print_line(line);
  }
}

}  // namespace

int run_field_read(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const ServoProfile& profile = *options.profile;
  std::vector<const ProfileField*> fields;
  if (options.field.empty()) {
    for (const ProfileField& field : profile.fields) fields.push_back(&field);
  } else {
    fields.push_back(profile.field(options.field));
  }
  // One span from the first field to the end of the last, read in as few
  // requests as the protocol allows: the fields of a table are one moment's.
  const int begin = fields.front()->address;
  int end = 0;
  for (const ProfileField* field : fields) end = std::max(end, field->end());
  const Line line{protocol, port, options.rates.front(), options.timeout_ms};
  const MemoryRead read = read_memory(line, options.id, begin, end);

  if (!read.ok) {
    const std::string what = options.field.empty() ? "the fields" : options.field;
    if (options.json) {
      Json json = read_json(options, protocol, read);
      json["failed_at"] = read.failed_at;
      print_json(std::move(json), false);
    } else {
      print_line("read of " + what + " of ID " + std::to_string(options.id) + " failed at " +
                 hex(static_cast<std::uint32_t>(read.failed_at), 2) + ": status " +
                 status_text(read.status));
    }
    return kNoAnswer;
  }

  if (options.json) {
    Json json = read_json(options, protocol, read);
    Json list = Json::array();
    for (const ProfileField* field : fields) {
      list.push_back(field_json(*field, raw_of(*field, bytes_at(read.bytes, begin, *field))));
    }
    if (options.field.empty()) {
      json["fields"] = std::move(list);
    } else {
      json["field"] = std::move(list.front());
    }
    print_json(std::move(json), true);
    return kSuccess;
  }

  if (!options.field.empty()) {
    const ProfileField& field = *fields.front();
    const std::int64_t raw = raw_of(field, bytes_at(read.bytes, begin, field));
    print_line("ID " + std::to_string(options.id) + " " + field.name + ": " +
               value_text(field, raw) + " (raw " + raw_text(field, raw) + ")");
    return kSuccess;
  }
  print_line("ID " + std::to_string(options.id) + " at " + std::to_string(options.rates.front()) +
             " baud, " + profile.name + ":");
  std::vector<std::vector<std::string>> rows = {
      {"field", "address", "value", "raw", "access", "description"}};
  for (const ProfileField* field : fields) {
    const auto bytes = bytes_at(read.bytes, begin, *field);
    rows.push_back({field->name, hex(static_cast<std::uint32_t>(field->address), 2),
                    value_text(*field, raw_of(*field, bytes)), hex_bytes(bytes),
                    field->writable ? "writable" : "read-only", field->description});
  }
  print_table(rows);
  return kSuccess;
}

int run_field_write(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const ProfileField& field = *options.profile->field(options.field);
  const std::vector<std::uint8_t> bytes = bytes_of(field, options.field_raw);
  const Line line{protocol, port, options.rates.front(), options.timeout_ms};
  const Transfer write = write_memory(line, options.id, field.address, bytes);
  const std::string who = options.id == kBroadcastId ? std::string("every servo (broadcast ID 255)")
                                                     : "ID " + std::to_string(options.id);
  if (options.json) {
    Json json = servo_report_header(options, protocol);
    json["profile"] = options.profile->name;
    add_status(json, write.status);
    json["field"] = field_json(field, options.field_raw);
    json["data"] = bytes;
    if (options.id == kBroadcastId) json["broadcast"] = true;
    print_json(std::move(json), write.ok);
  } else if (write.ok) {
    print_line(who + " " + field.name + ": wrote " + value_text(field, options.field_raw) +
               " (raw " + raw_text(field, options.field_raw) + ")");
  } else {
    print_line("write of " + field.name + " to " + who + " failed: status " +
               status_text(write.status));
  }
  return write.ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
