/*
 * Answers requests for stored documents and pictures. GetFileRaw takes the file name straight from
 * the route, while the other handlers take an id, read its row and serve the file that the row
 * names. ServeStored does the checking and sending, and its false result becomes the 404 answer,
 * so a client cannot tell a missing row from a missing file.
 */
#include "logging/log.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"
#include "store/stored_file.hpp"

namespace store {

namespace {

constexpr const char* kDocRow = "SELECT * FROM eq_doc where id = ? ";
constexpr const char* kPicRow = "SELECT * FROM eq_pic where id = ? ";

// The row of that id; a failed lookup counts as none.
std::optional<std::map<std::string, std::string>> Row(db_driver::Engine& engine, const char* sql,
                                                      const std::string& id) {
  auto row = RowById(engine, sql, id);
  // The lookup's error is dropped here, so a database failure also ends as a 404.
  if (!row) return std::nullopt;
  return *row;
}

}  // namespace

void GetFileRaw(http::Context& c, const app::Services& services) {
  std::string name = c.param("filename");
  logging::Info("GetFileRaw ", c.values, name);
  if (!ServeStored(c, DocumentRoot(services), "", name)) AnswerNotFound(c);
}

void DownloadFile(http::Context& c, const app::Services& services) {
  std::string id = c.param("filename");
  logging::Info("DownloadFile ", c.values, id);
  auto row = Row(services.engine(), kDocRow, id);
  // The row is read only when there is one. If "newdocname" is missing, Column gives "", which
  // ServeStored refuses as a name.
  if (!row || !ServeStored(c, DocumentRoot(services), Column(*row, "docpath"), Column(*row, "newdocname")))
    AnswerNotFound(c);
}

void GetOriginImage(http::Context& c, const app::Services& services) {
  std::string id = c.param("filename");
  logging::Info("GetOriginImage ", c.values, id);
  auto row = Row(services.engine(), kPicRow, id);
  if (!row || !ServeStored(c, PictureRoot(services), Column(*row, "picpath"), Column(*row, "newpicname")))
    AnswerNotFound(c);
}

void GetThumbnailImage(http::Context& c, const app::Services& services) {
  std::string id = c.param("filename");
  logging::Info("GetThumbnailImage ", c.values, id);
  auto row = Row(services.engine(), kPicRow, id);
  if (!row) return AnswerNotFound(c);
  std::string sub = Column(*row, "picpath"), name = Column(*row, "newpicname");
  // The full picture is tried only when the thumbnail was not served, so a picture without a
  // thumbnail still gets an answer.
  if (!ServeStored(c, ThumbnailRoot(services), sub, name) && !ServeStored(c, PictureRoot(services), sub, name))
    AnswerNotFound(c);
}

}  // namespace store
