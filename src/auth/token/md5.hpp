#pragma once
#include <string>
#include <string_view>

namespace auth::token {

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits (the stored password format).
std::string EncodeMD5(std::string_view text);

}  // namespace auth::token
