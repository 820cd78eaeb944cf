/*
 * Turns a database row into the file it names and sends that file. RowById gives the row as texts,
 * Column picks the parts, and ServeStored checks them, opens the file below the root and answers.
 * Its false result leaves the not-found answer to the caller, who may first try another root.
 */
#include "store/stored_file.hpp"

#include "db/value_text.hpp"
#include "http/file_answer.hpp"
#include "http/safe_path.hpp"
#include "setting/current_path.hpp"
#include "store/names.hpp"

namespace store {

std::string AnswerText(const e::Error& error, const std::string& program_dir) {
  return setting::RelativeToProgram(error.message, program_dir);
}

void AnswerNotFound(http::Context& c) { c.text(404, "404 page not found\n"); }

bool ServeStored(http::Context& c, const std::filesystem::path& root, const std::string& sub, const std::string& name) {
  // Each part must be a single segment before the two are joined, so "a/b" as `sub` is refused.
  if (!IsPlainSegment(sub, true) || !IsPlainSegment(name, false)) return false;
  http::ServedFolder folder(root, true, http::Links::kRefuse);
  // With an empty `sub`, plain joining would give a path starting with "/".
  auto file = folder.Open(sub.empty() ? name : sub + "/" + name);
  if (!file) return false;
  // Set only once the file is open, so a refused or missing file adds none of these headers.
  for (const auto& [header, value] : StoredFileHeaders()) c.set_header(header, value);
  return http::SendFile(c, file->path, std::move(file->file));
}

e::Result<std::optional<std::map<std::string, std::string>>> RowById(db_driver::Engine& engine, const std::string& sql,
                                                                     const std::string& id) {
  auto rs = engine.Query(sql, {id});
  if (!rs) return rs.error();
  if (rs->rows.empty()) return std::optional<std::map<std::string, std::string>>();
  std::map<std::string, std::string> row;
  // Stops at the shorter of the two lists; of two columns with the same name, the later one wins.
  for (std::size_t i = 0; i < rs->columns.size() && i < rs->rows[0].size(); ++i)
    row[rs->columns[i].name] = db::CellText(rs->rows[0][i]);
  return std::optional(std::move(row));
}

std::string Column(const std::map<std::string, std::string>& row, const std::string& name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

}  // namespace store
