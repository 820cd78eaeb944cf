#pragma once
// Parameter values of the statement-tree executor: literals, references to common values, to
// earlier results and to the parent row, and result values as the texts they bind.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e/result.hpp"

namespace data_api {

// The date-time fields of a query result's first row, as local "YYYY-MM-DD hh:mm:ss" texts (the
// row objects show them as RFC 3339 texts).
using FieldTimes = std::map<std::string, std::string, std::less<>>;

// A node or child record whose "resultname" and "resultmaps" a reference can name.
struct Holder {
  const nlohmann::json* json;
  const FieldTimes* times;  // may be null
};

// A result value as text: texts as they are, integers in decimal, floating numbers in their
// shortest exact decimal form; anything else (null, booleans, lists, objects) the empty text.
std::string interfacetostring(const nlohmann::json& value);

// A value given in the request: a text as it is, a number keeping its value, anything else "".
std::string LiteralText(const nlohmann::json& value);

// The member of `common` that the text names when it is a common reference ("common.x",
// "@common.x", any case of "common"); none otherwise.
std::optional<std::string_view> CommonMember(std::string_view x);

// Resolves parammaps[name] over the holders: a literal as its text, a result reference
// "@result.field" as the field of the first holder with that result name.
std::string getParamValue(const nlohmann::json& parammaps, const std::string& name, const std::vector<Holder>& holders);

// Resolves a reference "@x.field" against the parent row's field.
std::string getParamValue_(const nlohmann::json& parammaps, const std::string& name, const nlohmann::json* parent_row);

// Where one parameter may be found.
struct ParamScope {
  const nlohmann::json& common;
  const std::vector<Holder>& top_level;
  const nlohmann::json* parent_row = nullptr;     // child nodes only
  const std::vector<Holder>* siblings = nullptr;  // child nodes only
};

// The value of one parameter: common, parent row, earlier siblings, top-level nodes; the first
// non-empty text wins. An error when a common reference names a member that is not text.
e::Result<std::string> ResolveParam(const nlohmann::json& parammaps, const std::string& name, const ParamScope& scope);

}  // namespace data_api
