#include <fcntl.h>
#include <sys/stat.h>

#include "app/reply.hpp"
#include "console/console.hpp"
#include "e/msg.hpp"
#include "http/multipart.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/store.hpp"
#include "store/store_api.hpp"
#include "store/upload_record.hpp"

namespace store {

namespace {

// A name of the working directory that an upload may take: a new one, or a plain file that
// cannot be run (the program's own executable may lie there).
e::Status MayReplace(const Folder& folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
    return e::Error{"open " + name + ": file exists and may not be replaced"};
  return std::nullopt;
}

// Saves the file under the last segment of its client name.
e::Status SaveOne(const Folder& folder, const http::FormFile& file) {
  std::string name(LastSegment(file.filename));
  if (!IsPlainSegment(name, false)) return e::Error{"open " + name + ": invalid file name"};
  if (auto err = MayReplace(folder, name)) return err;
  return StoreAs(folder, ContentOf(file), name);
}

}  // namespace

void UploadFiles(http::Context& c, const app::Services& /*services*/) {
  logging::Info("UploadFiles ", c.values);
  app::Reply reply{c};
  if (!http::FormDataBoundary(c.header("Content-Type")))
    return reply.Response(200, e::ERROR_IMPORT_FAIL, "request Content-Type isn't multipart/form-data");
  auto folder = Folder::Open(".", "", false);
  if (!folder) return reply.Response(200, e::ERROR_IMPORT_FAIL, folder.error().message);
  for (const auto& file : c.files) {
    if (file.field != "upload") continue;
    console::WriteStdout(file.filename);
    if (auto err = SaveOne(*folder, file)) return reply.Response(200, e::ERROR_IMPORT_FAIL, err->message);
    reply.Response(200, e::SUCCESS, "upload successful \n");
  }
  if (!c.written()) reply.Empty(200);
}

}  // namespace store
