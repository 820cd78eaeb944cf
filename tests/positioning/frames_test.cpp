// The request frame and the reply framer.
#include "positioning/frames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "positioning/framer.hpp"

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) { return positioning::HexText(bytes); }

// The id goes in low byte first: 70000 is 0x011170 and is written 70 11 01. The last byte is the
// low 8 bits of the sum of all bytes before it; here the sum is 0x18c, hence 8c. Higher id bits
// are cut off, so 16777217 gives the same frame as 1, and -1 the same as 0xFFFFFF.
TEST(RequestFrame, CarriesTheLow24BitsOfTheIdAndItsCheckByte) {
  const struct {
    std::int64_t id;
    const char* bytes;
  } cases[] = {
      {0, "55aa060103010000000a"},        {10, "55aa060103010a000014"},       {300, "55aa060103012c010037"},
      {70000, "55aa060103017011018c"},    {16777217, "55aa060103010100000b"}, {-1, "55aa06010301ffffff07"},
      {0xFFFFFF, "55aa06010301ffffff07"},
  };
  for (const auto& c : cases) {
    const auto frame = positioning::RequestFrame(c.id);
    EXPECT_EQ(positioning::HexText(frame), c.bytes) << c.id;
  }
}

// The frames a framer gives for the chunks fed one after another.
std::vector<std::string> Frames(const std::vector<std::vector<std::uint8_t>>& chunks) {
  // One framer for all chunks, since a frame begun in one chunk has to be finished by the next.
  positioning::Framer framer;
  std::vector<std::string> frames;
  for (const auto& chunk : chunks) {
    std::span<const std::uint8_t> rest(chunk);
    while (!rest.empty()) {
      // Feed returns how many bytes it took and stops at the end of a frame. The remainder is fed
      // again, so a chunk holding two frames gives both; completion must be checked before that
      // next call.
      rest = rest.subspan(framer.Feed(rest));
      if (framer.complete()) frames.push_back(Hex(framer.frame()));
    }
  }
  return frames;
}

std::vector<std::uint8_t> LongFrame(std::uint8_t length) {
  std::vector<std::uint8_t> f{0x55, 0xAA, length};
  // Adds length + 1 bytes after the three header bytes. The counter is unsigned rather than a
  // byte, because for length 255 it has to reach 256 to end the loop.
  for (unsigned i = 0; i < length + 1u; ++i) f.push_back(static_cast<std::uint8_t>(i));
  return f;
}

// Noise before a header is dropped, and a 55 that follows another 55 can still open the frame.
// Length byte 0 means that one more byte completes it, and a frame cut short yields nothing.
TEST(Framer, CollectsFramesAcrossChunksAndNoise) {
  const std::string frame9 = "55aa050102030405ff";
  const struct {
    const char* name;
    std::vector<std::vector<std::uint8_t>> chunks;
    std::vector<std::string> frames;
  } cases[] = {
      {"whole", {{0x55, 0xAA, 0x05, 1, 2, 3, 4, 5, 0xFF}}, {frame9}},
      {"noise first, split in two", {{0x00, 0x55, 0xAA}, {0x05, 1, 2, 3, 4, 5, 0xFF}}, {frame9}},
      {"one byte a chunk", {{0x55}, {0xAA}, {0x05}, {1}, {2}, {3}, {4}, {5}, {0xFF}}, {frame9}},
      {"55 repeated before the header", {{0x55, 0x55, 0xAA, 0x05, 1, 2, 3, 4, 5, 0xFF}}, {frame9}},
      {"broken header, then the frame", {{0x55, 0x01, 0x55, 0xAA, 0x05, 1, 2, 3, 4, 5, 0xFF}}, {frame9}},
      {"length byte 0", {{0x55, 0xAA, 0x00, 0x09}}, {"55aa0009"}},
      {"cut short", {{0x55, 0xAA, 0x05, 1, 2}}, {}},
      {"two frames in a row", {{0x55, 0xAA, 0x00, 0x01, 0x55, 0xAA, 0x00, 0x02}}, {"55aa0001", "55aa0002"}},
      {"AA without 55", {{0xAA, 0x05, 0x55, 0xAA, 0x00, 0x03}}, {"55aa0003"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Frames(c.chunks), c.frames) << c.name;
}

TEST(Framer, LongFramesCompleteAtTheirLength) {
  // With length 255 the frame has 259 bytes, more than a byte can count, so a position kept in 8
  // bits would wrap before the end.
  for (std::uint8_t length : {250, 252, 255}) {
    auto bytes = LongFrame(length);
    const std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + 100);
    const std::vector<std::uint8_t> rest(bytes.begin() + 100, bytes.end());
    // The trailing 55 AA opens another frame but doesn't finish it, so exactly one is expected.
    auto frames = Frames({first, rest, {0x55, 0xAA}});
    ASSERT_EQ(frames.size(), 1u) << int{length};
    EXPECT_EQ(frames[0], Hex(bytes));
    EXPECT_EQ(frames[0].size(), 2u * (length + 4u));
  }
}

TEST(Framer, ResetDropsAPartialFrameAndFeedStopsAtTheFrameEnd) {
  positioning::Framer framer;
  EXPECT_FALSE(framer.collecting());
  // Two of the six bytes due after the length byte, so the framer is left in the middle of a
  // frame.
  const std::vector<std::uint8_t> partial{0x55, 0xAA, 0x05, 1, 2};
  EXPECT_EQ(framer.Feed(partial), partial.size());
  EXPECT_TRUE(framer.collecting());
  framer.Reset();
  EXPECT_FALSE(framer.collecting());
  const std::vector<std::uint8_t> next{0x07, 0x55, 0xAA, 0x00, 0x04, 0x55, 0xAA};
  // One noise byte plus the four bytes of the frame. The last 55 AA is left to the caller, who
  // must feed it again.
  EXPECT_EQ(framer.Feed(next), 5u);
  ASSERT_TRUE(framer.complete());
  // A finished frame no longer counts as collecting, though it can still be read.
  EXPECT_FALSE(framer.collecting());
  EXPECT_EQ(Hex(framer.frame()), "55aa0004");
}

}  // namespace
