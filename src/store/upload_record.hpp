#pragma once
// What the uploads share: their refusals, the binding and run of the record statement, and the
// bare JSON answer.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "db_driver/value.hpp"
#include "e/result.hpp"
#include "http/context.hpp"
#include "setting/setting.hpp"
#include "store/folder.hpp"
#include "store/store.hpp"

namespace store {

// The refusal texts of a document and a picture above their limits.
std::string DocumentTooLarge(const setting::App& app);
std::string PictureTooLarge(const setting::App& app);
// The largest body of an upload route: the larger of FileMaxSize and ImageMaxSize, and 1 MiB
// for the rest of the form.
std::uint64_t UploadBodyLimit(const setting::App& app);
// Whether the request declares a body above UploadBodyLimit.
bool DeclaresOversizedUpload(const http::Context& c, const setting::App& app);

// HTTP 400 {"message": text}.
void RefuseUpload(http::Context& c, std::string_view message);
// The refusal of a request without a readable file part: "Can not parse form".
void parseFormFail(http::Context& c);
// The result envelope with result code 500 and the error's text (AnswerText).
void AnswerUploadFailure(http::Context& c, const e::Error& error, const std::string& program_dir);

Content ContentOf(const http::FormFile& file);

// An upload stored by its digest in the folder `sub` below `root` (made when missing).
struct StoredUpload {
  Folder folder;
  Stored stored;
};
// The failure is printed first ("PathCheck err " or "Create err " and the error).
e::Result<StoredUpload> StoreUpload(const std::filesystem::path& root, const std::string& sub,
                                    const http::FormFile& file, std::string_view extension);

// The values that the record statement's parameter names stand for; the document names and the
// picture names are set apart by `document`.
struct UploadValues {
  bool document = true;
  std::string login;         // username
  std::string client_name;   // docname / picname
  std::string content_name;  // newdocname / newpicname
  std::string subfolder;     // docpath / picpath
  std::string id;            // dictid (documents)
  std::uint64_t size = 0;    // filesize (documents), bound as an integer
};

// One value per name of the list, in order: the upload's own values by name (compared trimmed
// and lower-cased), any other name's query parameter or form field ("" when neither).
db_driver::Args BindUploadParams(std::string_view param_list, const http::Context& c, const UploadValues& values);

// Runs the statement named `optname` with the upload's values: null when the name is empty or
// names no enabled statement, else its execution result; the error of a failed lookup or run.
e::Result<nlohmann::json> RunRecordStatement(const std::string& optname, const http::Context& c,
                                             const UploadValues& values);

// HTTP 200 {"execresult", "filename", "hash", "origin", "size"}.
void AnswerUpload(http::Context& c, const nlohmann::json& execresult, const Stored& stored, const std::string& origin,
                  std::uint64_t size);

}  // namespace store
