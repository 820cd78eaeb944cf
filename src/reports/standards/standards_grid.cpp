/*
 * Builds a paged grid with one column per pasture out of two queries. ServeGrid opens the request,
 * lets the caller's function turn the body into queries, then fetches the pasture columns, one
 * page of main rows and the unpaged detail rows. PivotRows folds the details into the main rows,
 * Total finds the full row count and Envelope wraps it all up. Cells and columns meet only through
 * the generated names m1, m2 and so on, so PivotRows must get the same columns that go into the
 * answer.
 */
#include "reports/standards/standards_grid.hpp"

#include <algorithm>
#include <cmath>

#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "db/page.hpp"
#include "e/msg.hpp"
#include "reports/standards/standards_opening.hpp"

namespace reports::standards {
namespace {

const char* const kPastureList = "select p.`name`,p.id from pasture p group by p.`name`";

bool IsNameChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// Divides as doubles so that the fraction survives to be rounded up; d must not be zero, which
// Envelope ensures by testing the size first.
std::int64_t CeilOfQuotient(std::int64_t n, std::int64_t d) {
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(n) / static_cast<double>(d)));
}

}  // namespace

// The offset is a page number counted from 1: offset 3 with size 20 gives row 40, offset 1 gives
// 0. Offset 0 gives -1, which MainPage treats like the first page.
std::int64_t PageStart(std::int64_t offset, std::int64_t size) {
  std::int64_t start = offset - 1;
  if (size > 0 && start > 0) start *= size;
  return start;
}

nlohmann::json PastureColumns(db_driver::Engine& engine) {
  nlohmann::json columns = nlohmann::json::array();
  auto rs = engine.Query(kPastureList);
  // Without a pasture list the grid keeps only its copied values.
  if (!rs) return columns;
  for (auto& row : rs->rows) {
    nlohmann::json column;
    column["label"] = db::CellJson(db_driver::Cell(CellOf(*rs, row, "name")));
    column["id"] = db::CellJson(db_driver::Cell(CellOf(*rs, row, "id")));
    // Taken before the push, so the first column is m1.
    column["property"] = Numbered("m", columns.size() + 1);
    columns.push_back(std::move(column));
  }
  return columns;
}

db_driver::ResultSet MainPage(db_driver::Engine& engine, const std::string& sql, const db_driver::Args& args,
                              std::int64_t start, std::int64_t size) {
  std::string limited = sql + " LIMIT " + std::to_string(size);
  if (start > 0) limited += " OFFSET " + std::to_string(start);
  auto rs = engine.Query(limited, args);
  // A failing main query reads as an empty page, while a failing detail query makes AnswerGrid
  // reply with an error.
  if (!rs) return {};
  return std::move(rs).value();
}

std::int64_t Total(db_driver::Engine& engine, const std::string& main_sql, const db_driver::Args& args,
                   std::int64_t size, std::size_t rows_on_page) {
  std::int64_t count = 0;
  if (size > 1) {
    // Wraps the statement without its LIMIT, so the count covers all pages; MySQL requires the
    // alias on the derived table.
    auto rs = engine.Query("SELECT COUNT(*) as count FROM (" + main_sql + ") a", args);
    if (!rs) {
      console::WriteStdout("s1 " + rs.error().message);
    } else if (!rs->rows.empty()) {
      if (const auto* n = std::get_if<std::int64_t>(&CellOf(*rs, rs->rows.front(), "count"))) count = *n;
    }
  }
  // A count that was skipped, failed or came out zero gives way to the number of rows on the page.
  return count != 0 ? count : static_cast<std::int64_t>(rows_on_page);
}

nlohmann::json Envelope(nlohmann::json columns, nlohmann::json rows, std::int64_t total, std::int64_t start,
                        std::int64_t size) {
  nlohmann::json envelope;
  envelope["list"] = nlohmann::json::array({std::move(columns), std::move(rows)});
  envelope["total"] = total;
  envelope["code"] = 0;
  envelope["message"] = "ok";
  envelope["pageSize"] = size;
  if (size > 0) {
    envelope["pages"] = CeilOfQuotient(total, size);
    // The start is a row index from 0, hence the 1 added: start 40 with size 20 gives 41/20,
    // rounded up to page 3.
    envelope["pageNum"] = CeilOfQuotient(start + 1, size);
  }
  return envelope;
}

std::string Numbered(const char* prefix, std::size_t n) {
  std::string key(prefix);
  key += std::to_string(n);
  return key;
}

