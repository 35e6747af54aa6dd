/*
 * Starts from an all-off record, so flow control, parity checking, DTR and RTS stay disabled
 * because nothing here sets them.
 */
#include "line_settings.h"

namespace core {

plat::LineSettings line_settings_for(std::int32_t baud_rate) {
  plat::LineSettings s{};
  s.baud_rate = static_cast<std::uint32_t>(baud_rate);
  s.byte_size = 8;
  s.parity = 0;
  s.stop_bits = 0;
  s.binary = true;
  s.tx_continue_on_xoff = true;
  s.xon_lim = 512;
  s.xoff_lim = 512;
  s.xon_char = 0x11;
  s.xoff_char = 0x13;
  s.error_char = 0;
  s.evt_char = 0;
  s.eof_char = 0x03;
  return s;
}

}  // namespace core
