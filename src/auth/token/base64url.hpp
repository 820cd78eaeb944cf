#pragma once
// Base64url without padding, as the compact token form uses it.
#include <optional>
#include <string>
#include <string_view>

namespace auth::token {

std::string Base64UrlEncode(std::string_view bytes);
// Accepts the unpadded form and the correctly padded one; none for anything else.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace auth::token
