#pragma once
// A streaming XML reader over one archive entry: elements and text reach a handler as they are
// parsed; no document tree is built.
#include <string>
#include <string_view>

#include "data_api/xlsxread/archive.hpp"
#include "e/result.hpp"

namespace data_api::xlsxread {

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // Element names without their namespace prefix; attrs as expat gives them (name, value, ..., null).
  virtual void Start(std::string_view name, const char** attrs) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view text) = 0;
  // True once the handler has read what it needs: parsing stops without an error.
  virtual bool Done() const { return false; }
};

// The value of the attribute whose name without prefix is `name`; null when absent.
const char* Attr(const char** attrs, std::string_view name);

e::Status ParseEntry(Archive& archive, const std::string& entry, XmlHandler& handler);

}  // namespace data_api::xlsxread
