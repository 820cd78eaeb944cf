/*
 * Turns the in-memory book into a workbook file. WriteBook walks the sheets and hands widths,
 * merges, values and centred blanks to the workbook writer, stopping at the first error. SaveBook
 * runs that against a temporary file in the target's folder and renames it last, and SaveDownload
 * puts the folder check in front and prints failures.
 */
#include "indicator/save.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "file/temp_file.hpp"
#include "indicator/paths.hpp"
#include "workbook/book_writer.hpp"

namespace indicator {
namespace {

using workbook::CellStyle;

// All four bounds are inclusive. Without a range the answer is false, which makes the whole sheet
// plain.
bool Inside(const std::optional<Range>& r, std::uint32_t row, std::uint16_t col) {
  return r && row >= r->first_row && row <= r->last_row && col >= r->first_col && col <= r->last_col;
}

e::Status WriteCell(workbook::BookSheet& ws, std::uint32_t row, std::uint16_t col, const CellValue& v,
                    CellStyle style) {
  if (const auto* text = std::get_if<std::string>(&v)) return ws.WriteText(row, col, *text, style);
  const auto* i = std::get_if<std::int64_t>(&v);
  // A value that is neither text nor an integer must be a double, as std::get throws otherwise.
  // Integers above 2^53 may be rounded by the cast.
  return ws.WriteNumber(row, col, i ? static_cast<double>(*i) : std::get<double>(v), style);
}

// A merged range reads as its first cell; its other cells are blank in the first cell's style.
e::Status WriteMerge(workbook::BookSheet& ws, const Range& m, CellStyle style) {
  if (auto err = ws.Merge({m.first_row, m.last_row, m.first_col, m.last_col})) return err;
  for (auto row = m.first_row; row <= m.last_row; ++row)
    for (auto col = m.first_col; col <= m.last_col; ++col)
      if (auto err = ws.WriteBlank(row, col, style)) return err;
  return std::nullopt;
}

e::Status WriteSheet(workbook::BookWriter& book, const Sheet& sheet) {
  auto added = book.AddSheet(sheet.name());
  if (!added) return added.error();
  workbook::BookSheet& ws = **added;
  for (const auto& w : sheet.widths())
    if (auto err = ws.SetWidth(w.first_col, w.last_col, w.width)) return err;
  const auto& range = sheet.centred();
  const auto style = [&](std::uint32_t row, std::uint16_t col) {
    return Inside(range, row, col) ? CellStyle::kCentred : CellStyle::kPlain;
  };
  // Merges go before values: WriteMerge blanks the whole range, its first cell included, and the
  // loop over the cells then puts the value there.
  for (const auto& m : sheet.merges())
    if (auto err = WriteMerge(ws, m, style(m.first_row, m.first_col))) return err;
  for (const auto& [at, value] : sheet.cells())
    if (auto err = WriteCell(ws, at.first, at.second, value, style(at.first, at.second))) return err;
  if (!range) return std::nullopt;
  // Gives the empty cells of the centred range their style. Cells with a value are skipped, since
  // a blank would take the place of what was just written.
  for (auto row = range->first_row; row <= range->last_row; ++row)
    for (auto col = range->first_col; col <= range->last_col; ++col)
      if (!sheet.cells().contains({row, col}))
        if (auto err = ws.WriteBlank(row, col, CellStyle::kCentred)) return err;
  return std::nullopt;
}

e::Status WriteBook(const Book& book, const std::filesystem::path& path) {
  workbook::BookWriter out;
  for (const auto& sheet : book.sheets())
    if (auto err = WriteSheet(out, sheet)) return err;
  return out.Save(path);
}

}  // namespace

e::Status SaveBook(const Book& book, const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  // A bare file name has an empty parent, for which the current folder is opened.
  file::File dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_open()) return e::Error{"workbook folder " + folder.string() + ": " + std::strerror(errno)};
  // Being in the target's own folder keeps the rename within one file system.
  auto temp = file::TempFile::CreateAt(dir, folder, ".building-");
  if (!temp.ok()) return temp.error();
  temp->Close();  // the workbook writer opens it by name
  if (auto err = WriteBook(book, temp->path())) return err;
  return temp->RenameTo(target.filename().string(), 0644);
}

e::Result<std::filesystem::path> SaveDownload(const Book& book, const std::filesystem::path& target) {
  // A failed check does not end the save: SaveBook opens the folder itself, and its result is the
  // one returned.
  if (auto err = PathCheck(target.parent_path().string())) console::WriteStderr("PathCheck err " + err->message);
  if (auto err = SaveBook(book, target)) {
    console::WriteStderr(err->message);
    return *err;
  }
  return target;
}

}  // namespace indicator
