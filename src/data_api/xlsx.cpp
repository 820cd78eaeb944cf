/*
 * Streams a query result into a temporary workbook without collecting the rows first. The engine
 * feeds SheetSink, which gets the column names once and then each row, and passes text cells to
 * the writer. Errors of the sheet are kept in the sink, apart from the engine's own, so
 * QueryByXlsx checks both before it finishes the file.
 */
#include "data_api/xlsx.hpp"

#include <string>

#include "data_api/default_text.hpp"
#include "data_api/getvalue.hpp"
#include "db/query.hpp"
#include "workbook/writer.hpp"

namespace data_api {
namespace {

// Writes each streamed row as the next sheet row; the first failure stops the writing and the
// reading of the result, and so does a result the sheet cannot hold.
class SheetSink : public db_driver::RowSink {
 public:
  SheetSink(workbook::Writer& writer, const workbook::SheetLimits& limits) : writer_(writer), limits_(limits) {}

  void columns(const std::vector<db_driver::Column>& cols) override {
    if (cols.size() > limits_.columns) {
      failed_ = e::Error{"the result has " + std::to_string(cols.size()) + " columns, more than the " +
                         std::to_string(limits_.columns) + " a sheet holds"};
      return;
    }
    columns_ = cols;
    for (std::size_t c = 0; c < cols.size() && !failed_; ++c) Put(c, cols[c].name);
    ++row_;
  }

  void row(const db_driver::Row& r) override {
    if (failed_) return;
    // The limit counts the header. With a limit of 3, rows 1 and 2 take data, and a third data row
    // is refused with a message that names 2.
    if (row_ >= limits_.rows) {
      failed_ = e::Error{"the result has more than the " + std::to_string(limits_.rows - 1) +
                         " rows a sheet holds below its header"};
      return;
    }
    for (std::size_t c = 0; c < r.size() && c < columns_.size() && !failed_; ++c) {
      auto value = getValue(r[c], columns_[c].type_name);
      // A NULL is skipped but its column still counts, so later values stay under their own
      // headers.
      if (std::holds_alternative<std::monostate>(value)) continue;
      Put(c, DefaultText(value));
    }
    ++row_;
  }

  // Tells the streaming engine that no further rows are wanted.
  bool done() const override { return failed_.has_value(); }
  const e::Status& failed() const { return failed_; }

 private:
  void Put(std::size_t col, std::string_view text) {
    if (text.empty()) return;
    // Each write replaces the status, so a later success would erase an earlier error. The loops
    // above therefore test failed_ before every call.
    failed_ = writer_.WriteText(row_, static_cast<std::uint16_t>(col), text);
  }

  workbook::Writer& writer_;
  workbook::SheetLimits limits_;
  std::vector<db_driver::Column> columns_;
  std::uint32_t row_ = 0;
  e::Status failed_;
};

}  // namespace

e::Result<file::TempFile> QueryByXlsx(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args,
                                      const workbook::SheetLimits& limits) {
  if (auto refused = db::sqlCheckParam(sql)) return *refused;
  auto file = file::TempFile::CreateInTemp("equipment-", ".xlsx");
  if (!file.ok()) return file.error();
  file->Close();  // the workbook writer opens it by name
  auto writer = workbook::Writer::Create(file->path(), "Sheet1");
  if (!writer.ok()) return writer.error();
  SheetSink sink(*writer, limits);
  if (auto err = engine.Stream(sql, args, sink)) return *err;
  // A sink that stopped early is checked separately, or a cut-off sheet could pass for a complete
  // one.
  if (sink.failed()) return *sink.failed();
  // The writer is closed before the file is handed on, and an error in closing fails the whole
  // call.
  if (auto err = writer->Close()) return *err;
  return std::move(file).value();
}

}  // namespace data_api
