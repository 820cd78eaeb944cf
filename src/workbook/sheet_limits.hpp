#pragma once
// How many rows and columns a sheet holds.
#include <cstdint>

namespace workbook {

struct SheetLimits {
  std::uint32_t rows = 1048576;
  std::uint32_t columns = 16384;
};

}  // namespace workbook
