#include "json/writer.hpp"

#include <charconv>
#include <vector>

namespace json {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const std::vector<std::uint8_t>& bytes) {
  out += '"';
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64[(n >> shift) & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
    out += '=';
  }
  out += '"';
}

template <class Int>
void AppendInteger(std::string& out, Int n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

// Writes a scalar, or the opening bracket of a container. Returns true when a non-empty container
// was opened and its members must follow.
template <class J>
bool Open(std::string& out, const J& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::object:
    case T::array:
      out += v.is_object() ? '{' : '[';
      if (!v.empty()) return true;
      out += v.is_object() ? '}' : ']';
      return false;
    case T::string:
      AppendQuoted(out, v.template get_ref<const typename J::string_t&>());
      return false;
    case T::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return false;
    case T::number_integer:
      AppendInteger(out, v.template get<std::int64_t>());
      return false;
    case T::number_unsigned:
      AppendInteger(out, v.template get<std::uint64_t>());
      return false;
    case T::number_float:
      out += FormatNumber(v.template get<double>());
      return false;
    case T::binary:
      AppendBase64(out, v.get_binary());
      return false;
    case T::null:
    case T::discarded:
      out += "null";
      return false;
  }
  return false;
}

// Iterative, so that deeply nested values cannot exhaust the stack.
template <class J>
void AppendValue(std::string& out, const J& root) {
  struct Frame {
    const J* node;
    typename J::const_iterator it;
  };
  std::vector<Frame> stack;
  if (Open(out, root)) stack.push_back({&root, root.cbegin()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.it == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (top.it != top.node->cbegin()) out += ',';
    if (top.node->is_object()) {
      AppendQuoted(out, top.it.key());
      out += ':';
    }
    const J& child = *top.it;
    ++top.it;
    if (Open(out, child)) stack.push_back({&child, child.cbegin()});
  }
}

template <class J>
void AppendSafely(std::string& out, const J& value) {
  auto size = out.size();
  try {
    AppendValue(out, value);
  } catch (...) {
    out.resize(size);
    throw;
  }
}

}  // namespace

void AppendTo(std::string& out, const nlohmann::json& value) { AppendSafely(out, value); }
void AppendTo(std::string& out, const nlohmann::ordered_json& value) { AppendSafely(out, value); }

std::string Write(const nlohmann::json& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

std::string Write(const nlohmann::ordered_json& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

}  // namespace json
