#pragma once
// The serial port of the beacon reader, open in raw mode with the [comm] options; closed when the
// object goes. The terminal carries the options' minimum read size and inter-character time-out,
// but the port is read without blocking: a read waits for input no longer than it is told, so
// no option can hold the loop in a read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "e/result.hpp"
#include "file/handle.hpp"
#include "setting/setting.hpp"

namespace positioning {

class SerialPort {
 public:
  static e::Result<SerialPort> Open(const setting::SerialOptions& options);

  // Writes all bytes within `wait`; an error when the port refuses or stays full.
  e::Status Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) const;
  // Drops what the port has received and not yet been read.
  e::Status DropInput() const;
  // Waits at most `wait` for input and reads what is there, up to the buffer's size: 0 when
  // nothing came; an error when the port failed or hung up.
  e::Result<std::size_t> Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds wait) const;

  int fd() const { return file_.fd(); }

 private:
  explicit SerialPort(file::File f) : file_(std::move(f)) {}
  file::File file_;
};

}  // namespace positioning
