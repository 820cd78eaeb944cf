/*
 * Turns a parsed body into a LoginRequest, then finds overlong fields and shapes them for two
 * readers. ReadLoginRequest settles types only; CheckLengths runs on its result, and its list
 * feeds both the client's records and the error log entries. An empty list means the lengths
 * passed.
 */
#include "auth/login_request.hpp"

namespace auth {
namespace {

using nlohmann::json;

inline const std::string kTooLong = "最长为100字符";

bool ReadText(const json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  // A missing or null member leaves out at its default and still counts as success; only a wrong
  // type fails.
  if (it == body.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool ReadInteger(const json& body, const char* key, std::int64_t& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return true;
  // Values above INT64_MAX are held as unsigned and would turn negative in the signed read below.
  // The test comes first because is_number_integer also accepts unsigned values.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (!it->is_number_integer()) return false;
  out = it->get<std::int64_t>();
  return true;
}

// Code points of a UTF-8 text (the JSON reader lets only valid UTF-8 through).
std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "用户", six bytes long,
  // counts as 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::optional<LoginRequest> ReadLoginRequest(const nlohmann::json& j) {
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  LoginRequest r;
  bool ok = ReadInteger(j, "id", r.id) && ReadText(j, "username", r.username) && ReadText(j, "password", r.password) &&
            ReadText(j, "CaptchaKey", r.captcha_key) && ReadInteger(j, "role_id", r.role_id);
  if (!ok) return std::nullopt;
  return r;
}

std::vector<LengthFailure> CheckLengths(const LoginRequest& login) {
  std::vector<LengthFailure> failures;
  // Exactly 100 code points pass and 101 fail; both fields are tested, so one answer can report
  // two failures.
  if (CodePoints(login.username) > kMaxLoginField) failures.push_back({"username", login.username});
  if (CodePoints(login.password) > kMaxLoginField) failures.push_back({"password", ""});
  return failures;
}

nlohmann::ordered_json FailureRecords(const std::vector<LengthFailure>& failures) {
  auto records = nlohmann::ordered_json::array();
  for (const auto& f : failures) {
    records.push_back({{"Message", kTooLong},
                       {"Key", f.key},
                       {"Name", f.key},
                       {"Field", ""},
                       {"Tmpl", ""},
                       {"Value", f.value},
                       {"LimitValue", kMaxLoginField}});
  }
  return records;
}

std::vector<app::ValidationError> ValidationErrors(const std::vector<LengthFailure>& failures) {
  std::vector<app::ValidationError> errors;
  errors.reserve(failures.size());
  for (const auto& f : failures) errors.push_back({f.key, kTooLong});
  return errors;
}

}  // namespace auth
