#pragma once
// The workbook at a path as an independent reader sees it (tests/data_api/read_xlsx.py).
#include <filesystem>
#include <nlohmann/json.hpp>

namespace restful_test {

// {"sheets": [...], "rows": [[...]], "types": [...]}; null when the reader fails.
nlohmann::json ReadWorkbook(const std::filesystem::path& path);

}  // namespace restful_test
