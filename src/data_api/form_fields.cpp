/*
 * Reads form fields by name and turns a statement's parameter list into bound arguments. A handler
 * builds FormFields from the request, may override fields with Set, then hands it to
 * BindFormParams, which asks Get for the value of each name other than the login's.
 */
#include "data_api/form_fields.hpp"

#include "data_api/binding.hpp"
#include "http/media_type.hpp"
#include "text/ascii.hpp"

namespace data_api {

FormFields::FormFields(const http::Context& c)
    : c_(c), multipart_(http::ParseMediaType(c.header("Content-Type")).type == "multipart/form-data") {}

std::string FormFields::Get(const std::string& key) const {
  if (auto it = set_.find(key); it != set_.end()) return it->second;
  auto v = multipart_ ? c_.query_value(key) : c_.form_value(key);
  return v.value_or("");
}

db_driver::Args BindFormParams(const std::string& param_list, const FormFields& fields, const std::string& login) {
  db_driver::Args args;
  for (const auto& name : SplitParamNames(param_list)) {
    std::string value = text::Lower(name) == "jwt_username" ? login : fields.Get(name);
    // The wrapper changes only the type: the argument keeps its place, so the order still matches
    // the placeholders.
    if (IsSensitiveName(name))
      args.emplace_back(db_driver::Secret{std::move(value)});
    else
      args.emplace_back(std::move(value));
  }
  return args;
}

}  // namespace data_api
