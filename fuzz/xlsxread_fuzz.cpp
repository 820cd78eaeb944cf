// The workbook reader on whole archives: it opens one or refuses it, never reading more than its
// budget of uncompressed bytes, and reads every sheet of one it opens (see xlsx_book.hpp).
// Input: the archive's bytes.
#include <fstream>

#include "input.hpp"
#include "temp_folder.hpp"
#include "xlsx_book.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path = fuzz::TempFolder() / "book.xlsx";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto book = data_api::xlsxread::Workbook::Open(path, fuzz::kBookBudget);
  if (!book) {
    FUZZ_CHECK(!book.error().message.empty());
    return 0;
  }
  fuzz::ReadEverySheet(*book);
  return 0;
}
