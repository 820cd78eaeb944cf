/*
 * Looks up one claim as text: missing and null both give "", and a number 7 gives "7".
 */
#include "auth/token/claims.hpp"

namespace auth::token {

std::string GetIdFromClaims(const std::string& key, const Claims& claims) {
  auto it = claims.all.find(key);
  if (it == claims.all.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

}  // namespace auth::token
