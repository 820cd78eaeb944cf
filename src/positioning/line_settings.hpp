#pragma once
// The terminal settings a port is opened with, from the [comm] options.
#include <cstdint>

#include "e/result.hpp"
#include "setting/setting.hpp"

namespace positioning {

struct LineSettings {
  std::uint32_t baud = 0;
  unsigned data_bits = 8;  // 5 to 8
  bool two_stop_bits = false;
  enum class Parity { kNone, kOdd, kEven } parity = Parity::kNone;
  bool rtscts = false;
  std::uint8_t vmin = 0;   // MinimumReadSize
  std::uint8_t vtime = 0;  // InterCharacterTimeout in tenths of a second, rounded to the nearest
};

// The settings, or the reason the options cannot open a port: data bits other than 5 to 8, stop
// bits other than 1 or 2, an unknown parity, a baud rate of 0 or past 32 bits, a minimum read
// size past 255, a rounded time-out past 25,500 ms, or neither a minimum read size nor a
// rounded time-out of at least 100 ms.
e::Result<LineSettings> LineSettingsOf(const setting::SerialOptions& options);

}  // namespace positioning
