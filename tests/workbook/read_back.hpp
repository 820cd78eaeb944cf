#pragma once
// Workbooks read back by two independent readers (tests/workbook/read_back.py): openpyxl, and
// LibreOffice headless started once for all of them.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

namespace workbook_test {

// {path: {"openpyxl": {"sheets", "rows"} or {"error"}, "libreoffice": {"rows"} or {"error"}}};
// {"error": its output} when the script fails.
nlohmann::json ReadBack(const std::vector<std::filesystem::path>& paths);

}  // namespace workbook_test
