#pragma once
// Bytes to a file descriptor without stdio.
#include <cstddef>
#include <string_view>

namespace console {

// Writes all bytes, retrying short writes and interruptions and waiting for room on a
// non-blocking descriptor; returns how many were written before the system refused.
std::size_t WriteToDescriptor(int fd, std::string_view bytes);

}  // namespace console
