/*
 * Reads a saved .xlsx back as raw XML, so that tests can check what the file itself holds.
 * ReadBookXml opens the zip, then loads the shared strings and the centred style numbers before
 * the sheets, as cells refer to both by index. While it resolves the cells it counts the uses of
 * each shared string, and SharedStringsMatchCells later compares these counts with the totals the
 * file declares. A part that is absent or cannot be parsed throws std::runtime_error.
 */
#include "indicator/xlsx_xml.hpp"

#include <unzip.h>

#include <memory>
#include <numeric>
#include <pugixml.hpp>
#include <stdexcept>

namespace indicator_test {
namespace {

struct ZipCloser {
  void operator()(void* zf) const { unzClose(zf); }
};

std::string Part(unzFile zf, const std::string& name) {
  if (unzLocateFile(zf, name.c_str(), 0) != UNZ_OK) throw std::runtime_error("no part " + name);
  if (unzOpenCurrentFile(zf) != UNZ_OK) throw std::runtime_error("cannot open " + name);
  std::string out;
  char buf[8192];
  for (int n; (n = unzReadCurrentFile(zf, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  unzCloseCurrentFile(zf);
  return out;
}

pugi::xml_document Parse(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) throw std::runtime_error("bad xml");
  return doc;
}

std::set<int> CentredStyles(const pugi::xml_document& styles) {
  std::set<int> out;
  int i = 0;
  for (auto xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
    auto align = xf.child("alignment");
    if (std::string(align.attribute("horizontal").as_string()) == "center" &&
        std::string(align.attribute("vertical").as_string()) == "center")
      out.insert(i);
    // Each xf is counted, centred or not, since a cell's s attribute is a position in this list,
    // from 0.
    ++i;
  }
  return out;
}

}  // namespace

BookXml ReadBookXml(const std::filesystem::path& path) {
  std::unique_ptr<void, ZipCloser> zf(unzOpen64(path.c_str()));
  if (!zf) throw std::runtime_error("not a zip: " + path.string());
  BookXml book;
  auto& strings = book.strings;
  auto sst = Parse(Part(zf.get(), "xl/sharedStrings.xml"));
  for (auto si : sst.child("sst").children("si")) strings.push_back(si.child("t").text().as_string());
  book.string_uses.assign(strings.size(), 0);
  book.count = sst.child("sst").attribute("count").as_ullong();
  book.unique_count = sst.child("sst").attribute("uniqueCount").as_ullong();
  const auto centred = CentredStyles(Parse(Part(zf.get(), "xl/styles.xml")));
  auto wb = Parse(Part(zf.get(), "xl/workbook.xml"));
  for (auto s : wb.child("workbook").child("sheets").children("sheet"))
    book.names.push_back(s.attribute("name").as_string());
  // Sheet parts are found by position, not through the workbook's relationships: the first name
  // belongs to sheet1.xml.
  for (std::size_t i = 0; i < book.names.size(); ++i) {
    auto doc = Parse(Part(zf.get(), "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"));
    SheetXml sheet;
    auto ws = doc.child("worksheet");
    for (auto row : ws.child("sheetData").children("row"))
      for (auto c : row.children("c")) {
        const std::string ref = c.attribute("r").as_string();
        std::string v = c.child("v").text().as_string();
        // With t="s" the value is an index into the shared strings: a v of 3 stands for
        // strings[3], and at() throws if there is no such string.
        if (std::string(c.attribute("t").as_string()) == "s") {
          const auto index = std::stoul(v);
          v = strings.at(index);
          ++book.string_uses[index];
        }
        // A styled cell without a value is stored as empty text, so it stays distinct from a cell
        // the sheet lacks.
        sheet.cells[ref] = v;
        if (centred.contains(c.attribute("s").as_int(0))) sheet.centred.insert(ref);
      }
    // One col element can cover a range: min 2 and max 4 give columns 2, 3 and 4 the same width.
    for (auto col : ws.child("cols").children("col"))
      for (int n = col.attribute("min").as_int(); n <= col.attribute("max").as_int(); ++n)
        sheet.widths[n] = col.attribute("width").as_double();
    for (auto m : ws.child("mergeCells").children("mergeCell")) sheet.merges.insert(m.attribute("ref").as_string());
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

testing::AssertionResult SharedStringsMatchCells(const BookXml& book) {
  for (std::size_t i = 0; i < book.strings.size(); ++i)
    if (book.string_uses[i] == 0)
      return testing::AssertionFailure() << "shared string " << i << " names no cell: \""
                                         << book.strings[i].substr(0, 40) << "\"";
  // Cells holding "a", "b" and "a" give 3 uses of 2 strings, so count has to be 3 and uniqueCount
  // 2.
  const auto uses = static_cast<std::size_t>(std::accumulate(book.string_uses.begin(), book.string_uses.end(), 0));
  if (book.count != uses || book.unique_count != book.strings.size())
    return testing::AssertionFailure() << "count " << book.count << " and uniqueCount " << book.unique_count << " for "
                                       << uses << " cells of " << book.strings.size() << " strings";
  return testing::AssertionSuccess();
}

}  // namespace indicator_test
