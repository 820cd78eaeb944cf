/*
 * Turns fragments of hand-written XML into a small workbook archive. OneSheet wraps the fragments
 * into the six parts a workbook needs here, and WriteZip deflates such a list of names and
 * contents into a zip file. Nothing is escaped or checked on the way, so tests can also build
 * broken sheets or archives that are no workbook.
 */
#include "data_api/xlsxread/zip_parts.hpp"

#include <gtest/gtest.h>
#include <minizip/zip.h>

namespace xlsxtest {

void WriteZip(const std::filesystem::path& path, const Entries& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  // A failed ASSERT returns from WriteZip alone; the calling test goes on and meets an absent or
  // incomplete file.
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1),
              ZIP_OK);
    // The length parameter is an unsigned int, so one entry must stay below 4 GiB.
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

Entries OneSheet(const std::string& rows, const std::string& styles, const std::string& shared,
                 const std::string& workbook_pr) {
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The targets of the sheet and the styles are relative to xl/, that of the shared strings is
  // absolute, so a reader has to resolve both forms.
  return {
      {"_rels/.rels", R"(<?xml version="1.0"?><Relationships><Relationship Id="rId1" Type=")" + rel +
                          R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook" + ns + " xmlns:r=\"" + rel + "\">" + workbook_pr +
                              R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0"?><Relationships><Relationship Id="rId1" Type=")" + rel +
           R"(/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type=")" + rel +
           R"(/styles" Target="styles.xml"/><Relationship Id="rId3" Type=")" + rel +
           R"(/sharedStrings" Target="/xl/sharedStrings.xml"/></Relationships>)"},
      {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet" + ns + ">" + styles + "</styleSheet>"},
      {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst" + ns + ">" + shared + "</sst>"},
      {"xl/worksheets/sheet1.xml",
       "<?xml version=\"1.0\"?><worksheet" + ns + "><sheetData>" + rows + "</sheetData></worksheet>"},
  };
}

}  // namespace xlsxtest
