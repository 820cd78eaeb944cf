#pragma once
// A named statement of table apisql.
#include <string>

namespace db {

// Its text with "?" placeholders and its parameter names joined by ",". An empty text stands for
// a name that was not found (no enabled row).
struct ApiSql {
  std::string sqlstr;
  std::string params;
  bool operator==(const ApiSql&) const = default;
};

}  // namespace db
