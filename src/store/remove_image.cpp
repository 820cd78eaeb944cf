/*
 * Runs a stored statement chosen by the request and, if no eq_pic row names the picture
 * afterwards, removes the picture and its thumbnail. The statement and the count share one
 * transaction, and files are touched only after its commit. The answer carries the statement's
 * result, whatever happens to the files.
 */
#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "db/query.hpp"
#include "db/statement_store.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/removal.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"

namespace store {

namespace {

// A picture named by "picname": its subfolder ("" for the root) and its name.
struct PictureName {
  std::string sub;
  std::string name;
};

std::optional<PictureName> ParsePicname(const std::string& picname) {
  auto segments = PlainSegments(picname);
  // "a/b.png" gives subfolder "a" and name "b.png", while "b.png" alone gives "" as subfolder.
  // "a/b/c.png" has three segments and gives nothing, as the store is one folder deep.
  if (!segments || segments->size() > 2) return std::nullopt;
  if (segments->size() == 1) return PictureName{"", segments->front()};
  return PictureName{segments->front(), segments->back()};
}

db_driver::Args Positional(const nlohmann::json& body) {
  db_driver::Args args;
  // A body that is no object, or has no array under "params", gives an empty argument list rather
  // than an error.
  auto it = body.is_object() ? body.find("params") : body.end();
  if (it == body.end() || !it->is_array()) return args;
  for (const auto& value : *it) args.emplace_back(app::TextOf(value));
  return args;
}

void RemoveOne(const std::filesystem::path& root, const PictureName& picture) {
  auto folder = Folder::Open(root, picture.sub, false);
  // A folder that cannot be opened is printed like a failed removal; neither reaches the client.
  PrintRemoval(folder ? folder->RemoveFile(picture.name) : e::Status(folder.error()));
}

// The eq_pic rows that name a picture.
const char kNamingRows[] = "SELECT COUNT(*) FROM eq_pic WHERE COALESCE(picpath, '') = ? AND newpicname = ?";

std::string MessageOf(const e::Error& error) { return error.message; }

}  // namespace

void RemovePicByName(http::Context& c, const app::Services& services) {
  logging::Info("RemovePicByName ", c.values);
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  auto statement = services.statements->GetSqlByNameDB(app::Text(body, "name"));
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  // An empty statement ends the request as a success with null data, before a transaction is
  // opened or a file considered.
  if (statement->sqlstr.empty()) return reply.Response(200, e::SUCCESS, nullptr);

  RemovalTx tx(reply, services.engine(), MessageOf);
  db_driver::Session* session = tx.OpenSession();
  if (!session) return;
  auto result = db::ExecQueryT(*session, statement->sqlstr, Positional(body));
  if (!result) return tx.Fail(result.error());
  auto picture = ParsePicname(app::Text(body, "picname"));
  bool remove = false;
  // A "picname" that cannot be parsed is no failure: the statement is still committed, and no file
  // is removed.
  if (picture) {
    // Counted after the statement has run, so a row it deleted or renamed no longer holds the
    // picture back.
    auto named = StillNamed(*session, kNamingRows, picture->sub, picture->name);
    if (!named) return tx.Fail(named.error());
    remove = !*named;
  }
  if (!tx.Commit()) return;
  if (remove) {
    RemoveOne(PictureRoot(services), *picture);
    RemoveOne(ThumbnailRoot(services), *picture);
  }
  reply.Response(200, e::SUCCESS, *result);
}

}  // namespace store
