/*
 * Takes one picture from a multipart form, stores it by digest, makes its thumbnail, then runs the
 * record statement and answers with JSON. The "optname" header serves twice: as the subfolder of
 * both picture and thumbnail, and as the name of the record statement. A thumbnail that fails is
 * logged and printed but does not stop the upload, and the answer does not mention it.
 */
#include "console/console.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"
#include "store/thumbnail.hpp"
#include "store/thumbnail_budget.hpp"
#include "store/upload_record.hpp"
#include "text/ascii.hpp"

namespace store {

namespace {

// A setting of zero or less gives a side of 0. Such a box has no area, so scaling fails and the
// byte copy below is stored instead.
Size ThumbnailBox(const setting::App& app) {
  auto side = [](std::int64_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; };
  return {side(app.ThumbnailMaxWidth), side(app.ThumbnailMaxHeight)};
}

// The thumbnail in the thumbnail folder of the same subfolder; a byte copy of the picture when
// it cannot be scaled.
void MakeThumbnail(const app::Services& services, const Folder& pictures, const http::FormFile& file,
                   const std::string& sub, const std::string& name) {
  auto thumbnails = Folder::Open(ThumbnailRoot(services), sub, true);
  if (!thumbnails) {
    logging::Error("thumbnailify_err", thumbnails.error().message);
    console::WriteStdout("thumbnailify PathCheck err " + thumbnails.error().message);
    return;
  }
  // The error may mean an unreadable picture, but also that the shared budget had no room before
  // the deadline; both lead to the copy.
  auto err = Thumbnailify(pictures, name, *thumbnails, ThumbnailBox(services.app), *services.thumbnails,
                          ThumbnailDeadline(services.server));
  if (!err) return;
  logging::Error("thumbnailify_err", err->message);
  console::WriteStderr((thumbnails->path() / name).string());
  // Copied from the upload itself under the stored picture's name, so the thumbnail can still be
  // found by that name.
  if (auto copy = StoreAs(*thumbnails, ContentOf(file), name))
    console::WriteStdout("CreateThumbnail err " + copy->message);
}

}  // namespace

void UploaderImage(http::Context& c, const app::Services& services) {
  logging::Info("UploaderImage ", c.values);
  const http::FormFile* file = c.form_file("file");
  if (!file) return parseFormFail(c);
  std::string optname = c.header("optname");
  if (!IsPlainSegment(optname, true)) return RefuseUpload(c, "非法的目录名: " + optname);

  // Lower-cased before both the check and the store, so "A.JPG" is treated as ".jpg".
  std::string extension = text::Lower(Extension(file->filename));
  if (!IsImage(extension)) return RefuseUpload(c, "不支持的上传文件类型: " + extension);
  const std::int64_t limit = services.app.ImageMaxSize;
  // A negative limit refuses every picture; without the first test the cast would make it a huge
  // one.
  if (limit < 0 || file->size > static_cast<std::uint64_t>(limit))
    return RefuseUpload(c, PictureTooLarge(services.app));

  auto upload = StoreUpload(PictureRoot(services), optname, *file, extension);
  if (!upload) return AnswerUploadFailure(c, upload.error(), services.program_dir);
  const auto& stored = upload->stored;
  // Must follow the store, because the scaling opens the stored picture by name in its folder.
  MakeThumbnail(services, upload->folder, *file, optname, stored.name);
  // With document false, "dictid" and "filesize" are not answered from these values; a statement
  // that lists them gets the request's own.
  const UploadValues values{.document = false,
                            .login = c.login_name.value_or(""),
                            .client_name = file->filename,
                            .content_name = stored.name,
                            .subfolder = optname,
                            .id = "",
                            .size = file->size};
  auto result = RunRecordStatement(*services.statements, optname, c, values);
  if (!result) return AnswerUploadFailure(c, result.error(), services.program_dir);
  AnswerUpload(c, *result, stored, file->filename, file->size);
}

}  // namespace store
