#pragma once
// The form fields of the form handlers: the query string and an url-encoded body (a body value
// before a query value, the first of repeated fields); a multipart body is not read.
#include <map>
#include <string>

#include "db_driver/value.hpp"
#include "http/context.hpp"

namespace data_api {

class FormFields {
 public:
  explicit FormFields(const http::Context& c);
  // The field's value, "" when missing.
  std::string Get(const std::string& key) const;
  // Replaces whatever the client sent under the key.
  void Set(const std::string& key, std::string value) { set_[key] = std::move(value); }

 private:
  const http::Context& c_;
  bool multipart_;
  std::map<std::string, std::string> set_;
};

// One value per name of the statement's parameter list (trimmed of blanks, exact case): the
// login name for jwt_username in any case ("" without one), else the field of that name.
db_driver::Args BindFormParams(const std::string& param_list, const FormFields& fields, const std::string& login);

}  // namespace data_api
