/*
 * Copies a servo's memory to a file, and writes a saved file back by sending just the fields and
 * bytes that differ. A restore first reads the whole memory; plan_of then turns the saved and the
 * present bytes into a target image, a write flag for each address and a list of differences. The
 * flagged runs are written from that image, and a second read checks them against it. The order
 * matters: the plan needs the present bytes, and the read-back needs the plan. A dry run goes no
 * further than the plan, and a failed write ends the writing.
 */
#include "save_restore.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "memory_transfer.h"
#include "numbers.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

std::string id_text(std::uint8_t id) {
  return "ID " + std::to_string(id);
}

std::string address_text(int address) {
  return hex(static_cast<std::uint32_t>(address), 2);
}

// Serves the first read of either command and the text form of a failed read-back. `what` names
// which one it was and appears in the text alone; the JSON has "failed_at" instead.
void report_failed_read(const Options& options, const BusProtocol& protocol, const MemoryRead& read,
                        const std::string& what) {
  if (options.json) {
    Json json = servo_report_header(options, protocol);
    add_status(json, read.status);
    json["failed_at"] = read.failed_at;
    print_json(std::move(json), false);
  } else {
    print_line(what + " of " + id_text(options.id) + " failed at " + address_text(read.failed_at) +
               ": status " + status_text(read.status));
  }
}

// Why a byte that differs is not written, or nothing when it is.
const char* kept_because(const Options& options, const BusProtocol& protocol, int address) {
  // Tested before the profile, so it holds with or without one. With the RS protocol's write_end
  // of 256, addresses 0 to 255 all pass.
  if (address >= protocol.write_end) return "past the last address a write reaches";
  // Without a profile no field is known, so each address that passed the check above may be
  // written.
  if (!options.profile) return nullptr;
  const ProfileField* field = options.profile->field_at(address);
  // A profile thus narrows a restore to the writable fields it describes.
  if (field == nullptr) return "in no field of the profile";
  if (!field->writable) return "read-only";
  // Either would move the servo off this line, and the rest of the restore
  // and its read-back would go unheard.
  if (field->role == FieldRole::kId) return "the servo's ID: set-id changes it";
  if (field->role == FieldRole::kRate) return "the servo's rate: set-rate changes it";
  return nullptr;
}

// One line of the difference listing: a field of the profile, or a run of
// bytes outside the fields that share their fate.
struct Difference {
  int address = 0;
  int length = 0;
  // Null for a run outside the fields, and for each difference when there is no profile.
  const ProfileField* field = nullptr;
  // The reason from kept_because. Null means the bytes are to be written, and the code below tests
  // it as that flag.
  const char* kept = nullptr;
};

struct Plan {
  std::vector<Difference> differences;
  // What each address is to hold, and whether it is written.
  std::array<std::uint8_t, kMemorySize> target{};
  std::array<bool, kMemorySize> write{};
  // Counts whole fields, bytes that already match included: a two-byte field with one differing
  // byte adds 2.
  int bytes_to_write = 0;
};

// Compares the saved file with `now`, the servo's bytes from `begin` on. Address a is at now[a -
// begin], while target and write are indexed by the address itself. options.saved is dereferenced
// unchecked, so it must be set.
Plan plan_of(const Options& options, const BusProtocol& protocol, int begin,
             const std::vector<std::uint8_t>& now) {
  const MemoryFile& saved = *options.saved;
  Plan plan;
  const int end = begin + static_cast<int>(now.size());
  const auto current = [&](int address) { return now[static_cast<std::size_t>(address - begin)]; };
  // An address the file does not hold wants its present value. It never counts as a difference,
  // and if another byte of its field differs, it is written back as it was.
  const auto wanted = [&](int address) {
    return saved.bytes[static_cast<std::size_t>(address)].value_or(current(address));
  };
  const auto differs = [&](int address) { return wanted(address) != current(address); };
  // Filled for the whole range first, because a field is written whole from here, matching bytes
  // included.
  for (int address = begin; address < end; ++address) {
    plan.target[static_cast<std::size_t>(address)] = wanted(address);
  }
  for (int address = begin; address < end;) {
    if (!differs(address)) {
      ++address;
      continue;
    }
    // The reason found for the first differing byte stands for the whole entry.
    Difference difference{.address = address, .kept = kept_because(options, protocol, address)};
    const ProfileField* field = options.profile ? options.profile->field_at(address) : nullptr;
    // Say a two-byte field starts at 0x10 and just 0x11 differs: the entry moves back to 0x10 with
    // length 2, both bytes share one fate, and the search goes on at 0x12.
    if (field != nullptr) {
      // A field goes whole: a servo may take a word only as one write.
      difference.address = field->address;
      difference.length = field->width;
      difference.field = field;
    } else {
      // The run ends before a byte that matches, lies in a field or has another reason. With no
      // profile, differences at 0x20 to 0x22 and a match at 0x23 give last = 0x23 and a length of
      // 3. Reasons are compared as pointers, not as text, so each one has to stay a single literal
      // in kept_because.
      int last = address + 1;
      while (last < end && differs(last) &&
             (!options.profile || !options.profile->field_at(last)) &&
             kept_because(options, protocol, last) == difference.kept) {
        ++last;
      }
      difference.length = last - address;
    }
    if (difference.kept == nullptr) {
      for (int a = difference.address; a < difference.address + difference.length; ++a) {
        plan.write[static_cast<std::size_t>(a)] = true;
        ++plan.bytes_to_write;
      }
    }
    plan.differences.push_back(difference);
    // Goes on after the whole entry, so a field with several differing bytes is listed once.
    address = difference.address + difference.length;
  }
  return plan;
}

