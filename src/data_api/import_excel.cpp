#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/reply.hpp"
#include "console/console.hpp"
#include "data_api/data_api.hpp"
#include "data_api/get_data_by_sql.hpp"
#include "data_api/getsql.hpp"
#include "data_api/upload_workbook.hpp"
#include "db/errmsg.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "setting/megabytes.hpp"
#include "text/ascii.hpp"

namespace data_api {
namespace {

// Rows read from a sheet, the header included; the rest is reported as not imported.
constexpr std::uint64_t kRowLimit = 10000;
constexpr const char* kPastLimit = "超过10000行，未导入";
constexpr const char* kNoMsg = "导入语句没有返回msg";
constexpr std::int64_t kDefaultTextLimitMb = 64;

// Names of importParams at most: the columns a sheet can hold.
constexpr std::size_t kMaxImportParams = 16384;

struct ImportForm {
  std::string name, sheetname;
  std::string_view import_params;  // the form's own text
};

// The form holds the body's fields first, then the query's: the first value of a field counts.
std::string FormText(const http::Context& c, const std::string& key) { return c.form_value(key).value_or(""); }

std::string_view FormView(const http::Context& c, const std::string& key) {
  auto it = c.form.find(key);
  return it == c.form.end() ? std::string_view() : std::string_view(it->second);
}

e::Status CheckParameterCount(std::string_view import_params) {
  if (static_cast<std::size_t>(std::count(import_params.begin(), import_params.end(), ',')) < kMaxImportParams)
    return std::nullopt;
  return e::Error{"importParams 超过 " + std::to_string(kMaxImportParams) + " 个列名（工作表的列数上限）"};
}

// The statement's parameter names in placeholder order: the form's list and the login name last.
std::vector<std::string> ParameterNames(std::string_view import_params) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(std::count(import_params.begin(), import_params.end(), ',')) + 2);
  std::size_t start = 0;
  for (;;) {
    auto comma = import_params.find(',', start);
    names.emplace_back(text::TrimBlanks(import_params.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  names.emplace_back("jwt_username");
  return names;
}

// Bytes of a failed row's input its record keeps: column titles and cell texts, and a share for
// every column, so that neither long cells nor many columns make the report grow.
constexpr std::size_t kRecordInput = 4096;
constexpr std::size_t kRecordColumnCost = 32;

// The leading bytes of UTF-8 text, cut before a character that does not fit whole.
std::string_view CutText(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

class RowImport {
 public:
  RowImport(std::string sqlstr, std::vector<std::string> names, std::string login, std::uint64_t text_limit)
      : sqlstr_(std::move(sqlstr)), names_(std::move(names)), login_(std::move(login)), text_limit_(text_limit) {}

  // Once stopped, later rows are neither run nor reported.
  void Take(xlsxread::Row&& row) {
    if (stopped_) return;
    if (index_++ == 0) return TakeHeader(std::move(row));
    Run(row);
  }
  const e::Status& stopped() const { return stopped_; }

  // Rows the sheet held past the limit: one record, each of them counted as failed.
  void ReportPastLimit(std::uint64_t rows) {
    if (rows == 0) return;
    failed_.push_back(nlohmann::json{{"error_msg", kPastLimit}, {"input", ""}});
    err_count_ += rows;
  }

  nlohmann::json Answer() const {
    return nlohmann::json{{"result", failed_}, {"success", success_}, {"err_count", err_count_}};
  }
  std::uint64_t rows_read() const { return index_; }
  // What a read that broke off had done: the data rows whose statement ran, and those imported.
  std::string RunSoFar() const {
    return "（已运行" + std::to_string(success_ + err_count_) + "行，其中导入" + std::to_string(success_) +
           "行，其后的行未运行）";
  }

 private:
  // Column title -> cell text of the rightmost such column the row reaches.
  using Matched = std::map<std::string_view, std::string_view>;

  // Every name's columns, left to right, looked up once for all rows.
  void TakeHeader(xlsxread::Row&& header) {
    header_ = std::move(header);
    columns_.assign(names_.size(), {});
    for (std::size_t i = 0; i < names_.size(); ++i)
      for (std::size_t col = 0; col < header_.size(); ++col)
        if (header_[col] == names_[i]) columns_[i].push_back(col);
  }

  // Every name binds the cell of the rightmost column titled exactly so, NULL when there is none.
  // The cell text bound over all rows counts against the import's limit, as the text read does:
  // past it the row is not run and the import stops.
  std::optional<db_driver::Args> Bind(const xlsxread::Row& row, Matched& matched) {
    db_driver::Args args;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (text::IEquals(names_[i], "jwt_username")) {
        args.emplace_back(login_);
        continue;
      }
      const auto& cols = columns_[i];
      auto past = std::lower_bound(cols.begin(), cols.end(), row.size());
      if (past == cols.begin()) {
        args.emplace_back();
        continue;
      }
      std::string_view cell = row[*(past - 1)];
      if (cell.size() > text_limit_ - text_bound_) return StopAtBound();
      text_bound_ += cell.size();
      args.emplace_back(std::string(cell));
      matched[names_[i]] = cell;
    }
    return args;
  }
  std::nullopt_t StopAtBound() {
    stopped_ = e::Error{"the cell text bound for the statement exceeds " + std::to_string(text_limit_) +
                        " bytes at row " + std::to_string(index_)};
    return std::nullopt;
  }

  void Run(const xlsxread::Row& row) {
    Matched matched;
    auto bound = Bind(row, matched);
    if (!bound) return;
    const db_driver::Args& args = *bound;
    auto page = getDataBySql(sqlstr_, 0, 0, "map", args);
    if (!page) return Fail(matched, page.error().message);
    const auto& list = (*page)["list"];
    const nlohmann::json* msg =
        list.is_array() && !list.empty() && list[0].is_object() && list[0].contains("msg") ? &list[0]["msg"] : nullptr;
    if (msg == nullptr || !msg->is_string()) return Fail(matched, kNoMsg);
    if (msg->get<std::string>() == "success") {
      ++success_;
      return;
    }
    Fail(matched, db::geterrmsg(msg->get<std::string>()));
  }

  // The row's matched cells under their titles, as far as kRecordInput reaches.
  static nlohmann::json InputRecord(const Matched& matched) {
    nlohmann::json record = nlohmann::json::object();
    std::size_t left = kRecordInput;
    for (const auto& [title, cell] : matched) {
      if (title.size() + kRecordColumnCost > left) break;
      left -= title.size() + kRecordColumnCost;
      std::string_view kept = CutText(cell, left);
      left -= kept.size();
      record[std::string(title)] = std::string(kept);
    }
    record["input"] = "";
    return record;
  }

  void Fail(const Matched& matched, const std::string& why) {
    nlohmann::json record = InputRecord(matched);
    record["error_msg"] = why;
    failed_.push_back(std::move(record));
    ++err_count_;
  }

  const std::string sqlstr_;
  const std::vector<std::string> names_;
  const std::string login_;
  xlsxread::Row header_;
  std::vector<std::vector<std::size_t>> columns_;  // by name: the header's columns titled so
  const std::uint64_t text_limit_;
  std::uint64_t text_bound_ = 0;
  e::Status stopped_;
  std::uint64_t index_ = 0;
  nlohmann::json failed_ = nlohmann::json::array();
  std::uint64_t success_ = 0, err_count_ = 0;
};

// Bytes of cell text one import reads: the setting in megabytes, 64 when not above 0.
std::uint64_t SheetTextLimit(const setting::Server& server) {
  return setting::LimitBytes(server.ImportTextLimit, kDefaultTextLimitMb);
}

// The row indexes of the sheet as the import went through them, on one console line.
void PrintRowIndexes(std::uint64_t rows) {
  std::string line;
  for (std::uint64_t i = 0; i < rows; ++i) line += std::to_string(i) + "\t";
  if (!line.empty()) console::WriteStdout(line);
}

}  // namespace

void ImportExcel(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  const http::FormFile* part = c.form_file("file");
  if (part == nullptr) {
    console::WriteStderr("================== ImportExcel: the form has no file part \"file\"");
    return reply.Response(200, e::ERROR, "http: no such file");
  }
  ImportForm form{FormText(c, "name"), FormText(c, "sheetname"), FormView(c, "importParams")};
  logging::Info("ImportExcel ", c.values, c.remote_addr, form.name);
  if (auto err = CheckParameterCount(form.import_params)) return reply.Response(200, e::ERROR, err->message);

  auto statement = GetSqlByNameDB(form.name);
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  auto upload = OpenUploadedWorkbook(*part);
  if (!upload) {
    console::WriteStdout(upload.error().message);
    return reply.Response(200, e::ERROR, upload.error().message);
  }
  RowImport import(statement->sqlstr, ParameterNames(form.import_params), c.login_name.value_or(""),
                   SheetTextLimit(services.server));
  if (upload->book.HasSheet(form.sheetname)) {
    const xlsxread::SheetLimits limits{kRowLimit, SheetTextLimit(services.server)};
    auto end =
        upload->book.ReadSheet(form.sheetname, limits, [&import](xlsxread::Row&& row) { import.Take(std::move(row)); });
    PrintRowIndexes(import.rows_read());
    // A sheet that breaks off half-way, or at a bound, has had its first rows run: the failure
    // says how many, and no later row runs.
    if (!end) return reply.Response(200, e::ERROR, end.error().message + import.RunSoFar());
    if (import.stopped()) return reply.Response(200, e::ERROR, import.stopped()->message + import.RunSoFar());
    import.ReportPastLimit(end->rows_past_limit);
  }
  reply.Response(200, e::SUCCESS, import.Answer());
}

}  // namespace data_api
