#pragma once
// The quoting rules of AppendQuoted, for any sink with append(const char*, size_t) and
// push_back(char): std::string, or a raw pointer into room made ahead (RawSink).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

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

// The first byte from p that is not plain ASCII (one that needs an escape or is part of a
// multi-byte sequence), or end. Sixteen bytes at a time where SSE2 is at hand.
inline const char* PlainAsciiEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i less = _mm_set1_epi8('<'), greater = _mm_set1_epi8('>'), amp = _mm_set1_epi8('&');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed: bytes from 0x80 count as negative, below the space.
    __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, quote));
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, less)));
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(v, greater), _mm_cmpeq_epi8(v, amp)));
    if (const int mask = _mm_movemask_epi8(special); mask != 0) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && kByteClass[static_cast<unsigned char>(*p)] == kPlain) ++p;
  return p;
}

// The end of the run from p of bytes that go out as they are: plain ASCII and well-formed UTF-8
// sequences other than U+2028 and U+2029.
inline const char* PlainRunEnd(const char* p, const char* end) {
  for (;;) {
    p = PlainAsciiEnd(p, end);
    if (p == end || kByteClass[static_cast<unsigned char>(*p)] == kEscape) return p;
    const int len = SequenceLength(p, end);
    if (len < 0 || (len == 3 && p[0] == '\xE2' && p[1] == '\x80' && (p[2] == '\xA8' || p[2] == '\xA9'))) return p;
    p += len;
  }
}

// The text that stands for the byte or sequence at p, which PlainRunEnd stopped at; sets the
// number of bytes it stands for.
std::string_view Escape(const char* p, const char* end, int& consumed, char (&scratch)[6]);

// The most bytes the quoted form of n bytes can take: each byte may become a six-byte escape.
constexpr std::size_t MaxQuoted(std::size_t n) { return 6 * n + 2; }

// Writes through a pointer into room that was made ahead.
struct RawSink {
  char* p;
  void append(const char* s, std::size_t n) {
    std::memcpy(p, s, n);
    p += n;
  }
  void push_back(char c) { *p++ = c; }
};

template <class Sink>
void QuoteTo(Sink& out, std::string_view text) {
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

}  // namespace json
