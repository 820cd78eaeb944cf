#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "data_api/getsql.hpp"
#include "db/query.hpp"
#include "db/tx_guard.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"

namespace api {

namespace {

// A picture named by "picname": its subfolder ("" for the root) and its name.
struct PictureName {
  std::string sub;
  std::string name;
};

std::optional<PictureName> ParsePicname(const std::string& picname) {
  auto segments = filestore::PlainSegments(picname);
  if (!segments || segments->size() > 2) return std::nullopt;
  if (segments->size() == 1) return PictureName{"", segments->front()};
  return PictureName{segments->front(), segments->back()};
}

models::Args Positional(const nlohmann::json& body) {
  models::Args args;
  auto it = body.is_object() ? body.find("params") : body.end();
  if (it == body.end() || !it->is_array()) return args;
  for (const auto& value : *it) args.emplace_back(restful::TextOf(value));
  return args;
}

void RemoveOne(const std::filesystem::path& root, const PictureName& picture) {
  auto folder = filestore::Folder::Open(root, picture.sub, false);
  e::Status err = folder ? folder->RemoveFile(picture.name) : e::Status(folder.error());
  logging::WriteStdout(err ? "file remove Error!\n" + err->message : "file remove OK!");
}

// Whether an eq_pic row still names the picture.
e::Result<bool> StillNamed(models::Session& session, const PictureName& picture) {
  auto rs = session.Query("SELECT COUNT(*) FROM eq_pic WHERE COALESCE(picpath, '') = ? AND newpicname = ?",
                          {picture.sub, picture.name});
  if (!rs) return rs.error();
  const auto* n = rs->rows.empty() ? nullptr : std::get_if<std::int64_t>(&rs->rows[0][0]);
  return n == nullptr || *n > 0;
}

}  // namespace

void RemovePicByName(http::Context& c, const app::Services& services) {
  logging::Info("RemovePicByName ", c.values);
  app::Reply reply{c};
  auto read = restful::ReadJsonBody(c);
  if (read.refused) return c.status_only(static_cast<int>(read.refused));
  auto& body = read.value;
  auto statement = restful::GetSqlByNameDB(restful::Text(body, "name"));
  if (!statement) return reply.Response(200, e::ERROR, statement.error().message);
  if (statement->sqlstr.empty()) return reply.Response(200, e::SUCCESS, nullptr);

  restful::TxGuard tx(*services.engine, restful::Notice::Console);
  auto fail = [&](const e::Error& error) {
    tx.Fail(error);
    reply.Response(200, e::ERROR, error.message);
  };
  if (!tx.session()) return fail(tx.watched().value_or(e::Error{"no database session"}));
  auto result = restful::ExecQueryT(*tx.session(), statement->sqlstr, Positional(body));
  if (!result) return fail(result.error());
  auto picture = ParsePicname(restful::Text(body, "picname"));
  bool remove = false;
  if (picture) {
    auto named = StillNamed(*tx.session(), *picture);
    if (!named) return fail(named.error());
    remove = !*named;
  }
  if (auto err = tx.Commit()) return reply.Response(200, e::ERROR, err->message);
  if (remove) {
    RemoveOne(PictureRoot(services), *picture);
    RemoveOne(ThumbnailRoot(services), *picture);
  }
  reply.Response(200, e::SUCCESS, *result);
}

}  // namespace api
