/*
 * Turns moments into local date and time text by a layout and shares the latest second's text
 * between threads. AppendTo tries the kept text first; on a miss it formats its own and offers
 * that to Store. version_ is odd during a store and grows by two with each, so a reader that finds
 * the same even version before and after copying has a whole text. Writers exclude each other
 * through store_.
 */
#include "console/layout.hpp"

#include <cstdio>
#include <cstring>

#include "clocks/local_time.hpp"

namespace console {

namespace {

void AppendDigits(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

}  // namespace

std::string FormatTimeLayout(std::string_view layout, const std::tm& t) {
  struct Part {
    std::string_view token;
    int value;
    int width;
  };
  const Part parts[] = {
      {"2006", t.tm_year + 1900, 4}, {"01", t.tm_mon + 1, 2}, {"02", t.tm_mday, 2},
      {"15", t.tm_hour, 2},          {"04", t.tm_min, 2},     {"05", t.tm_sec, 2},
  };
  std::string out;
  for (std::size_t i = 0; i < layout.size();) {
    const Part* match = nullptr;
    // No token is the start of another, so the order of the parts does not matter. For 5 March,
    // "01/02" gives "03/05": the slash matches nothing and is copied.
    for (const auto& p : parts) {
      if (layout.substr(i, p.token.size()) == p.token) {
        match = &p;
        break;
      }
    }
    if (match) {
      AppendDigits(out, match->value, match->width);
      i += match->token.size();
    } else {
      out += layout[i++];
    }
  }
  return out;
}

void LocalTimeCache::AppendTo(std::string& out, std::chrono::system_clock::time_point when) {
  const std::time_t second = std::chrono::system_clock::to_time_t(when);
  if (TryAppend(out, second)) return;
  std::string text = FormatTimeLayout(layout_, clocks::LocalTm(when));
  Store(second, text);
  out += text;
}

// A sequence lock: the words are read, then the version checked again; a store in between makes
// the reader work the text out itself.
bool LocalTimeCache::TryAppend(std::string& out, std::time_t second) const {
  const std::uint64_t version = version_.load(std::memory_order_acquire);
  if (version & 1 || second_.load(std::memory_order_relaxed) != second) return false;
  char text[kWords * sizeof(std::uint64_t)];
  for (std::size_t i = 0; i < kWords; ++i) {
    const std::uint64_t word = words_[i].load(std::memory_order_relaxed);
    std::memcpy(text + i * sizeof word, &word, sizeof word);
  }
  // Keeps the word loads ahead of the second version load; without it, a mix of two texts could
  // pass the check.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (version_.load(std::memory_order_relaxed) != version) return false;
  // Byte 0 is the length and the text follows. It is used only after the check, since words from
  // two stores could pair a length with the wrong text.
  out.append(text + 1, static_cast<unsigned char>(text[0]));
  return true;
}

// Only a later second replaces the text (or one well before it, after the clock was set back); a
// thread that finds another storing goes on without.
void LocalTimeCache::Store(std::time_t second, std::string_view text) {
  char bytes[kWords * sizeof(std::uint64_t)] = {};
  if (text.size() >= sizeof bytes) return;
  const std::int64_t latest = second_.load(std::memory_order_relaxed);
  // With 100 as the latest second, 99 and 100 are skipped, while 101 and 98 are stored.
  if (second <= latest && second + 2 > latest) return;
  std::unique_lock lock(store_, std::try_to_lock);
  if (!lock) return;
  bytes[0] = static_cast<char>(text.size());
  std::memcpy(bytes + 1, text.data(), text.size());
  const std::uint64_t version = version_.load(std::memory_order_relaxed);
  // The fence after the odd version orders it before the words, so a reader that picks up a new
  // word also finds the version changed.
  version_.store(version + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (std::size_t i = 0; i < kWords; ++i) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i * sizeof word, sizeof word);
    words_[i].store(word, std::memory_order_relaxed);
  }
  second_.store(second, std::memory_order_relaxed);
  version_.store(version + 2, std::memory_order_release);
}

}  // namespace console
