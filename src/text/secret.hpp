#pragma once
// A text that is used like any text but never printed (passwords, tokens).
#include <string>

namespace text {

struct Secret {
  std::string text;
};

}  // namespace text
