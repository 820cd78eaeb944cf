#include "workbook/writer.hpp"

#include <xlsxwriter.h>

#include <utility>

namespace workbook {
namespace {

constexpr std::size_t kMaxCellChars = 32767;

e::Error Failed(const char* what, lxw_error err) { return e::Error{std::string(what) + ": " + lxw_strerror(err)}; }

// The text cut to the most characters a cell holds (UTF-8 characters, not bytes).
std::string_view CellSized(std::string_view text) {
  if (text.size() <= kMaxCellChars) return text;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == kMaxCellChars) return text.substr(0, i);
  }
  return text;
}

}  // namespace

e::Result<Writer> Writer::Create(const std::filesystem::path& path, const std::string& sheet_name) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (!book) return e::Error{"workbook: cannot be created"};
  lxw_worksheet* sheet = workbook_add_worksheet(book, sheet_name.c_str());
  if (!sheet) {
    workbook_close(book);
    return e::Error{"workbook: sheet cannot be added"};
  }
  return Writer(book, sheet);
}

Writer::Writer(Writer&& other) noexcept
    : book_(std::exchange(other.book_, nullptr)), sheet_(std::exchange(other.sheet_, nullptr)) {}

Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) {
    (void)Close();  // an owner that wants the error closes first
    book_ = std::exchange(other.book_, nullptr);
    sheet_ = std::exchange(other.sheet_, nullptr);
  }
  return *this;
}

Writer::~Writer() { (void)Close(); }  // an owner that wants the error closes first

e::Status Writer::WriteText(std::uint32_t row, std::uint16_t col, std::string_view text) {
  if (!sheet_) return e::Error{"workbook: already closed"};
  const std::string cell(CellSized(text));
  if (auto err = worksheet_write_string(sheet_, row, col, cell.c_str(), nullptr); err != LXW_NO_ERROR)
    return Failed("workbook cell", err);
  return std::nullopt;
}

e::Status Writer::Close() {
  if (!book_) return std::nullopt;
  auto err = workbook_close(std::exchange(book_, nullptr));
  sheet_ = nullptr;
  if (err != LXW_NO_ERROR) return Failed("workbook", err);
  return std::nullopt;
}

}  // namespace workbook
