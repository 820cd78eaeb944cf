#pragma once
// The paging envelope built from one page of rows.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "db_driver/engine.hpp"
#include "db_driver/result_memory.hpp"
#include "db_driver/value.hpp"
#include "e/result.hpp"

namespace db {

enum class Shape { kMap, kList, kListList };

// Where the page lies in the whole result: its first row and the page size used.
struct PageWindow {
  std::int64_t start = 0;
  std::int64_t size = 0;
};

// A cell as a JSON value: numbers as numbers, texts as texts, date-times as RFC 3339 texts;
// NULL and the zero date as null.
nlohmann::json CellJson(db_driver::Cell&& cell);

// The envelope of the page; count is the count query's figure (0 when it did not run). Map
// shape: row objects of column name to value, NULL columns left out; where two columns share a
// name, the later one stands.
nlohmann::json Envelope(Shape shape, db_driver::ResultSet&& page, std::int64_t count, PageWindow window);

// The map-shape envelope written straight to JSON text, and its total.
struct PageText {
  std::string text;
  std::int64_t total = 0;
};

// The same bytes as json::Write(Envelope(Shape::kMap, page, count, window)), without the value
// tree. Throws json::WriteError for a NaN or infinite double.
PageText MapEnvelopeText(db_driver::ResultSet&& page, std::int64_t count, PageWindow window);

// The map-shape list built from rows as the database hands them over, what it holds charged to
// the request's memory as it grows; past the charge, the rows are dropped.
class MapListSink : public db_driver::RowSink {
 public:
  void columns(const std::vector<db_driver::Column>& cols) override;
  void row(const db_driver::Row& r) override;
  // The list (null for no rows), or the charge's refusal.
  e::Result<nlohmann::json> Take() &&;
  std::int64_t rows() const { return rows_; }
  // The columns and the first row as read.
  const db_driver::ResultSet& first() const { return first_; }

 private:
  db_driver::ResultSet first_;
  std::vector<std::pair<std::string, std::size_t>> members_;  // sorted names, with their column
  nlohmann::json list_ = nlohmann::json::array();
  std::int64_t rows_ = 0;
  db_driver::ResultCharge charge_;
  e::Status refused_;
};

// The map-shape envelope's text written from rows as they come: the same bytes as
// MapEnvelopeText, or its "list" alone. Room for the text is charged before it is taken; past the
// charge the text goes and the rows are dropped. Throws json::WriteError for a NaN or infinite
// double.
class MapTextSink : public db_driver::RowSink {
 public:
  enum class Part { kEnvelope, kList };
  explicit MapTextSink(Part part = Part::kEnvelope);
  ~MapTextSink() override;
  void columns(const std::vector<db_driver::Column>& cols) override;
  void row(const db_driver::Row& r) override;
  // count: the count query's figure (0 when it did not run).
  e::Result<PageText> Take(std::int64_t count, PageWindow window) &&;
  // The list's text ("null" for no rows) of a Part::kList sink.
  e::Result<std::string> TakeList() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The execution result of a write statement.
nlohmann::json ExecEnvelope(const db_driver::ExecResult& r);

}  // namespace db
