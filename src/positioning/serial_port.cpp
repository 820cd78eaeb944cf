/*
 * Opens a serial device without blocking, puts it in raw mode and moves bytes under time limits.
 * Open hands the new descriptor to Configure, which derives the line settings, applies them
 * through termios, adds a rate that has no standard constant and last sets RS-485 mode. The
 * descriptor belongs to the File from the start, so a step that fails closes it on return. Write
 * and Read leave the waiting to poll, since O_NONBLOCK makes the transfer calls return at once.
 */
#include "positioning/serial_port.hpp"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "positioning/custom_baud.hpp"
#include "positioning/line_settings.hpp"

namespace positioning {
namespace {

// Reads errno when called, so it must directly follow the failed call, before another library call
// can overwrite it.
e::Error SystemError(const std::string& what) { return e::Error{what + ": " + std::strerror(errno)}; }

// The standard speed constant for the rate, B0 when the table has none.
speed_t StandardSpeed(std::uint32_t rate) {
  static constexpr std::pair<std::uint32_t, speed_t> kTable[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
      {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
      {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
      {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};
  for (const auto& [r, speed] : kTable)
    if (r == rate) return speed;
  return B0;
}

tcflag_t CharacterSize(unsigned bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    // Any width other than 5, 6 or 7 becomes eight bits; nothing is refused here.
    default:
      return CS8;
  }
}

termios RawTermios(const termios& current, const LineSettings& s, speed_t speed) {
  termios tio = current;
  cfmakeraw(&tio);
  // CLOCAL ignores the modem control lines, so a cable without carrier works; CREAD turns the
  // receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  // The fields are cleared before they are set because the size is a bit mask: cfmakeraw leaves
  // CS8, and CS7 ORed onto that would still be CS8.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  tio.c_cflag |= CharacterSize(s.data_bits);
  if (s.two_stop_bits) tio.c_cflag |= CSTOPB;
  if (s.parity != LineSettings::Parity::kNone) {
    tio.c_cflag |= PARENB;
    // PARENB alone leaves received parity unchecked. With INPCK on and PARMRK cleared by
    // cfmakeraw, a bad byte is read as zero, or dropped if IGNPAR was already set.
    tio.c_iflag |= INPCK;
  }
  if (s.parity == LineSettings::Parity::kOdd) tio.c_cflag |= PARODD;
  if (s.rtscts) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VMIN] = s.vmin;
  tio.c_cc[VTIME] = s.vtime;
  // B0 as an output speed means hang up, so for a rate outside the table the present speed stays
  // and Configure sets the rate afterwards.
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  return tio;
}

e::Status ApplyRs485(int fd, const setting::SerialOptions& o) {
  // No ioctl is made when the option is off, so a driver without RS-485 support can still be
  // opened.
  if (!o.Rs485Enable) return std::nullopt;
  serial_rs485 rs{};
  rs.flags = SER_RS485_ENABLED;
  if (o.Rs485RtsHighDuringSend) rs.flags |= SER_RS485_RTS_ON_SEND;
  if (o.Rs485RtsHighAfterSend) rs.flags |= SER_RS485_RTS_AFTER_SEND;
  rs.delay_rts_before_send = static_cast<std::uint32_t>(o.Rs485DelayRtsBeforeSend);
  rs.delay_rts_after_send = static_cast<std::uint32_t>(o.Rs485DelayRtsAfterSend);
  if (ioctl(fd, TIOCSRS485, &rs) != 0) return SystemError("RS-485 mode");
  return std::nullopt;
}

e::Status Configure(int fd, const setting::SerialOptions& options) {
  auto settings = LineSettingsOf(options);
  // Options are checked before the device is touched, so a refused set leaves the terminal as it
  // was.
  if (!settings) return settings.error();
  termios current{};
  if (tcgetattr(fd, &current) != 0) return SystemError("not a terminal");
  const speed_t speed = StandardSpeed(settings->baud);
  termios tio = RawTermios(current, *settings, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return SystemError("terminal settings");
  // This must follow tcsetattr, which would put the old speed back. For 250000 the table gives B0,
  // tcsetattr keeps the present speed, and SetCustomBaud is then asked for 250000.
  if (speed == B0 && !SetCustomBaud(fd, settings->baud)) return SystemError("baud rate");
  return ApplyRs485(fd, options);
}

}  // namespace

e::Result<SerialPort> SerialPort::Open(const setting::SerialOptions& options) {
  // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK keeps open from
  // waiting for carrier, and O_CLOEXEC keeps the descriptor out of executed programs.
  file::File f(::open(options.PortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!f.is_open()) return SystemError("open " + options.PortName);
  if (auto err = Configure(f.fd(), options)) return *err;
  return SerialPort(std::move(f));
}

e::Status SerialPort::Write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds wait) const {
  // The deadline is fixed once, so partial writes do not extend it. The write comes before the
  // time check, so even a zero wait gets one attempt.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    // EAGAIN means the output queue is full and EINTR that a signal came; both go on to the wait
    // below.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return SystemError("write");
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast cuts off fractions, so 0.6 ms left counts as 0 and ends the wait. Part of the bytes
    // may already have been taken when this error is returned.
    if (left.count() <= 0) return e::Error{"write: the port took no bytes in time"};
    pollfd p{fd(), POLLOUT, 0};
    // A time-out needs no case of its own: the loop tries one more write and then finds the
    // deadline passed.
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return SystemError("poll");
  }
  return std::nullopt;
}

e::Status SerialPort::DropInput() const {
  if (tcflush(fd(), TCIFLUSH) != 0) return SystemError("flush");
  return std::nullopt;
}

e::Result<std::size_t> SerialPort::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds wait) const {
  pollfd p{fd(), POLLIN, 0};
  // The wait must not be negative, which poll takes as no limit.
  const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
  if (ready < 0) {
    // A signal ends the wait early, so 0 can be returned before the time is up.
    if (errno == EINTR) return std::size_t{0};
    return SystemError("poll");
  }
  if (ready == 0) return std::size_t{0};
  // poll reports POLLHUP and POLLERR unasked. Testing POLLIN first lets input still queued at a
  // hang-up be read.
  if (!(p.revents & POLLIN)) return e::Error{"read: the port hung up"};
  // The buffer must not be empty: read would give 0 for it, which is taken below as a hang-up.
  const ssize_t n = ::read(fd(), buffer.data(), buffer.size());
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return std::size_t{0};
    return SystemError("read");
  }
  // Readable but nothing to read: a terminal that was hung up.
  if (n == 0) return e::Error{"read: the port hung up"};
  return static_cast<std::size_t>(n);
}

}  // namespace positioning
