#pragma once
// The parts of a workbook around its sheets: relationships, the sheet list, styles and shared strings.
#include <map>
#include <string>
#include <vector>

#include "data_api/xlsxread/archive.hpp"
#include "data_api/xlsxread/shared_strings.hpp"
#include "e/result.hpp"

namespace data_api::xlsxread {

// Relationship targets by type (the last segment of the type URI), resolved against the folder
// of the part they belong to; `ids` maps relationship ids to the resolved targets.
struct Relations {
  std::map<std::string, std::string> by_type;
  std::map<std::string, std::string> ids;
};
e::Result<Relations> ReadRelations(Archive& archive, const std::string& part);

struct SheetList {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
  bool date1904 = false;
};
e::Result<SheetList> ReadSheetList(Archive& archive, const std::string& workbook_part);

// Per cell style index: whether its number format shows a date.
e::Result<std::vector<bool>> ReadDateStyles(Archive& archive, const std::string& styles_part);

// Texts longer than a cell may hold are marked, not kept.
e::Result<SharedStrings> ReadSharedStrings(Archive& archive, const std::string& part);

}  // namespace data_api::xlsxread
