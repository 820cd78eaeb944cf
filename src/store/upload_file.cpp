/*
 * Takes one document from a multipart form, checks its folder name, type and size, stores it by
 * digest, runs the record statement and answers with JSON. Each check answers and returns before
 * the store is reached. The statement comes after the store because its parameters can ask for the
 * stored name.
 */
#include <algorithm>

#include "console/console.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"
#include "store/upload_record.hpp"

namespace store {

namespace {

// An empty list allows every extension; otherwise the match is exact, with no case folding here.
bool AllowedDocument(const setting::App& app, const std::string& extension) {
  const auto& allowed = app.FileAllowType;
  return allowed.empty() || std::find(allowed.begin(), allowed.end(), extension) != allowed.end();
}

}  // namespace

void UploadFile(http::Context& c, const app::Services& services) {
  std::string id = c.param("id"), sub = c.param("name");
  logging::Info("UploadFile ", c.values, id, sub);
  const http::FormFile* file = c.form_file("file");
  if (!file) return parseFormFail(c);
  std::string optname = c.header("optname");
  // Refused before it can become part of a path below the document root.
  if (!IsPlainSegment(sub, true)) return RefuseUpload(c, "非法的目录名: " + sub);

  std::string extension = Extension(file->filename);
  if (!AllowedDocument(services.app, extension)) return RefuseUpload(c, "不支持的文件类型： " + extension);
  const std::int64_t limit = services.app.FileMaxSize;
  // The sign is tested first: cast to unsigned, a limit of -1 would become the largest value and
  // let every size pass. A limit of 0 admits empty files only.
  if (limit < 0 || file->size > static_cast<std::uint64_t>(limit))
    return RefuseUpload(c, DocumentTooLarge(services.app));

  auto upload = StoreUpload(DocumentRoot(services), sub, *file, extension);
  if (!upload) return AnswerUploadFailure(c, upload.error(), services.program_dir);
  const auto& stored = upload->stored;
  const UploadValues values{.document = true,
                            .login = c.login_name.value_or(""),
                            .client_name = file->filename,
                            .content_name = stored.name,
                            .subfolder = sub,
                            .id = id,
                            .size = file->size};
  auto result = RunRecordStatement(*services.statements, optname, c, values);
  if (!result) return AnswerUploadFailure(c, result.error(), services.program_dir);
  AnswerUpload(c, *result, stored, file->filename, file->size);
}

}  // namespace store
