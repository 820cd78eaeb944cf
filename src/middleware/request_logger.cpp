/*
 * Logs the context values only after the chain has run, so values added by later handlers are
 * included; with none the line reads "   map[] ".
 */
#include <string>

#include "middleware/middleware.hpp"

namespace middleware {

http::Handler RequestLogger(LineSink out) {
  return [out = std::move(out)](http::Context& ctx) {
    ctx.next();
    std::string line = "   map[";
    bool first = true;
    for (const auto& [key, value] : ctx.values) {
      if (!first) line += ' ';
      first = false;
      line += key;
      line += ':';
      line += value;
    }
    line += "] \n";
    out(line);
  };
}

}  // namespace middleware
