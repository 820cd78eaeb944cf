#include "service/open_database.hpp"

#include "console/console.hpp"
#include "data_api/getsql.hpp"
#include "data_api/sqlinit.hpp"
#include "db_driver/setup.hpp"
#include "service/signals.hpp"
#include "setting/setting.hpp"

namespace service {
namespace {

constexpr int kMaxOpen = 1000;
constexpr int kMaxIdle = 10;

e::Status Open(const setting::Database& database) {
  auto options = db_driver::DatabaseOptions(database);
  if (!options) return options.error();
  data_api::SetLookupSwitches(database.CacheApiSql, database.ShowGetSqllog);
  return data_api::SQLInit("mysql", std::move(*options), kMaxOpen, kMaxIdle, database.ShowSqllog);
}

}  // namespace

void OpenDatabase(const setting::Database& database) {
  if (auto err = Open(database)) {
    console::StdLog(err->message);
    EndProcess(1);
  }
}

}  // namespace service
