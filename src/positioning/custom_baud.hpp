#pragma once
// Line speeds beyond the standard table, through the Linux termios2 call.
#include <cstdint>

namespace positioning {

// Sets both speeds of the open terminal to the rate; false with errno set when refused.
bool SetCustomBaud(int fd, std::uint32_t rate);

}  // namespace positioning
