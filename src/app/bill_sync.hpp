#pragma once
// What POST /authdata/EasSync needs of the ERP: one bill sync, run for the request and waited for.
#include <cstdint>
#include <string>

#include "e/result.hpp"

namespace app {

class BillSync {
 public:
  virtual ~BillSync() = default;
  // Pushes the bill (or part record) of the kind with this code to the ERP and records the
  // outcome on its row; the failure's text when it failed.
  virtual e::Status Sync(std::int64_t kind, const std::string& code, const std::string& statue) = 0;
};

}  // namespace app
