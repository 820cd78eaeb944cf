/*
 * Talks to the test server through the MySQL C API, one connection for each call of Run.
 * FreshSchema calls Run twice: first with no schema selected, so that the schema can be dropped
 * and created, then inside the new one. Options takes the connection settings from the
 * environment, with defaults for unset variables, and Run replaces only the schema.
 */
#include "support/testdb.hpp"

#include <mysql.h>

#include <cstdlib>
#include <stdexcept>

namespace testdb {
namespace {

std::string env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

struct Raw {
  MYSQL* h = mysql_init(nullptr);
  ~Raw() { mysql_close(h); }
};

}  // namespace

db_driver::EngineOptions Options(const std::string& schema) {
  db_driver::EngineOptions o;
  o.user = env("EQUIPMENT_TEST_DB_USER", "equipment");
  o.password = env("EQUIPMENT_TEST_DB_PASSWORD");
  o.host = env("EQUIPMENT_TEST_DB_HOST", "127.0.0.1");
  o.port = static_cast<unsigned>(std::atoi(env("EQUIPMENT_TEST_DB_PORT", "3306").c_str()));
  o.database = schema.empty() ? env("EQUIPMENT_TEST_DB_NAME", "equipment") : schema;
  return o;
}

void Run(const std::string& schema, const std::vector<std::string>& statements) {
  auto o = Options();
  Raw raw;
  const char* db = schema.empty() ? nullptr : schema.c_str();
  if (!mysql_real_connect(raw.h, o.host.c_str(), o.user.c_str(), o.password.c_str(), db, o.port, nullptr, 0))
    throw std::runtime_error(std::string("test database: ") + mysql_error(raw.h));
  mysql_set_character_set(raw.h, "utf8mb4");
  for (const auto& s : statements) {
    if (mysql_real_query(raw.h, s.data(), s.size()) != 0)
      throw std::runtime_error("test database: " + s + ": " + mysql_error(raw.h));
    // The connection takes no further query while a result is pending, so each one is fetched and
    // freed. A statement without rows gives a null result, with nothing to free.
    do {
      if (MYSQL_RES* r = mysql_store_result(raw.h)) mysql_free_result(r);
    } while (mysql_next_result(raw.h) == 0);
  }
}

void FreshSchema(const std::string& schema, const std::vector<std::string>& statements) {
  Run("", {"DROP DATABASE IF EXISTS `" + schema + "`", "CREATE DATABASE `" + schema + "` CHARACTER SET utf8mb4"});
  if (!statements.empty()) Run(schema, statements);
}

}  // namespace testdb
