#pragma once
// The rows of a bill: its named statement read straight from apisql (no enable test, no cache) and
// run with the bill code as its only argument, each row as a map of column name to text.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db_driver/engine.hpp"
#include "e/result.hpp"

namespace erp {

using TextRow = std::map<std::string, std::string>;

// The column's text; empty when the row has no such column.
const std::string& Col(const TextRow& row, const std::string& name);

// A cell as text: NULL empty, numbers in plain decimal, date-times as RFC 3339 text.
std::string CellText(const db_driver::Cell& cell);

// The bill code bound as it comes: a text as text, a number as a number, none as NULL, anything
// else as its JSON text.
db_driver::Arg CodeArg(const nlohmann::json& code);
// The bill code as text: a text as it is, anything else as its JSON text, none as empty.
std::string CodeText(const nlohmann::json& code);

// The log texts of one builder.
struct RowTexts {
  const char* no_row;  // e.g. "BigpartUse select len is 0"
  const char* error;   // e.g. "BigpartUse select err"
};

inline constexpr RowTexts kUseTexts{"BigpartUse select len is 0", "BigpartUse select err"};
inline constexpr RowTexts kLaidTexts{"BigpartLaid select len is 0", "BigpartLaid select err"};
inline constexpr RowTexts kPartsTexts{"CheckEASWebServiceParts select len is 0", "CheckEASWebServiceParts select err"};

// The failure of a bill statement that gave no row.
inline constexpr const char* kNoRows = "查询结果为空";

// At least one row, or "查询结果为空" (no statement, a failed lookup or statement, no row), each
// failure logged at ERROR with the builder's texts.
e::Result<std::vector<TextRow>> BillRows(db_driver::Engine& engine, const std::string& sqlname,
                                         const nlohmann::json& code, const RowTexts& texts);

}  // namespace erp
