// What a parsed nlohmann::json document costs per value, by the shape of its text: the bytes
// held after the parse and at its peak, as glibc's malloc holds them, against the estimate that
// json::DocumentBytes reserves. Run on demand: build/bench_json_cost
#include <cstdio>
#include <string>

#include "../tests/support/alloc_count.hpp"
#include "json/parse.hpp"

namespace {

std::string Repeated(std::string_view open, std::string_view item, std::string_view close, int n) {
  std::string text(open);
  for (int i = 0; i < n; ++i) {
    if (i) text += ',';
    text += item;
  }
  return text += close;
}

std::string Members(std::string_view value, int n, std::size_t key_length) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    if (i) text += ',';
    std::string key = std::to_string(i);
    key.insert(0, key_length > key.size() ? key_length - key.size() : 0, 'k');
    text += '"' + key + "\":" + std::string(value);
  }
  return text += '}';
}

void Row(const char* name, const std::string& text) {
  json::TextShape shape = json::Scan(text);
  std::uint64_t before = alloc_count::held.load();
  alloc_count::Reset();
  nlohmann::json doc = json::ParseScanned(text, shape);
  double held = static_cast<double>(alloc_count::held.load() - before) / static_cast<double>(shape.values);
  double peak = static_cast<double>(alloc_count::peak.load() - before) / static_cast<double>(shape.values);
  double estimate = static_cast<double>(json::DocumentBytes(shape)) / static_cast<double>(shape.values);
  std::printf("%-28s %10llu %10.1f %10.1f %10.1f %8.1f\n", name, static_cast<unsigned long long>(shape.values), held,
              peak, estimate, static_cast<double>(text.size()) / static_cast<double>(shape.values));
}

}  // namespace

int main() {
  constexpr int n = (1 << 20) + 1;  // one past a power of two: the arrays carry their most slack
  std::printf("sizeof(nlohmann::json) = %zu\n", sizeof(nlohmann::json));
  std::printf("%-28s %10s %10s %10s %10s %8s\n", "shape", "values", "held/val", "peak/val", "estim/val", "text/val");
  Row("[{},{},...]", Repeated("[", "{}", "]", n));
  Row("[[],[],...]", Repeated("[", "[]", "]", n));
  Row("[0,0,...]", Repeated("[", "0", "]", n));
  Row("[\"\",\"\",...]", Repeated("[", "\"\"", "]", n));
  Row("[\"15 bytes\",...]", Repeated("[", "\"aaaaaaaaaaaaaaa\"", "]", n));
  Row("[\"16 bytes\",...]", Repeated("[", "\"aaaaaaaaaaaaaaaa\"", "]", n));
  Row("{\"k\":0,...}", Members("0", n, 1));
  Row("{\"k\":{},...}", Members("{}", n, 1));
  Row("{\"16-byte key\":{},...}", Members("{}", n, 16));
  Row("{\"k\":\"16 bytes\",...}", Members("\"aaaaaaaaaaaaaaaa\"", n, 1));
  Row("[{\"name\":\"x\"},...]", Repeated("[", "{\"name\":\"x\",\"type\":\"e\"}", "]", n / 4));
  return 0;
}
