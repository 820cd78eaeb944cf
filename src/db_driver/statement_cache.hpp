#pragma once
// Prepared statements of one connection, keyed by their SQL text; the least recently used
// statement is closed when the cache is full.
#include <mysql.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace db_driver {

class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { Clear(); }

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return order_.size(); }

  // The statement prepared for the text, marked as the most recently used; null when absent.
  MYSQL_STMT* Find(const std::string& sql);
  // Takes ownership of a statement just prepared for the text.
  void Put(const std::string& sql, MYSQL_STMT* stmt);
  // Closes the statement of the text, if any.
  void Drop(const std::string& sql);
  // Closes every statement (before the connection itself is closed).
  void Clear();

 private:
  using Entry = std::pair<std::string, MYSQL_STMT*>;
  std::size_t capacity_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace db_driver
