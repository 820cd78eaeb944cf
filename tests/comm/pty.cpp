/*
 * Plays the serial device for the tests: the constructor opens a terminal pair and publishes the
 * slave under a fixed path, then Read and Write exchange raw bytes on the master. Reply builds the
 * frames a test can hand to Write.
 */
#include "comm/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace commtest {

Pty::Pty(const std::filesystem::path& link) : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!master_.is_open() || grantpt(master_.fd()) != 0 || unlockpt(master_.fd()) != 0)
    throw std::runtime_error("no pseudo-terminal");
  const char* slave = ptsname(master_.fd());
  if (!slave) throw std::runtime_error("no slave name");
  // Renaming replaces an existing link in one step, so a loop reopening the path never finds it
  // missing. A leftover .new would make create_symlink fail, hence the removal first.
  auto fresh = link;
  fresh += ".new";
  std::filesystem::remove(fresh);
  std::filesystem::create_symlink(slave, fresh);
  std::filesystem::rename(fresh, link);
}

std::vector<std::uint8_t> Pty::Read(std::size_t n, std::chrono::milliseconds wait) const {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < n) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{master_.fd(), POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    if (!(p.revents & POLLIN)) {
      // No slave open yet (or it is between a close and a reopen).
      ::usleep(5'000);
      continue;
    }
    std::uint8_t buffer[64];
    // Bytes beyond n stay in the terminal for the next Read.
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

std::vector<std::uint8_t> Reply(std::uint32_t tag, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  // The length counts what lies between itself and the last byte: two pairs give 5 + 4 = 9. The
  // tag follows low byte first, without its top byte.
  std::vector<std::uint8_t> f{0x55, 0xAA, static_cast<std::uint8_t>(5 + 2 * pairs.size()), 0xB3, 0xB4};
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<std::uint8_t>(tag >> (8 * i)));
  for (const auto& [beacon, rssi] : pairs) {
    f.push_back(beacon);
    f.push_back(rssi);
  }
  f.push_back(0xEE);
  return f;
}

}  // namespace commtest
