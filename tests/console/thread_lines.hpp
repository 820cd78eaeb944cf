#pragma once
// Lines numbered by their thread and index, and the check that a text holds every thread's lines
// whole, each once, in the thread's order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace thread_lines {

// "<thread> <index> aaa...\n"; every 40th line has `long_size` letters.
inline std::string Line(int thread, int index, std::size_t long_size) {
  std::size_t filler = index % 40 == 0 ? long_size : static_cast<std::size_t>(index % 97);
  return std::to_string(thread) + " " + std::to_string(index) + " " + std::string(filler, 'a' + thread) + "\n";
}

inline void ExpectEachThreadsLines(const std::string& text, int threads, int lines, std::size_t long_size) {
  std::vector<int> next(threads, 0);
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    std::istringstream fields(line);
    int t = -1, i = -1;
    fields >> t >> i;
    ASSERT_TRUE(t >= 0 && t < threads) << line.substr(0, 40);
    ASSERT_EQ(i, next[t]) << "thread " << t;
    ASSERT_EQ(line + "\n", Line(t, i, long_size)) << "thread " << t << " line " << i;
    ++next[t];
  }
  EXPECT_EQ(count, threads * lines);
}

}  // namespace thread_lines
