#pragma once
// The quoting rules of AppendQuoted, for any sink with append(const char*, size_t) and
// push_back(char): std::string and the writer's TextBuffer.
#include <array>
#include <cstdint>
#include <string_view>

namespace json::quote {

// What a byte needs: copied as it is, an escape, or a look at its UTF-8 sequence.
enum : std::uint8_t { kPlain, kEscape, kMultiByte };

inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = kEscape;
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = kEscape;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kMultiByte;
  return t;
}();

// Length of the well-formed UTF-8 sequence at p (lead byte >= 0x80), or the negative length of
// its maximal invalid subpart (at least 1).
int SequenceLength(const char* p, const char* end);

// The end of the run from p of bytes that go out as they are: plain ASCII and well-formed UTF-8
// sequences other than U+2028 and U+2029.
inline const char* PlainRunEnd(const char* p, const char* end) {
  while (p < end) {
    const auto cls = kByteClass[static_cast<unsigned char>(*p)];
    if (cls == kPlain) {
      ++p;
      continue;
    }
    if (cls == kEscape) return p;
    const int len = SequenceLength(p, end);
    if (len < 0 || (len == 3 && p[0] == '\xE2' && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9'))) return p;
    p += len;
  }
  return p;
}

// The text that stands for the byte or sequence at p, which PlainRunEnd stopped at; sets the
// number of bytes it stands for.
std::string_view Escape(const char* p, const char* end, int& consumed, char (&scratch)[6]);

template <class Sink>
void Quote(Sink& out, std::string_view text) {
  out.push_back('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    p = PlainRunEnd(p, end);
    out.append(run, p - run);
    if (p == end) break;
    char scratch[6];
    int consumed;
    const std::string_view escaped = Escape(p, end, consumed, scratch);
    out.append(escaped.data(), escaped.size());
    p += consumed;
  }
  out.push_back('"');
}

}  // namespace json::quote
