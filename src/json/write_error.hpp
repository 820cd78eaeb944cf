#pragma once
#include <stdexcept>

namespace json {

// A value that JSON cannot carry (NaN, an infinity). The text being written is dropped whole.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace json
