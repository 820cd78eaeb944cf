#include "indicator/save.hpp"

#include <fcntl.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "console/console.hpp"
#include "file/temp_file.hpp"
#include "indicator/paths.hpp"
#include "workbook/cell_text.hpp"

namespace indicator {
namespace {

e::Error Failed(const std::string& what, lxw_error err) { return e::Error{what + ": " + lxw_strerror(err)}; }
e::Status CellWritten(lxw_error err) { return err ? Failed("workbook cell", err) : e::Status(); }

bool Inside(const std::optional<Range>& r, std::uint32_t row, std::uint16_t col) {
  return r && row >= r->first_row && row <= r->last_row && col >= r->first_col && col <= r->last_col;
}

// Closes a workbook not yet closed (a failed build), so its handles and memory go.
struct BookCloser {
  void operator()(lxw_workbook* book) const { workbook_close(book); }
};
using BookPtr = std::unique_ptr<lxw_workbook, BookCloser>;

// The most characters the writer takes in a string it is given (its LXW_STR_MAX), counted as
// code points of the text handed to it, each of a _xHHHH_ form's seven included.
constexpr std::size_t kWriterMaxChars = 32767;

std::size_t WriterChars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// A text within a cell's bound (CheckCell) whose written form passes what the writer takes: the
// cell is written with a stand-in, then pointed at the text put into the workbook's shared
// strings through the writer's own lookup, which sets no bound.
e::Status WriteLongText(lxw_worksheet* ws, std::uint32_t row, std::uint16_t col, const char* text, lxw_format* fmt) {
  if (auto err = CellWritten(worksheet_write_string(ws, row, col, " ", fmt))) return err;
  lxw_row* in_row = lxw_worksheet_find_row(ws, row);
  lxw_cell* cell = in_row ? lxw_worksheet_find_cell_in_row(in_row, col) : nullptr;
  if (!cell || cell->type != STRING_CELL || !ws->sst) return e::Error{"workbook cell: not a shared string"};
  const sst_element* shared = lxw_get_sst_index(ws->sst, text, LXW_FALSE);
  if (!shared) return Failed("workbook cell", LXW_ERROR_MEMORY_MALLOC_FAILED);
  cell->u.string_id = static_cast<std::int32_t>(shared->index);
  --ws->sst->string_count;  // the stand-in's use, which no cell makes now
  return std::nullopt;
}

// A text goes to the writer as a cell's string is written (workbook::CellText): the writer
// escapes only &, < and >, and controls it finds.
e::Status WriteText(lxw_worksheet* ws, std::uint32_t row, std::uint16_t col, const std::string& text, lxw_format* fmt) {
  if (text.empty()) return CellWritten(worksheet_write_blank(ws, row, col, fmt));
  std::string scratch;  // holds the text written when it differs from the value
  const auto written = workbook::CellText(text, scratch);
  const char* c_text = written.data() == text.data() ? text.c_str() : scratch.c_str();
  if (WriterChars(written) > kWriterMaxChars) return WriteLongText(ws, row, col, c_text, fmt);
  return CellWritten(worksheet_write_string(ws, row, col, c_text, fmt));
}

e::Status WriteCell(lxw_worksheet* ws, std::uint32_t row, std::uint16_t col, const CellValue& v, lxw_format* fmt) {
  if (const auto* text = std::get_if<std::string>(&v)) return WriteText(ws, row, col, *text, fmt);
  const auto* i = std::get_if<std::int64_t>(&v);
  return CellWritten(worksheet_write_number(ws, row, col, i ? static_cast<double>(*i) : std::get<double>(v), fmt));
}

e::Status WriteSheet(lxw_workbook* book, const Sheet& sheet, lxw_format* centred) {
  lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name().c_str());
  if (!ws) return e::Error{"workbook: sheet " + sheet.name() + " cannot be added"};
  for (const auto& w : sheet.widths())
    if (auto err = worksheet_set_column(ws, w.first_col, w.last_col, w.width, nullptr))
      return Failed("workbook column width", err);
  const auto& range = sheet.centred();
  for (const auto& m : sheet.merges()) {
    lxw_format* fmt = Inside(range, m.first_row, m.first_col) ? centred : nullptr;
    if (auto err = worksheet_merge_range(ws, m.first_row, m.first_col, m.last_row, m.last_col, "", fmt))
      return Failed("workbook merge", err);
  }
  for (const auto& [at, value] : sheet.cells()) {
    lxw_format* fmt = Inside(range, at.first, at.second) ? centred : nullptr;
    if (auto err = WriteCell(ws, at.first, at.second, value, fmt)) return err;
  }
  if (!range) return std::nullopt;
  for (auto row = range->first_row; row <= range->last_row; ++row)
    for (auto col = range->first_col; col <= range->last_col; ++col)
      if (!sheet.cells().contains({row, col})) worksheet_write_blank(ws, row, col, centred);
  return std::nullopt;
}

e::Status WriteBook(const Book& book, const std::filesystem::path& path) {
  BookPtr wb(workbook_new(path.c_str()));
  if (!wb) return e::Error{"workbook: cannot be created"};
  lxw_format* centred = workbook_add_format(wb.get());
  if (!centred) return e::Error{"workbook: the centred style cannot be made"};
  format_set_align(centred, LXW_ALIGN_CENTER);
  format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
  for (const auto& sheet : book.sheets())
    if (auto err = WriteSheet(wb.get(), sheet, centred)) return err;
  if (auto err = workbook_close(wb.release())) return Failed("workbook", err);
  return std::nullopt;
}

}  // namespace

e::Status SaveBook(const Book& book, const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  file::File dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.is_open()) return e::Error{"workbook folder " + folder.string() + ": " + std::strerror(errno)};
  auto temp = file::TempFile::CreateAt(dir, folder, ".building-");
  if (!temp.ok()) return temp.error();
  temp->Close();  // the workbook writer opens it by name
  if (auto err = WriteBook(book, temp->path())) return err;
  return temp->RenameTo(target.filename().string(), 0644);
}

e::Result<std::filesystem::path> SaveDownload(const Book& book, const std::filesystem::path& target) {
  if (auto err = PathCheck(target.parent_path().string())) console::WriteStderr("PathCheck err " + err->message);
  if (auto err = SaveBook(book, target)) {
    console::WriteStderr(err->message);
    return *err;
  }
  return target;
}

}  // namespace indicator
