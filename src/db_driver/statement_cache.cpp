/*
 * Keeps the statements in a list ordered by use and an index from SQL text to list node; both
 * change together.
 */
#include "db_driver/statement_cache.hpp"

namespace db_driver {

MYSQL_STMT* StatementCache::Find(const std::string& sql) {
  auto it = index_.find(sql);
  if (it == index_.end()) return nullptr;
  // Splicing only relinks the node, so the iterator held in the index stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void StatementCache::Put(const std::string& sql, MYSQL_STMT* stmt) {
  Drop(sql);
  // With a capacity of 0 the list is emptied and the new statement still goes in.
  while (!order_.empty() && order_.size() >= capacity_) {
    std::string oldest = order_.back().first;
    Drop(oldest);
  }
  order_.emplace_front(sql, stmt);
  index_[sql] = order_.begin();
}

void StatementCache::Drop(const std::string& sql) {
  auto it = index_.find(sql);
  if (it == index_.end()) return;
  mysql_stmt_close(it->second->second);
  order_.erase(it->second);
  index_.erase(it);
}

void StatementCache::Clear() {
  for (auto& [sql, stmt] : order_) mysql_stmt_close(stmt);
  order_.clear();
  index_.clear();
}

}  // namespace db_driver