// Makes no range check: from + length must not pass the end of `bytes`.
std::vector<std::uint8_t> slice(std::span<const std::uint8_t> bytes, int from, int length) {
  const auto first = bytes.begin() + from;
  return {first, first + length};
}

// `from` and `to` are the bytes of this difference alone, before and after, and not the whole
// memory. The decoded values are added just for a field, as a loose run has no type to decode by.
std::string difference_text(const Difference& difference, const std::vector<std::uint8_t>& from,
                            const std::vector<std::uint8_t>& to) {
  std::string text = "  " + address_text(difference.address);
  if (difference.field != nullptr) text += " " + difference.field->name;
  text += ": " + hex_bytes(from) + " -> " + hex_bytes(to);
  if (difference.field != nullptr) {
    text += " (" + value_text(*difference.field, raw_of(*difference.field, from)) + " -> " +
            value_text(*difference.field, raw_of(*difference.field, to)) + ")";
  }
  if (difference.kept != nullptr) text += ", not written: " + std::string(difference.kept);
  return text;
}

struct Stuck {
  int address;
  std::uint8_t wrote;
  std::uint8_t reads;
};

}  // namespace

int run_save(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const Line line{protocol, port, options.rates.front(), options.timeout_ms};
  const MemoryRead read = read_memory(line, options.id, 0, kMemorySize);
  if (!read.ok) {
    report_failed_read(options, protocol, read, "read");
    return kNoAnswer;
  }
  MemoryFile file;
  file.protocol = protocol.name;
  file.id = options.id;
  file.baud = options.rates.front();
  file.time = utc_now();
  // Sets each address, so a fresh file holds the whole memory and leaves no gap for a restore to
  // fill with present values.
  for (int address = 0; address < kMemorySize; ++address) {
    file.bytes[static_cast<std::size_t>(address)] = read.bytes[static_cast<std::size_t>(address)];
  }
  // A returned message means that the file was not written. It goes to standard error, and the
  // command ends before reporting a save.
  if (const auto message = write_memory_file(options.file, file)) {
    std::fprintf(stderr, "%s: %s\n", protocol.tool, message->c_str());
    return kNoAnswer;
  }
  if (options.json) {
    Json json = servo_report_header(options, protocol);
    add_status(json, read.status);
    json["file"] = options.file;
    json["bytes"] = kMemorySize;
    json["reads"] = read.requests;
    print_json(std::move(json), true);
  } else {
    print_line(id_text(options.id) + ": saved " + std::to_string(kMemorySize) +
               " bytes (0x00 to 0xFF, " + std::to_string(read.requests) + " reads) at " +
               std::to_string(options.rates.front()) + " baud to " + options.file);
  }
  return kSuccess;
}

