/*
 * Turns the database settings into EngineOptions, failing on a slash in the database name or an
 * address that ParseAddress rejects.
 */
#include "db_driver/setup.hpp"

namespace db_driver {

e::Result<EngineOptions> DatabaseOptions(const setting::Database& d) {
  EngineOptions o;
  o.user = d.User;
  o.password = d.Password;
  o.database = d.Name;
  if (o.database.find('/') != std::string::npos)
    return e::Error{"invalid data source name: \"/\" in the database name"};
  if (auto err = ParseAddress(d.Host, o)) return *err;
  o.connect_timeout = d.ConnectTimeout;
  o.read_timeout = d.ReadTimeout;
  o.write_timeout = d.WriteTimeout;
  // A request timeout of zero or less falls back to the read timeout.
  o.request_timeout = d.RequestTimeout.count() > 0 ? d.RequestTimeout : d.ReadTimeout;
  return o;
}

}  // namespace db_driver
