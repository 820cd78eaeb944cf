/*
 * Creates the shared engine from the database settings at start-up, or ends the process with
 * status 1 when that fails. The settings must be loaded before Setup() is called.
 */
#include "models/setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "restful/sqlinit.hpp"
#include "setting/setting.hpp"

namespace models {

std::shared_ptr<Engine> SharedEngine;

namespace {

std::string LocalTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

}  // namespace

std::string DataSourceName() {
  const auto& d = setting::DatabaseSetting;
  // Host is inserted as it stands, so a port has to be part of it. The result contains the
  // password and must not be logged.
  return d.User + ":" + d.Password + "@tcp(" + d.Host + ")/" + d.Name + "?charset=utf8&parseTime=True&loc=Local";
}

void Setup() {
  if (auto err = restful::SQLInit("mysql", DataSourceName(), 1000, 10, setting::DatabaseSetting.ShowSqllog)) {
    std::fprintf(stderr, "%s %s\n", LocalTimeStamp().c_str(), err->message.c_str());
    std::exit(1);
  }
  // Reached only after SQLInit succeeded; both pointers then share one engine.
  SharedEngine = restful::Engine;
}

}  // namespace models
