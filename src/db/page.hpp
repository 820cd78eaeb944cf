#pragma once
// The paging envelope built from one page of rows.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "models/value.hpp"

namespace restful {

enum class Shape { Map, List, ListList };

// Where the page lies in the whole result: its first row and the page size used.
struct PageWindow {
  std::int64_t start = 0;
  std::int64_t size = 0;
};

// A cell as a JSON value: numbers as numbers, texts as texts, date-times as RFC 3339 texts;
// NULL and the zero date as null.
nlohmann::json CellJson(models::Cell&& cell);

// The envelope of the page; count is the count query's figure (0 when it did not run). Map
// shape: row objects of column name to value, NULL columns left out; where two columns share a
// name, the later one stands.
nlohmann::json Envelope(Shape shape, models::ResultSet&& page, std::int64_t count, PageWindow window);

// The map-shape envelope written straight to JSON text, and its total.
struct PageText {
  std::string text;
  std::int64_t total = 0;
};

// The same bytes as json::Write(Envelope(Shape::Map, page, count, window)), without the value
// tree. Throws json::WriteError for a NaN or infinite double.
PageText MapEnvelopeText(models::ResultSet&& page, std::int64_t count, PageWindow window);

// The execution result of a write statement.
nlohmann::json ExecEnvelope(const models::ExecResult& r);

}  // namespace restful
