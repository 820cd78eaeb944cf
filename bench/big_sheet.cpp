// A one-sheet workbook of ROWS rows of COLS text cells of CHARS characters each, written by the
// workbook writer to PATH, with the seconds it took: the sheet past 4 GiB for bench/big_sheet.sh.
//   bench_big_sheet PATH ROWS COLS CHARS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "workbook/writer.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PATH ROWS COLS CHARS\n", argv[0]);
    return 2;
  }
  const auto rows = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const auto cols = static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 10));
  const auto chars = std::strtoul(argv[4], nullptr, 10);
  const auto start = std::chrono::steady_clock::now();
  auto writer = workbook::Writer::Create(argv[1], "Sheet1");
  if (!writer) {
    std::fprintf(stderr, "%s\n", writer.error().message.c_str());
    return 1;
  }
  std::string text;
  for (std::uint32_t r = 0; r < rows; ++r)
    for (std::uint16_t c = 0; c < cols; ++c) {
      text = std::to_string(r) + ':' + std::to_string(c) + ' ';
      text.resize(chars, static_cast<char>('a' + (r + c) % 26));
      if (auto err = writer->WriteText(r, c, text)) {
        std::fprintf(stderr, "%s\n", err->message.c_str());
        return 1;
      }
    }
  if (auto err = writer->Close()) {
    std::fprintf(stderr, "%s\n", err->message.c_str());
    return 1;
  }
  std::printf("%.1f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
