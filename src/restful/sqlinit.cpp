#include "restful/sqlinit.hpp"

#include <mutex>

namespace restful {

std::shared_ptr<models::Engine> Engine;

e::Status SQLInit(const std::string& driverName, const std::string& dataSourceName, int maxOpenConns, int maxIdleConns,
                  bool showlog) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  if (Engine) return std::nullopt;
  if (driverName != "mysql") return e::Error{"sql: unknown driver \"" + driverName + "\""};
  auto options = models::ParseDataSource(dataSourceName);
  if (!options) return options.error();
  options->show_sql = showlog;
  options->max_idle = maxIdleConns;
  options->max_open = maxOpenConns;
  auto engine = models::Engine::Create(*options);
  if (!engine) return engine.error();
  Engine = std::move(*engine);
  return std::nullopt;
}

}  // namespace restful
