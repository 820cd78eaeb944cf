#pragma once
// Date and time written by a layout of the reference time 2006-01-02 15:04:05.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

namespace console {

// Scans the layout once, left to right: "2006" gives the four-digit year, "01" the month, "02" the
// day, "15" the hour (00-23), "04" the minutes, "05" the seconds; every other character is copied.
// What a part produced is never scanned again.
std::string FormatTimeLayout(std::string_view layout, const std::tm& t);

// The layout's text of moments in local time, from the text of the latest second shared by all
// threads: local time is worked out about once a second, a reader takes no lock. A text longer
// than 31 bytes is worked out every time.
class LocalTimeCache {
 public:
  explicit LocalTimeCache(std::string_view layout) : layout_(layout) {}
  LocalTimeCache(const LocalTimeCache&) = delete;
  LocalTimeCache& operator=(const LocalTimeCache&) = delete;

  void AppendTo(std::string& out, std::chrono::system_clock::time_point when);

 private:
  static constexpr std::size_t kWords = 4;
  bool TryAppend(std::string& out, std::time_t second) const;
  void Store(std::time_t second, std::string_view text);

  const std::string layout_;
  std::atomic<std::uint64_t> version_{0};  // odd while a text is being stored
  std::atomic<std::int64_t> second_{std::numeric_limits<std::int64_t>::min()};
  std::array<std::atomic<std::uint64_t>, kWords> words_{};  // the text's size, then its bytes
  std::mutex store_;
};

}  // namespace console
