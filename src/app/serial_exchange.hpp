#pragma once
// What the positioning handlers need of the beacon reader's serial port: one exchange at a time.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

class SerialExchange {
 public:
  virtual ~SerialExchange() = default;
  // One exchange for the request id: the reply frame as lower-case hexadecimal text, none once
  // the wait ran out.
  // Its own 10 s, not the request's deadline: the device takes one exchange at a time; 10 s is the documented give-up.
  virtual std::optional<std::string> Ask(std::int64_t id) = 0;
};

}  // namespace app
