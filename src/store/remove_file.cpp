/*
 * Deletes a document's row and then its file, in an order that lets every database step be undone.
 * The row is locked and read, the file is looked up, the row is deleted, and the remaining rows
 * are counted. Only after the commit is the file removed, and only if no other row names it.
 */
#include "app/reply.hpp"
#include "db/value_text.hpp"
#include "e/msg.hpp"
#include "logging/log.hpp"
#include "store/folder.hpp"
#include "store/removal.hpp"
#include "store/store_api.hpp"
#include "store/store_roots.hpp"
#include "store/stored_file.hpp"

namespace store {

namespace {

struct Document {
  std::string sub;
  std::string name;
};

// The row's document, locked until the transaction ends.
e::Result<Document> LockedRow(db_driver::Session& session, const std::string& id) {
  // The lock makes a second removal of the same id wait here until this transaction ends.
  auto rs = session.Query("SELECT * FROM eq_doc where id = ? FOR UPDATE", {id});
  if (!rs) return rs.error();
  if (rs->rows.empty()) return e::Error{"no eq_doc row with id " + id};
  Document doc;
  for (std::size_t i = 0; i < rs->columns.size(); ++i) {
    if (rs->columns[i].name == "docpath") doc.sub = db::CellText(rs->rows[0][i]);
    if (rs->columns[i].name == "newdocname") doc.name = db::CellText(rs->rows[0][i]);
  }
  return doc;
}

// The eq_doc rows that name a file.
const char kNamingRows[] = "SELECT COUNT(*) FROM eq_doc WHERE COALESCE(docpath, '') = ? AND newdocname = ?";

}  // namespace

void RemoveFileByName(http::Context& c, const app::Services& services) {
  std::string id = c.param("id");
  logging::Info("RemoveFileByName ", c.values, id);
  app::Reply reply{c};
  auto text = [&services](const e::Error& error) { return AnswerText(error, services.program_dir); };
  RemovalTx tx(reply, services.engine(), text);
  db_driver::Session* session = tx.OpenSession();
  if (!session) return;
  auto doc = LockedRow(*session, id);
  if (!doc) return tx.Fail(doc.error());
  auto folder = Folder::Open(DocumentRoot(services), doc->sub, false);
  if (!folder) return tx.Fail(folder.error());
  // Checked before the delete, so a missing file fails the request and its row stays.
  if (!folder->OpenFile(doc->name).is_open())
    return tx.Fail(e::Error{"remove " + (folder->path() / doc->name).string() + ": no such file"});
  auto deleted = session->Exec("delete FROM eq_doc where id = ? ", {id});
  if (!deleted) return tx.Fail(deleted.error());
  // Counted after the delete in the same session, so the row just deleted is not included.
  auto named = StillNamed(*session, kNamingRows, doc->sub, doc->name);
  if (!named) return tx.Fail(named.error());
  if (!tx.Commit()) return;
  // Removing a file cannot be rolled back, hence after the commit. If it fails, the client gets an
  // error although the row is already gone.
  e::Status removed = *named ? e::Status() : folder->RemoveFile(doc->name);
  PrintRemoval(removed);
  if (removed) return reply.Response(200, e::ERROR, text(*removed));
  reply.Response(200, e::SUCCESS, "OK");
}

}  // namespace store
