#pragma once
// The equipment export: the whole-plant sheet and seven department sheets of cost indicators with
// per-cow figures, every figure a column of a named statement bound from the caller's parammaps.
#include <filesystem>
#include <string>

#include "db_driver/engine.hpp"
#include "e/result.hpp"
#include "file/handle.hpp"
#include "file/name_locks.hpp"

namespace indicator {

inline constexpr const char* kEquipmentFile = "设备指标.xlsx";

struct EquipmentExport {
  std::filesystem::path path;      // empty when nothing was saved
  file::File opened;               // the saved file, opened before a later export can replace it
  e::Status error;                 // a failed save, or a failed folder check before a good one
  bool statement_missing = false;  // a named statement has no enabled row: nothing was built
};

// Builds root/uploads/Downloadmailreport/设备指标.xlsx; `parammaps` is the JSON text of the
// statements' parameter values by name (anything but an object binds every name NULL).
EquipmentExport DownloadEquipment(db_driver::Engine& engine, const std::filesystem::path& root, file::NameLocks& saves,
                                  const std::string& parammaps);

}  // namespace indicator
