/*
 * Finds the text that one statement parameter binds. ResolveParam tries the common values, the
 * parent row, earlier siblings and the top-level results in turn, and an empty text means "try the
 * next". The lookups share TextAt, which gives back the raw member beside its text so that callers
 * can tell a missing member from a number or an empty text.
 */
#include "data_api/exec_params.hpp"

#include "json/number.hpp"
#include "text/ascii.hpp"

namespace data_api {
namespace {

const nlohmann::json* Member(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::string_view TextAt(const nlohmann::json& parammaps, const std::string& name, const nlohmann::json*& x) {
  x = Member(parammaps, name);
  if (!x || !x->is_string()) return {};
  return x->get_ref<const std::string&>();
}

bool IsReference(std::string_view x) {
  return x.find('@') != std::string_view::npos && x.find('.') != std::string_view::npos;
}

// The field of a holder's result: the first row of a list, or the object itself.
std::optional<std::string> FieldOf(const Holder& h, const std::string& field) {
  // No value lets the caller go on to the next holder of the same result name, whereas an empty
  // text ends that search. A result that is absent or is not a list of objects gives no value; an
  // empty list or a missing field gives the empty text.
  const nlohmann::json* maps = Member(*h.json, "resultmaps");
  if (!maps) return std::nullopt;
  if (maps->is_object()) {
    const nlohmann::json* v = Member(*maps, field);
    return v ? interfacetostring(*v) : std::string();
  }
  if (!maps->is_array()) return std::nullopt;
  for (const auto& row : *maps)
    if (!row.is_object()) return std::nullopt;
  if (maps->empty()) return std::string();
  // Looked up before the row itself, so that a date-time binds as local text and not in the RFC
  // 3339 form the row shows.
  if (h.times) {
    auto t = h.times->find(field);
    if (t != h.times->end()) return t->second;
  }
  const nlohmann::json* v = Member(maps->front(), field);
  return v ? interfacetostring(*v) : std::string();
}

}  // namespace

std::string interfacetostring(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) {
    try {
      return json::FormatNumber(value.get<double>());
    } catch (...) {
      return "";
    }
  }
  return "";
}

std::string LiteralText(const nlohmann::json& value) {
  return value.is_string() || value.is_number() ? interfacetostring(value) : std::string();
}

std::optional<std::string_view> CommonMember(std::string_view x) {
  auto dot = x.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto at = x.find('@');
  std::size_t from = 0;
  // For "@common.x" the at sign is at 0 and the dot at 7, so the six characters from 1 are
  // compared. An at sign after the first dot rules out a common reference.
  if (at != std::string_view::npos) {
    if (at > dot) return std::nullopt;
    from = at + 1;
  }
  if (text::Lower(x.substr(from, dot - from)) != "common") return std::nullopt;
  return x.substr(dot + 1);
}

std::string getParamValue(const nlohmann::json& parammaps, const std::string& name,
                          const std::vector<Holder>& holders) {
  const nlohmann::json* x = nullptr;
  std::string_view s = TextAt(parammaps, name, x);
  if (!x) return "";
  if (!x->is_string()) return LiteralText(*x);
  if (!IsReference(s)) return std::string(s);
  auto at = s.find('@');
  auto dot = s.find('.');
  if (dot < at) return "";
  // "@r1.id" has its at sign at 0 and its dot at 3, which gives result "r1" and field "id". Only
  // the first dot splits, so "@r1.a.b" names the field "a.b".
  std::string_view result = s.substr(at + 1, dot - at - 1);
  std::string field(s.substr(dot + 1));
  for (const auto& h : holders) {
    const nlohmann::json* rn = Member(*h.json, "resultname");
    // Result names are compared exactly, including case, and holders are tried in order, so an
    // earlier result wins over a later one of the same name.
    if (!rn || !rn->is_string() || rn->get_ref<const std::string&>() != result) continue;
    if (auto found = FieldOf(h, field)) return *found;
  }
  return "";
}

// Only the part after the first dot is used; the name before it is not compared with anything.
// Literals give the empty text here and are left to getParamValue.
std::string getParamValue_(const nlohmann::json& parammaps, const std::string& name, const nlohmann::json* parent_row) {
  const nlohmann::json* x = nullptr;
  std::string_view s = TextAt(parammaps, name, x);
  if (!parent_row || !IsReference(s)) return "";
  const nlohmann::json* v = Member(*parent_row, s.substr(s.find('.') + 1));
  return v ? LiteralText(*v) : std::string();
}

e::Result<std::string> ResolveParam(const nlohmann::json& parammaps, const std::string& name, const ParamScope& scope) {
  const nlohmann::json* x = nullptr;
  std::string_view s = TextAt(parammaps, name, x);
  if (x && x->is_string()) {
    if (auto member = CommonMember(s)) {
      const nlohmann::json* v = Member(scope.common, *member);
      // A missing or null member binds the reference text itself. A member holding an empty text
      // falls through to the lookups below instead, where "common.x", having no at sign, ends up
      // as a literal.
      if (!v || v->is_null()) return std::string(s);
      if (!v->is_string()) return e::Error{"common 的成员 " + std::string(*member) + " 不是文本"};
      if (!v->get_ref<const std::string&>().empty()) return v->get<std::string>();
    }
  }
  if (scope.parent_row) {
    if (auto v = getParamValue_(parammaps, name, scope.parent_row); !v.empty()) return v;
    if (scope.siblings)
      if (auto v = getParamValue(parammaps, name, *scope.siblings); !v.empty()) return v;
  }
  return getParamValue(parammaps, name, scope.top_level);
}

}  // namespace data_api
