#include "app/reply.hpp"
#include "console/console.hpp"
#include "db/tx_guard.hpp"
#include "db/value_text.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"
#include "store/stored_file.hpp"

namespace api {

namespace {

struct Document {
  std::string sub;
  std::string name;
};

// The row's document, locked until the transaction ends.
e::Result<Document> LockedRow(models::Session& session, const std::string& id) {
  auto rs = session.Query("SELECT * FROM eq_doc where id = ? FOR UPDATE", {id});
  if (!rs) return rs.error();
  if (rs->rows.empty()) return e::Error{"no eq_doc row with id " + id};
  Document doc;
  for (std::size_t i = 0; i < rs->columns.size(); ++i) {
    if (rs->columns[i].name == "docpath") doc.sub = restful::CellText(rs->rows[0][i]);
    if (rs->columns[i].name == "newdocname") doc.name = restful::CellText(rs->rows[0][i]);
  }
  return doc;
}

// Whether another eq_doc row names the same file.
e::Result<bool> StillNamed(models::Session& session, const Document& doc) {
  auto rs = session.Query("SELECT COUNT(*) FROM eq_doc WHERE COALESCE(docpath, '') = ? AND newdocname = ?",
                          {doc.sub, doc.name});
  if (!rs) return rs.error();
  const auto* n = rs->rows.empty() ? nullptr : std::get_if<std::int64_t>(&rs->rows[0][0]);
  return n == nullptr || *n > 0;
}

}  // namespace

void RemoveFileByName(http::Context& c, const app::Services& services) {
  std::string id = c.param("id");
  logging::Info("RemoveFileByName ", c.values, id);
  app::Reply reply{c};
  restful::TxGuard tx(*services.engine, restful::Notice::Console);
  auto fail = [&](const e::Error& error) {
    tx.Fail(error);
    reply.Response(200, e::ERROR, AnswerText(error));
  };
  if (!tx.session()) return fail(tx.watched().value_or(e::Error{"no database session"}));
  auto doc = LockedRow(*tx.session(), id);
  if (!doc) return fail(doc.error());
  auto folder = filestore::Folder::Open(DocumentRoot(services), doc->sub, false);
  if (!folder) return fail(folder.error());
  if (!folder->OpenFile(doc->name).is_open())
    return fail(e::Error{"remove " + (folder->path() / doc->name).string() + ": no such file"});
  auto deleted = tx.session()->Exec("delete FROM eq_doc where id = ? ", {id});
  if (!deleted) return fail(deleted.error());
  auto named = StillNamed(*tx.session(), *doc);
  if (!named) return fail(named.error());
  if (auto err = tx.Commit()) return reply.Response(200, e::ERROR, err->message);
  if (!*named) {
    if (auto err = folder->RemoveFile(doc->name)) {
      logging::WriteStdout("file remove Error!\n" + err->message);
      return reply.Response(200, e::ERROR, AnswerText(*err));
    }
  }
  logging::WriteStdout("file remove OK!");
  reply.Response(200, e::SUCCESS, "OK");
}

}  // namespace api
