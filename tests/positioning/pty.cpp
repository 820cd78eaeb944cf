/*
 * Plays a serial device on the master side of a pseudo-terminal, while the code under test opens
 * the slave side through a symbolic link. The constructor sets up the terminal completely before
 * it publishes the link, and Close takes the link away before the master. Read, Write and the
 * chatter thread share the one master descriptor, so the thread has to be joined before that is
 * closed. Noise and Reply build the bytes to send and touch no terminal.
 */
#include "positioning/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <random>
#include <stdexcept>
#include <system_error>

namespace commtest {

Pty::Pty(const std::filesystem::path& link) : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  // The slave side cannot be opened until grantpt and unlockpt have succeeded.
  if (!master_.is_open() || grantpt(master_.fd()) != 0 || unlockpt(master_.fd()) != 0)
    throw std::runtime_error("no pseudo-terminal");
  // A reader echoes nothing: raw from the start (set through the master, it is the slave's mode), so
  // that what the test writes before the loop opened the port does not come back to it.
  termios tio{};
  if (tcgetattr(master_.fd(), &tio) != 0) throw std::runtime_error("no terminal settings");
  cfmakeraw(&tio);
  if (tcsetattr(master_.fd(), TCSANOW, &tio) != 0) throw std::runtime_error("terminal settings refused");
  // ptsname returns a buffer that a later call may overwrite, so the name is copied into slave_.
  const char* slave = ptsname(master_.fd());
  if (!slave) throw std::runtime_error("no slave name");
  link_ = link;
  slave_ = slave;
  // The link is made under a second name, "port.new" for "port", and renamed over the old one, so
  // whoever opens the path never finds it missing during a swap. A leftover ".new" goes first, as
  // create_symlink fails on an existing name.
  auto fresh = link;
  fresh += ".new";
  std::filesystem::remove(fresh);
  std::filesystem::create_symlink(slave_, fresh);
  std::filesystem::rename(fresh, link);
}

Pty::~Pty() { Close(); }

void Pty::Close() {
  StopChatter();
  // Makes a second call harmless, such as the destructor's after an explicit Close.
  if (!master_.is_open()) return;
  std::error_code ec;
  // If the link is gone, read_symlink gives an empty path, which differs from slave_, and nothing
  // is removed.
  if (std::filesystem::read_symlink(link_, ec) == slave_) std::filesystem::remove(link_, ec);
  master_ = file::File();
}

std::vector<std::uint8_t> Pty::Read(std::size_t n, std::chrono::milliseconds wait) const {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < n) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_.fd(), POLLIN, 0};
    // Neither a time-out nor an interrupted poll ends the loop; the deadline above decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    if (!(p.revents & POLLIN)) {
      // No slave open yet (or it is between a close and a reopen).
      ::usleep(5'000);
      continue;
    }
    std::uint8_t buffer[64];
    // Takes no more than was asked for; later bytes stay in the terminal for the next Read. For n
    // = 100 the reads ask for at most 64, then the remainder.
    const auto want = std::min(sizeof buffer, n - bytes.size());
    const ssize_t got = ::read(master_.fd(), buffer, want);
    if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

void Pty::Write(const std::vector<std::uint8_t>& bytes) const {
  if (::write(master_.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::system_error(errno, std::generic_category(), "pty write");
}

void Pty::WriteSlowly(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds gap) const {
  for (auto b : bytes) {
    std::this_thread::sleep_for(gap);
    Write({b});
  }
}

void Pty::StartChatter(std::uint32_t seed, std::chrono::milliseconds every) {
  // Assigning to a thread that is still joinable would end the program, so an earlier chatter is
  // joined first.
  StopChatter();
  chatting_ = true;
  chatter_ = std::thread([this, seed, every] {
    std::uint32_t round = seed;
    while (chatting_) {
      // The round is both seed and size: from seed 42 the bursts have 1, 2, 3 bytes and so on up
      // to 6, the same in each run.
      const auto burst = Noise(round, 1 + round % 6);
      ++round;
      pollfd p{master_.fd(), POLLOUT, 0};
      if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT))
        if (::write(master_.fd(), burst.data(), burst.size()) < 0) break;
      std::this_thread::sleep_for(every);
    }
  });
}

void Pty::StopChatter() {
  chatting_ = false;
  if (chatter_.joinable()) chatter_.join();
}

std::vector<std::uint8_t> Noise(std::uint32_t seed, std::size_t n) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < n) {
    switch (random() % 5) {
      case 0:
        bytes.push_back(0x55);
        break;
      case 1:
        bytes.insert(bytes.end(), {0x55, 0xAA});
        break;
      case 2:
        bytes.insert(bytes.end(), {0x55, 0xAA, static_cast<std::uint8_t>(5 + random() % 247)});
        break;
      case 3:  // a frame for some other tag
        bytes.insert(bytes.end(), {0x55, 0xAA, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
        break;
      default:
        bytes.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  // The last piece may overshoot n and is cut, so noise can end in the middle of a frame.
  bytes.resize(n);
  return bytes;
}

std::vector<std::uint8_t> Reply(std::uint32_t tag, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  // The length counts B3, B4, three tag bytes and the pairs, but not the closing EE. It fits its
  // byte up to 125 pairs (5 + 250 = 255).
  std::vector<std::uint8_t> f{0x55, 0xAA, static_cast<std::uint8_t>(5 + 2 * pairs.size()), 0xB3, 0xB4};
  // Low byte first: tag 0x010203 goes out as 03 02 01. Bits above the lowest 24 are dropped.
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<std::uint8_t>(tag >> (8 * i)));
  for (const auto& [beacon, rssi] : pairs) {
    f.push_back(beacon);
    f.push_back(rssi);
  }
  f.push_back(0xEE);
  return f;
}

}  // namespace commtest
