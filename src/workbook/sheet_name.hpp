#pragma once
// What a workbook takes as a sheet's name.
#include <string_view>

namespace workbook {

// 1 to 31 characters, none of [ ] : * ? / \, neither starting nor ending with an apostrophe.
bool ValidSheetName(std::string_view name);
// Whether two names name the same sheet: spreadsheets compare them regardless of letter case.
bool SameSheetName(std::string_view a, std::string_view b);

}  // namespace workbook