int run_restore(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const MemoryFile& saved = *options.saved;
  // The whole memory, whatever part the file holds: a field of the profile
  // may reach past the rows a user kept.
  constexpr int begin = 0;
  constexpr int end = kMemorySize;
  const Line line{protocol, port, options.rates.front(), options.timeout_ms};
  const MemoryRead before = read_memory(line, options.id, begin, end);
  // Nothing has been written yet at this point, so a failure here leaves the servo as it was.
  if (!before.ok) {
    report_failed_read(options, protocol, before, "read");
    return kNoAnswer;
  }
  const Plan plan = plan_of(options, protocol, begin, before.bytes);
  // before.bytes starts at `begin`, hence the subtraction; plan.target starts at address 0 and
  // needs none.
  const auto now = [&](const Difference& d) {
    return slice(before.bytes, d.address - begin, d.length);
  };
  const auto then = [&](const Difference& d) { return slice(plan.target, d.address, d.length); };

  // Listed ahead of the writes, so the old values are on the screen even if a write then fails.
  if (!options.json) {
    print_line(id_text(options.id) + " against " + options.file + " (" + id_text(saved.id) + ", " +
               std::to_string(saved.baud) + " baud" +
               (saved.time.empty() ? "" : ", " + saved.time) + "):");
    if (plan.differences.empty()) print_line("  no difference: nothing to write");
    for (const Difference& d : plan.differences) print_line(difference_text(d, now(d), then(d)));
  }

  // The runs of bytes to write, each as few requests as the protocol needs.
  Transfer written;
  // The loop adds each run's requests to this, and it is the count reported when there is nothing
  // to write.
  written.requests = 0;
  if (!options.dry_run) {
    // Ends at the first run that fails; the runs before it stay written.
    for (int address = 0; address < kMemorySize && written.ok;) {
      if (!plan.write[static_cast<std::size_t>(address)]) {
        ++address;
        continue;
      }
      int last = address;
      while (last < kMemorySize && plan.write[static_cast<std::size_t>(last)]) ++last;
      // Flags carry no borders between differences, so neighbours go out together: flags at 0x10
      // to 0x12 and at 0x20 make two calls, one of 3 bytes and one of 1.
      const Transfer run = write_memory(line, options.id, address,
                                        std::span<const std::uint8_t>(plan.target)
                                            .subspan(static_cast<std::size_t>(address),
                                                     static_cast<std::size_t>(last - address)));
      written.requests += run.requests;
      written.status = run.status;
      written.ok = run.ok;
      written.failed_at = run.failed_at;
      address = last;
    }
  }

  // Read back what was written, so that a byte the servo did not keep is
  // named rather than taken for restored.
  std::vector<Stuck> not_stuck;
  MemoryRead after;
  // False for a dry run, and when there is no difference or each one is kept. No read-back is made
  // then, and `ok` below does not ask for one.
  const bool wrote = !options.dry_run && plan.bytes_to_write > 0;
  if (wrote && written.ok) {
    after = read_memory(line, options.id, begin, end);
    if (after.ok) {
      for (int address = begin; address < end; ++address) {
        const auto a = static_cast<std::size_t>(address);
        const std::uint8_t reads = after.bytes[a - static_cast<std::size_t>(begin)];
        // Looks at written addresses alone, so a byte that changes by itself elsewhere is not
        // reported.
        if (plan.write[a] && reads != plan.target[a])
          not_stuck.push_back({address, plan.target[a], reads});
      }
    }
  }
  const bool ok = written.ok && (!wrote || after.ok) && not_stuck.empty();

  if (options.json) {
    Json json = servo_report_header(options, protocol);
    json["file"] = options.file;
    json["dry_run"] = options.dry_run;
    // A failed write reports its own status, since no read-back follows it.
    add_status(json, written.ok ? after.status : written.status);
    Json differences = Json::array();
    for (const Difference& d : plan.differences) {
      Json entry;
      entry["address"] = d.address;
      entry["length"] = d.length;
      if (d.field != nullptr) entry["field"] = d.field->name;
      entry["from"] = now(d);
      entry["to"] = then(d);
      entry["written"] = d.kept == nullptr && wrote;
      if (d.kept != nullptr) entry["kept"] = d.kept;
      differences.push_back(std::move(entry));
    }
    json["differences"] = std::move(differences);
    json["bytes_written"] = wrote && written.ok ? plan.bytes_to_write : 0;
    json["writes"] = written.requests;
    if (!written.ok) json["failed_at"] = written.failed_at;
    Json stuck = Json::array();
    for (const Stuck& s : not_stuck)
      stuck.push_back({{"address", s.address}, {"wrote", s.wrote}, {"reads", s.reads}});
    json["did_not_stick"] = std::move(stuck);
    print_json(std::move(json), ok);
    return ok ? kSuccess : kNoAnswer;
  }

  const std::string bytes =
      std::to_string(plan.bytes_to_write) + (plan.bytes_to_write == 1 ? " byte" : " bytes");
  // Comes first because in a dry run `written` and `after` hold no result of a request.
  if (options.dry_run) {
    print_line("dry run: nothing written; a restore would write " + bytes);
  } else if (!written.ok) {
    print_line("write to " + id_text(options.id) + " failed at " + address_text(written.failed_at) +
               ": status " + status_text(written.status) + "; the bytes before it were written");
  } else if (wrote && !after.ok) {
    report_failed_read(options, protocol, after, "read-back");
  } else if (wrote) {
    // Both the writes and the read-back went through here, yet a single byte in not_stuck still
    // makes the exit status kNoAnswer.
    for (const Stuck& s : not_stuck) {
      const ProfileField* field = options.profile ? options.profile->field_at(s.address) : nullptr;
      print_line("  " + address_text(s.address) + (field ? " " + field->name : "") + ": wrote " +
                 hex_bytes(std::span(&s.wrote, 1)) + ", reads " +
                 hex_bytes(std::span(&s.reads, 1)) + ": did not stick");
    }
    print_line("wrote " + bytes + " in " + std::to_string(written.requests) +
               (written.requests == 1 ? " write" : " writes") +
               (not_stuck.empty() ? "; all read back as written"
                                  : "; " + std::to_string(not_stuck.size()) + " did not stick"));
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
