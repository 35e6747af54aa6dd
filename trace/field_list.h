// A packet's fields gathered as far as its bytes came: what each protocol's
// decoding (rs_decoding.cpp, b3m_decoding.cpp) builds its field list with.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "packet_fields.h"

namespace servo_trace {

class FieldList {
 public:
  explicit FieldList(const Event& packet) : bytes_(packet.bytes), complete_(packet.complete) {}

  // The byte at `offset`, if it came.
  void byte(const char* name, std::size_t offset, Field::Type type) {
    if (offset >= bytes_.size()) return;
    fields_.push_back({name, type, bytes_[offset], {}, {}});
  }
  // The byte at `offset`, if it came, by its name `text`; as a byte when the
  // value has no name.
  void named(const char* name, std::size_t offset, std::string text) {
    if (offset >= bytes_.size()) return;
    if (text.empty()) return byte(name, offset, Field::Type::kByte);
    fields_.push_back({name, Field::Type::kName, bytes_[offset], {}, std::move(text)});
  }
  // Bytes from `from` to the one before the checksum, or as many as came.
  void bytes(const char* name, std::size_t from, std::size_t to) {
    if (!complete_) to = std::min(to, bytes_.size());
    if (from >= to || from >= bytes_.size()) {
      if (complete_) fields_.push_back({name, Field::Type::kBytes, 0, {}, {}});
      return;
    }
    fields_.push_back({name,
                       Field::Type::kBytes,
                       0,
                       std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                                                 bytes_.begin() + static_cast<std::ptrdiff_t>(to)),
                       {}});
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<Field> take() { return std::move(fields_); }

 private:
  std::span<const std::uint8_t> bytes_;
  bool complete_;
  std::vector<Field> fields_;
};

}  // namespace servo_trace
