#include <string>
#include <vector>

#include "api/data_api.hpp"
#include "api/upload_workbook.hpp"
#include "app/reply.hpp"
#include "e/msg.hpp"
#include "logging/console.hpp"
#include "logging/log.hpp"
#include "restful/errmsg.hpp"
#include "restful/get_data_by_sql.hpp"
#include "restful/getsql.hpp"
#include "text/ascii.hpp"

namespace api {
namespace {

// Rows read from a sheet, the header included; the rest is reported as not imported.
constexpr std::uint64_t kRowLimit = 10000;
constexpr const char* kPastLimit = "超过10000行，未导入";
constexpr const char* kNoMsg = "导入语句没有返回msg";

struct ImportForm {
  std::string name, sheetname, import_params;
};

// The form holds the body's fields first, then the query's: the first value of a field counts.
std::string FormText(const http::Context& c, const std::string& key) { return c.form_value(key).value_or(""); }

// The statement's parameter names in placeholder order: the form's list and the login name last.
std::vector<std::string> ParameterNames(const std::string& import_params) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    auto comma = import_params.find(',', start);
    names.emplace_back(text::TrimBlanks(std::string_view(import_params).substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  names.emplace_back("jwt_username");
  return names;
}

class RowImport {
 public:
  RowImport(std::string sqlstr, std::vector<std::string> names, std::string login)
      : sqlstr_(std::move(sqlstr)), names_(std::move(names)), login_(std::move(login)) {}

  void Take(util::xlsxread::Row&& row) {
    if (index_++ == 0) {
      header_ = std::move(row);
      return;
    }
    Run(row);
  }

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
  std::string ImportedSoFar() const { return "（已导入" + std::to_string(success_) + "行）"; }

 private:
  // Every name binds the cell of the rightmost column titled exactly so, NULL when there is none.
  models::Args Bind(const util::xlsxread::Row& row, nlohmann::json& record) const {
    models::Args args;
    for (const auto& name : names_) {
      if (text::IEquals(name, "jwt_username")) {
        args.emplace_back(login_);
        continue;
      }
      models::Arg arg;
      for (std::size_t col = 0; col < header_.size() && col < row.size(); ++col) {
        if (header_[col] != name) continue;
        arg = row[col];
        record[header_[col]] = row[col];
      }
      args.push_back(std::move(arg));
    }
    return args;
  }

  void Run(const util::xlsxread::Row& row) {
    nlohmann::json record = nlohmann::json::object();
    auto args = Bind(row, record);
    record["input"] = "";
    auto page = restful::getDataBySql(sqlstr_, 0, 0, "map", args);
    if (!page) return Fail(std::move(record), page.error().message);
    const auto& list = (*page)["list"];
    const nlohmann::json* msg =
        list.is_array() && !list.empty() && list[0].is_object() && list[0].contains("msg") ? &list[0]["msg"] : nullptr;
    if (msg == nullptr || !msg->is_string()) return Fail(std::move(record), kNoMsg);
    if (msg->get<std::string>() == "success") {
      ++success_;
      return;
    }
    Fail(std::move(record), restful::geterrmsg(msg->get<std::string>()));
  }

  void Fail(nlohmann::json record, const std::string& why) {
    record["error_msg"] = why;
    failed_.push_back(std::move(record));
    ++err_count_;
  }

  const std::string sqlstr_;
  const std::vector<std::string> names_;
  const std::string login_;
  util::xlsxread::Row header_;
  std::uint64_t index_ = 0;
  nlohmann::json failed_ = nlohmann::json::array();
  std::uint64_t success_ = 0, err_count_ = 0;
};

// The row indexes of the sheet as the import went through them, on one console line.
void PrintRowIndexes(std::uint64_t rows) {
  std::string line;
  for (std::uint64_t i = 0; i < rows; ++i) line += std::to_string(i) + "\t";
  if (!line.empty()) logging::WriteStdout(line);
}

}  // namespace

void ImportExcel(http::Context& c) {
  app::Reply reply{c};
  const http::FormFile* part = c.form_file("file");
  if (part == nullptr) {
    logging::WriteStderr("================== ImportExcel: the form has no file part \"file\"");
    return reply.Response(200, e::ERROR, "http: no such file");
  }
  ImportForm form{FormText(c, "name"), FormText(c, "sheetname"), FormText(c, "importParams")};
  logging::Info("ImportExcel ", c.values, c.remote_addr, form.name);

  auto statement = restful::GetSqlByNameDB(form.name);
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  auto upload = OpenUploadedWorkbook(*part);
  if (!upload) {
    logging::WriteStdout(upload.error().message);
    return reply.Response(200, e::ERROR, upload.error().message);
  }
  RowImport import(statement->sqlstr, ParameterNames(form.import_params), c.login_name.value_or(""));
  if (upload->book.HasSheet(form.sheetname)) {
    auto end = upload->book.ReadSheet(form.sheetname, kRowLimit,
                                      [&import](util::xlsxread::Row&& row) { import.Take(std::move(row)); });
    PrintRowIndexes(import.rows_read());
    // A sheet that breaks off half-way has had its first rows imported: the failure says how many.
    if (!end) return reply.Response(200, e::ERROR, end.error().message + import.ImportedSoFar());
    import.ReportPastLimit(end->rows_past_limit);
  }
  reply.Response(200, e::SUCCESS, import.Answer());
}

}  // namespace api
