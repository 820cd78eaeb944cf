/*
 * Holds the steps that document and picture uploads have in common, from the size limits and
 * refusals to the final answer. A route fills UploadValues from what StoreUpload returns;
 * RunRecordStatement then looks the statement up, binds those values by parameter name and runs
 * it, and AnswerUpload wraps the outcome. Failed stores and statements come back as errors, which
 * the route hands to AnswerUploadFailure.
 */
#include "store/upload_record.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/reply.hpp"
#include "console/console.hpp"
#include "data_api/binding.hpp"
#include "data_api/getsql.hpp"
#include "db/query.hpp"
#include "e/msg.hpp"
#include "setting/megabytes.hpp"
#include "store/stored_file.hpp"
#include "text/ascii.hpp"

namespace store {

namespace {

// The value of a name that is not one of the upload's own.
std::string RequestValue(const http::Context& c, const std::string& name) {
  // The query string wins over a form field of the same name.
  if (auto v = c.query_value(name)) return *v;
  if (auto v = c.form_value(name)) return *v;
  return "";
}

// Expects the name already lower-cased. Apart from the login, the names depend on the kind of
// upload: "docname" in a picture's statement gives nullopt here, and BindUploadParams then looks
// for it in the request.
std::optional<db_driver::Arg> OwnValue(const std::string& lower, const UploadValues& v) {
  if (lower == "username") return v.login;
  if (v.document) {
    if (lower == "docname") return v.client_name;
    if (lower == "newdocname") return v.content_name;
    if (lower == "docpath") return v.subfolder;
    if (lower == "dictid") return v.id;
    // UploadFile has already held the size to a signed 64-bit limit, so the cast keeps its value.
    if (lower == "filesize") return static_cast<std::int64_t>(v.size);
  } else {
    if (lower == "picname") return v.client_name;
    if (lower == "newpicname") return v.content_name;
    if (lower == "picpath") return v.subfolder;
  }
  return std::nullopt;
}

}  // namespace

std::string DocumentTooLarge(const setting::App& app) {
  // The division drops the remainder: a limit of one and a half megabytes is shown as 1.
  return "上传文件太大, 最大限制为" + std::to_string(app.FileMaxSize / static_cast<std::int64_t>(setting::kMiB)) +
         "(M): ";
}

std::string PictureTooLarge(const setting::App& app) {
  return "上传文件太大, 最大文件大小限制为（byte）: " + std::to_string(app.ImageMaxSize);
}

std::uint64_t UploadBodyLimit(const setting::App& app) {
  using setting::kMiB;
  // The 0 in the list keeps two negative limits from turning into a huge unsigned number.
  auto largest = static_cast<std::uint64_t>(std::max<std::int64_t>({app.FileMaxSize, app.ImageMaxSize, 0}));
  // Capping before the addition rules out a wrap. Limits of 10 MiB and 5 MiB give 11 MiB.
  return std::min(largest, std::numeric_limits<std::uint64_t>::max() - kMiB) + kMiB;
}

// Judges the declared length alone. An empty or malformed value, or one too large for 64 bits,
// gives false.
bool DeclaresOversizedUpload(const http::Context& c, const setting::App& app) {
  std::string length = c.header("Content-Length");
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
  // The end must be reached as well, since from_chars stops without an error at the first
  // non-digit: "12x" would otherwise pass as 12.
  return ec == std::errc() && end == length.data() + length.size() && n > UploadBodyLimit(app);
}

void RefuseUpload(http::Context& c, std::string_view message) { app::Reply{c}.Message(400, message); }

void parseFormFail(http::Context& c) { RefuseUpload(c, "Can not parse form"); }

// Failures after the checks travel as HTTP 200 with the error code inside the envelope, unlike the
// 400 of RefuseUpload.
void AnswerUploadFailure(http::Context& c, const e::Error& error, const std::string& program_dir) {
  app::Reply{c}.Response(200, e::ERROR, AnswerText(error, program_dir));
}

Content ContentOf(const http::FormFile& file) { return Content{file.data, file.spool}; }

e::Result<StoredUpload> StoreUpload(const std::filesystem::path& root, const std::string& sub,
                                    const http::FormFile& file, std::string_view extension) {
  auto folder = Folder::Open(root, sub, true);
  if (!folder) {
    console::WriteStdout("PathCheck err " + folder.error().message);
    return folder.error();
  }
  auto stored = StoreByDigest(*folder, ContentOf(file), extension);
  if (!stored) {
    console::WriteStdout("Create err " + stored.error().message);
    return stored.error();
  }
  // The open folder goes along with the stored name because the picture route reads the file back
  // through it to make the thumbnail.
  return StoredUpload{std::move(*folder), std::move(*stored)};
}

db_driver::Args BindUploadParams(std::string_view param_list, const http::Context& c, const UploadValues& values) {
  db_driver::Args args;
  for (const std::string& name : data_api::SplitParamNames(param_list)) {
    // The upload's own values are tried first, so a request field called "username" cannot take
    // the place of the login, even when the login is empty.
    if (auto own = OwnValue(text::Lower(name), values))
      args.push_back(std::move(*own));
    else
      args.emplace_back(RequestValue(c, name));
  }
  return args;
}

e::Result<nlohmann::json> RunRecordStatement(const std::string& optname, const http::Context& c,
                                             const UploadValues& values) {
  // Null stands for "no statement was run", which the routes treat as success.
  if (optname.empty()) return nlohmann::json(nullptr);
  auto statement = data_api::GetSqlByNameDB(optname);
  if (!statement) return statement.error();
  if (statement->sqlstr.empty()) return nlohmann::json(nullptr);
  auto result = db::ExecQuery(statement->sqlstr, BindUploadParams(statement->params, c, values));
  if (!result) console::WriteStdout("execDataBySql err " + result.error().message);
  return result;
}

void AnswerUpload(http::Context& c, const nlohmann::json& execresult, const Stored& stored, const std::string& origin,
                  std::uint64_t size) {
  nlohmann::json answer{{"execresult", execresult},
                        {"filename", stored.name},
                        {"hash", stored.digest},
                        {"origin", origin},
                        {"size", size}};
  app::Reply{c}.Bare(200, answer);
}

}  // namespace store
