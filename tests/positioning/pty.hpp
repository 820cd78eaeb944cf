#pragma once
// A pseudo-terminal standing in for the beacon reader: the serial loop opens the path (a link to
// the terminal's slave side) as its port; the test plays the reader on the master side.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file/handle.hpp"

namespace commtest {

class Pty {
 public:
  // Opens a terminal pair, raw, and points `link` at its slave side.
  explicit Pty(const std::filesystem::path& link);
  // As Close.
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Reads exactly n bytes within the wait; fewer when the wait ran out.
  std::vector<std::uint8_t> Read(std::size_t n, std::chrono::milliseconds wait) const;
  // Writes all bytes in one write (a frame written so reaches the slave whole, never split by the
  // chatter's bytes).
  void Write(const std::vector<std::uint8_t>& bytes) const;
  // A slow reader: one byte at a time, `gap` before each.
  void WriteSlowly(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds gap) const;
  // A line that chatters: from a task of its own, a few bytes of Noise every `every` until
  // StopChatter (or Close, or the end); a burst that the terminal has no room for is left out.
  void StartChatter(std::uint32_t seed, std::chrono::milliseconds every);
  void StopChatter();
  // Stops the chatter, removes the link (unless another terminal took it) and closes the master
  // side: the slave hangs up and its path goes. A terminal opened later, in this test or another
  // one running beside it, may get the same slave name: the path must not lead to it.
  void Close();

 private:
  file::File master_;
  std::filesystem::path link_;
  std::filesystem::path slave_;
  std::thread chatter_;
  std::atomic<bool> chatting_{false};
};

// Line noise from the seed, rich in what looks like the start of a frame: 55, 55 AA, 55 AA and a
// length byte (5 to 251, so that it would swallow what follows), frames for some other tag, and
// other bytes.
std::vector<std::uint8_t> Noise(std::uint32_t seed, std::size_t n);

// A reply frame for the tag with (beacon, rssi) pairs and a last byte.
std::vector<std::uint8_t> Reply(std::uint32_t tag, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs);

}  // namespace commtest
