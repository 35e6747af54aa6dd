// Every protocol the hosts know, in one list: a program that offers a choice
// of protocols, or names the others, walks all(); one that is told a name
// looks it up.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "description.h"
#include "protocol.h"

namespace protocols {

// In the order of the Protocol enumerators.
std::span<const Description* const> all();
// The description of `protocol`.
const Description& description(Protocol protocol);
// The protocol called `name` ("rs"), or nullptr.
const Description* find(std::string_view name);

// Every protocol's name for a message: "rs|b3m" with `separator` "|"; with
// " or ", "rs or b3m", and a longer list as "a, b or c"; each name within
// `quote`, if one is given: "\"rs\" or \"b3m\"".
std::string names(std::string_view separator, std::string_view quote = {});

}  // namespace protocols
