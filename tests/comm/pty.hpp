#pragma once
// A pseudo-terminal standing in for the beacon reader: the serial loop opens the path (a link to
// the terminal's slave side) as its port; the test plays the reader on the master side.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file/handle.hpp"

namespace commtest {

class Pty {
 public:
  // Opens a terminal pair and points `link` at its slave side.
  explicit Pty(const std::filesystem::path& link);
  // Reads exactly n bytes within the wait; fewer when the wait ran out.
  std::vector<std::uint8_t> Read(std::size_t n, std::chrono::milliseconds wait) const;
  void Write(const std::vector<std::uint8_t>& bytes) const;
  // Closes the master side: the slave hangs up and its path goes.
  void Close() { master_ = file::File(); }

 private:
  file::File master_;
};

// A reply frame for the tag with (beacon, rssi) pairs and a last byte.
std::vector<std::uint8_t> Reply(std::uint32_t tag, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs);

}  // namespace commtest
