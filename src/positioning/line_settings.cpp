/*
 * Checks the serial options one by one and converts them to the narrower types of LineSettings.
 * Each range check comes before its cast, so no value is cut off, and the first option out of
 * range decides the error.
 */
#include "positioning/line_settings.hpp"

#include <limits>
#include <string>

namespace positioning {
namespace {

e::Error Refused(const std::string& what) { return e::Error{"serial options: " + what}; }

}  // namespace

e::Result<LineSettings> LineSettingsOf(const setting::SerialOptions& o) {
  LineSettings s;
  if (o.DataBits < 5 || o.DataBits > 8) return Refused("data bits must be 5, 6, 7 or 8");
  s.data_bits = static_cast<unsigned>(o.DataBits);
  if (o.StopBits != 1 && o.StopBits != 2) return Refused("stop bits must be 1 or 2");
  s.two_stop_bits = o.StopBits == 2;
  if (o.ParityMode < 0 || o.ParityMode > 2) return Refused("parity mode must be 0, 1 or 2");
  // The cast relies on the enum's order: 0 none, 1 odd, 2 even.
  s.parity = static_cast<LineSettings::Parity>(o.ParityMode);
  if (o.BaudRate == 0 || o.BaudRate > std::numeric_limits<std::uint32_t>::max())
    return Refused("baud rate out of range");
  s.baud = static_cast<std::uint32_t>(o.BaudRate);
  s.rtscts = o.RTSCTSFlowControl;
  if (o.MinimumReadSize > 255) return Refused("minimum read size must be at most 255");
  s.vmin = static_cast<std::uint8_t>(o.MinimumReadSize);
  // 25549 rounds to 255 tenths, the most a byte holds; 25550 would give 256 and wrap to 0.
  if (o.InterCharacterTimeout > 25'500 + 49) return Refused("inter-character time-out must be at most 25500 ms");
  s.vtime = static_cast<std::uint8_t>((o.InterCharacterTimeout + 50) / 100);
  // Tested after rounding: a time-out of 49 ms has become 0 here, while 50 ms counts as one tenth.
  if (s.vmin == 0 && s.vtime == 0) return Refused("a minimum read size or a time-out of at least 100 ms is needed");
  return s;
}

}  // namespace positioning
