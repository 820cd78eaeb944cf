#include "service/open_database.hpp"

#include "console/console.hpp"
#include "data_api/sqlinit.hpp"
#include "db_driver/setup.hpp"
#include "service/signals.hpp"
#include "setting/setting.hpp"

namespace service {
namespace {

constexpr int kMaxOpen = 1000;
constexpr int kMaxIdle = 10;

e::Status Open() {
  const auto& database = setting::DatabaseSetting;
  auto options = db_driver::DatabaseOptions(database);
  if (!options) return options.error();
  return data_api::SQLInit("mysql", std::move(*options), kMaxOpen, kMaxIdle, database.ShowSqllog);
}

}  // namespace

void OpenDatabase() {
  if (auto err = Open()) {
    console::StdLog(err->message);
    EndProcess(1);
  }
}

}  // namespace service
