/*
 * Creates a database on a server named in the request and fills it by running a schema script kept
 * in the application's own database. Testpartitions reads the target from the body, ReadScript
 * fetches the script, and Bootstrap connects twice, first to create the database and then to run
 * the statements in it. Both outcomes go out with e::SUCCESS, so a caller tells them apart by the
 * text alone. TestData is a separate echo handler.
 */
#include <string>
#include <vector>

#include "app/json_body.hpp"
#include "app/reply.hpp"
#include "app/request_values.hpp"
#include "console/console.hpp"
#include "data_api/data_api.hpp"
#include "db/value_text.hpp"
#include "db_driver/engine.hpp"
#include "e/msg.hpp"

namespace data_api {
namespace {

constexpr const char* kSucceeded = "成功";
constexpr const char* kFailed = "失败";
constexpr const char* kNoScript = "失败：";

struct Target {
  std::string database, user, password, host, port;
};

// The schema script: column sql of the first row of sql_new.
e::Result<std::string> ReadScript(db_driver::Engine& engine) {
  auto rs = engine.Query("SELECT * FROM sql_new ");
  if (!rs) return rs.error();
  if (rs->rows.empty()) return e::Error{"sql_new has no script"};
  // The column is looked up by name, because SELECT * gives no fixed position for it.
  for (std::size_t i = 0; i < rs->columns.size(); ++i)
    if (rs->columns[i].name == "sql") return db::CellText(rs->rows[0].at(i));
  return e::Error{"sql_new has no column sql"};
}

// The pieces between the ";" of the script; pieces of nothing but white space are left out.
std::vector<std::string> Statements(const std::string& script) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    // Example: the script "a; ;b" gives "a" and "b". The blank middle piece is dropped, and the
    // last piece counts even without a closing semicolon.
    auto semi = script.find(';', start);
    std::string piece = script.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (piece.find_first_not_of(" \t\r\n\f\v") != std::string::npos) out.push_back(std::move(piece));
    if (semi == std::string::npos) return out;
    start = semi + 1;
  }
}

// Every value reaches the client library as a connection setting of its own.
e::Result<db_driver::EngineOptions> OptionsFor(const Target& target, const std::string& database) {
  db_driver::EngineOptions o;
  o.user = target.user;
  o.password = target.password;
  // An empty host or port keeps the default of EngineOptions.
  if (!target.host.empty()) o.host = target.host;
  if (!target.port.empty()) {
    std::int64_t port = app::ParseInteger(target.port);
    // The range is checked before the cast to unsigned, so a negative number cannot wrap into a
    // large port; 70000 is refused too.
    if (port <= 0 || port > 65535) return e::Error{"invalid port " + target.port};
    o.port = static_cast<unsigned>(port);
  }
  o.database = database;
  o.max_open = 10;
  o.max_idle = 10;
  o.connect_timeout = std::chrono::seconds(10);
  return o;
}

// A session on the target server with the given default database.
e::Result<std::pair<std::shared_ptr<db_driver::Engine>, db_driver::Session>> Connect(const Target& target,
                                                                                     const std::string& database) {
  auto options = OptionsFor(target, database);
  if (!options) return options.error();
  auto engine = db_driver::Engine::Create(*options);
  if (!engine) return engine.error();
  auto session = (*engine)->Open();
  if (!session) return session.error();
  // The engine travels with its session. A pair destroys its second member first, so the session
  // goes before the engine.
  return std::make_pair(std::move(*engine), std::move(*session));
}

// A backtick inside the name is doubled, so it cannot end the quoted identifier early.
std::string QuoteIdentifier(const std::string& name) {
  std::string out = "`";
  for (char ch : name) out += ch == '`' ? std::string("``") : std::string(1, ch);
  return out + "`";
}

// Runs the script in a new database of the target server; the text of the answer.
std::string Bootstrap(const Target& target, const std::string& script) {
  {
    // The target database may not exist yet, so the first session uses the server's own "mysql"
    // database. The block ends that session before the second connection is made.
    auto server = Connect(target, "mysql");
    if (!server) {
      console::WriteStderr("err1 " + server.error().message);
      return kFailed + server.error().message;
    }
    // A failure here is only logged. The connection below decides: if the database already exists
    // and can be opened, the script still runs.
    if (auto made = server->second.Exec("CREATE DATABASE IF NOT EXISTS " + QuoteIdentifier(target.database)); !made)
      console::WriteStderr("err2 " + made.error().message);
  }
  auto db = Connect(target, target.database);
  if (!db) {
    console::WriteStderr("err3 " + db.error().message);
    return kFailed + db.error().message;
  }
  std::string last_failure;
  bool failed = false;
  // A failed statement does not stop the ones after it. Each failure is logged, but the answer
  // carries only the last message.
  for (const auto& statement : Statements(script)) {
    if (auto ran = db->second.Exec(statement); !ran) {
      console::WriteStderr("err4 " + ran.error().message);
      last_failure = ran.error().message;
      failed = true;
    }
  }
  return failed ? kFailed + last_failure : kSucceeded + target.database;
}

}  // namespace

void Testpartitions(http::Context& c, const app::Services& services) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  Target target{app::Text(body, "databaseName"), app::Text(body, "user"), app::Text(body, "passWord"),
                app::Text(body, "host"), app::Text(body, "port")};
  auto script = ReadScript(services.engine());
  if (!script) return reply.Response(200, e::SUCCESS, kNoScript + script.error().message);
  reply.Response(200, e::SUCCESS, Bootstrap(target, *script));
}

// Echoes the "sql" text of the body without running it. The label "token:" is followed by the
// login name, or by nothing when there is none.
void TestData(http::Context& c, const app::Services& /*services*/) {
  app::Reply reply{c};
  auto read = app::ReadJsonBodyOrRefuse(c);
  if (!read) return;
  auto& body = read->value;
  reply.Response(200, e::SUCCESS, "你录入的名字是：" + app::Text(body, "sql") + "；token:" + c.login_name.value_or(""));
}

}  // namespace data_api