std::optional<std::size_t> ColumnIndex(const db_driver::ResultSet& rs, const std::string& name) {
  for (std::size_t i = 0; i < rs.columns.size(); ++i) {
    if (rs.columns[i].name == name) return i;
  }
  return std::nullopt;
}

const db_driver::Cell& CellOf(const db_driver::ResultSet& rs, const db_driver::Row& row, const std::string& name) {
  // Static because a reference is returned; a missing column and a row that is too short both read
  // as this cell.
  static const db_driver::Cell kNull;
  auto index = ColumnIndex(rs, name);
  return index && *index < row.size() ? row[*index] : kNull;
}

// Rewrites each ?name to a bare mark and collects its value in order of appearance. With x as 5,
// "a = ?x or ?x =''" becomes "a = ? or ? =''" with the arguments 5, 5. A name without a value
// binds "".
Named BindNamed(const std::string& sql, const std::map<std::string, std::string>& values) {
  Named out;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    out.sql += sql[i];
    if (sql[i] != '?') continue;
    std::size_t end = i + 1;
    while (end < sql.size() && IsNameChar(sql[end])) ++end;
    // A mark with no name after it stays as it is and adds no argument.
    if (end == i + 1) continue;
    auto it = values.find(sql.substr(i + 1, end - i - 1));
    out.args.push_back(it == values.end() ? std::string() : it->second);
    // Steps onto the last character of the name; the loop's own increment then moves past it.
    i = end - 1;
  }
  return out;
}

}  // namespace reports::standards

namespace reports::standards {
namespace {

// The page a grid request asks for.
struct Page {
  std::int64_t start = 0;
  std::int64_t size = 0;
};

Page PageOf(const nlohmann::json& body) {
  std::int64_t size = app::Integer(body, "pagecount");
  return {PageStart(app::Integer(body, "offset"), size), size};
}

void AnswerGrid(const app::Reply& reply, db_driver::Engine& engine, const GridQuery& query, const PivotKind& kind,
                Page page) {
  auto columns = PastureColumns(engine);
  auto main = MainPage(engine, query.main_sql, query.main_args, page.start, page.size);
  auto detail = engine.Query(query.detail_sql, query.detail_args);
  if (!detail) {
    console::WriteStdout(detail.error().message);
    reply.Response(200, e::ERROR, detail.error().message);
    return;
  }
  auto rows = PivotRows(main, *detail, columns, kind);
  // Must come before the Envelope call, which moves the rows away.
  auto total = Total(engine, query.main_sql, query.main_args, page.size, rows.size());
  reply.Response(200, e::SUCCESS, Envelope(std::move(columns), std::move(rows), total, page.start, page.size));
}

}  // namespace

nlohmann::json PivotRows(const db_driver::ResultSet& main, const db_driver::ResultSet& detail,
                         const nlohmann::json& columns, const PivotKind& kind) {
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& m : main.rows) {
    nlohmann::json row = nlohmann::json::object();
    // Preset to "", so a pasture without a standard shows as blank and its key is still there.
    for (const auto& column : columns) row[column["property"].get<std::string>()] = "";
    for (const auto& [key, source] : kind.copied) row[key] = db::CellJson(db_driver::Cell(CellOf(main, m, source)));
    for (const auto& d : detail.rows) {
      // Compares cells, not their texts, so both queries must select the shared columns with the
      // same type.
      bool same = std::all_of(kind.shared.begin(), kind.shared.end(), [&](const std::string& name) {
        return CellOf(detail, d, name) == CellOf(main, m, name);
      });
      auto name = db::CellJson(db_driver::Cell(CellOf(detail, d, "name")));
      for (std::size_t j = 0; j < columns.size(); ++j) {
        // Set for every detail row, matching or not, so pastureId1 goes with m1; with no detail
        // rows these keys are absent.
        row[Numbered("pastureId", j + 1)] = columns[j]["id"];
        if (same && name == columns[j]["label"]) {
          // If several detail rows fit the same main row and pasture, the last one wins.
          row[columns[j]["property"].get<std::string>()] = db::CellJson(db_driver::Cell(CellOf(detail, d, kind.value)));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void ServeGrid(http::Context& c, const app::Services& services, const PivotKind& kind,
               GridQuery (*query_of)(const nlohmann::json& body)) {
  app::Reply reply{c};
  auto request = OpenRequest(c, services);
  if (!request) return;
  // Refers into the request, which must stay alive until the grid is answered.
  const nlohmann::json& body = request->body.value;
  AnswerGrid(reply, request->engine, query_of(body), kind, PageOf(body));
}

}  // namespace reports::standards
