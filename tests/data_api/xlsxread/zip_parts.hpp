#pragma once
// Workbooks made by hand in tests: zip archives of the given entries, and the parts around one
// sheet of hand-written XML.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries, deflated, into a new archive at path.
void WriteZip(const std::filesystem::path& path, const Entries& entries);

// A workbook with one sheet "Sheet1" whose sheetData holds `rows`; `styles` the cellXfs and
// numFmts of xl/styles.xml, `shared` the <si> elements of the shared strings.
Entries OneSheet(const std::string& rows, const std::string& styles = "", const std::string& shared = "",
                 const std::string& workbook_pr = "");

}  // namespace xlsxtest
