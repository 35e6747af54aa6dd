// Which protocol a host speaks: the one identity the virtual bus, the
// decoder, the tap and the tools share. Each enumerator has its description
// in protocol_list.cpp; nothing else lists them.
#pragma once

namespace protocols {

enum class Protocol { kRs, kB3m };

}  // namespace protocols
