// The serial reply framer, fed the port's bytes in pieces and a byte at a time: both must give
// the same frames, each a whole frame (55 AA, length byte L, L + 4 bytes), read back from its
// hexadecimal text with the tag and readings at their places.
// Input: the piece-size seed byte, then the bytes read off the port.
#include <span>
#include <vector>

#include "check.hpp"
#include "input.hpp"
#include "positioning/framer.hpp"
#include "positioning/frames.hpp"
#include "positioning/reply_frame.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::span<const std::uint8_t> AsBytes(std::string_view piece) {
  return {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()};
}

// Every frame completed while the pieces are fed in order.
std::vector<Bytes> Frames(const std::vector<std::string_view>& pieces) {
  std::vector<Bytes> frames;
  positioning::Framer framer;
  for (std::string_view piece : pieces) {
    auto bytes = AsBytes(piece);
    while (!bytes.empty()) {
      std::size_t taken = framer.Feed(bytes);
      FUZZ_CHECK(taken >= 1 && taken <= bytes.size());
      if (framer.complete())
        frames.push_back(framer.frame());
      else
        FUZZ_CHECK(taken == bytes.size());
      bytes = bytes.subspan(taken);
    }
  }
  return frames;
}

void CheckFrame(const Bytes& f) {
  FUZZ_CHECK(f.size() >= 4 && f.size() <= positioning::Framer::kMaxFrame);
  FUZZ_CHECK(f[0] == 0x55 && f[1] == 0xAA && f.size() == std::size_t{f[2]} + 4);
  auto read = positioning::ReadReplyFrame(positioning::HexText(f));
  FUZZ_CHECK(static_cast<bool>(read) == (f[2] >= 5));
  if (!read) return;
  FUZZ_CHECK(read->tag == (f[5] | (f[6] << 8) | (f[7] << 16)));
  FUZZ_CHECK(read->readings.size() == (f[2] - 5u) / 2);
  for (std::size_t i = 0; i < read->readings.size(); ++i) {
    FUZZ_CHECK(read->readings[i].beacon == f[8 + 2 * i]);
    FUZZ_CHECK(read->readings[i].rssi == f[9 + 2 * i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned seed = fuzz::TakeByte(in);
  auto frames = Frames(fuzz::Pieces(in, seed, 1 + seed % 64));
  FUZZ_CHECK(frames == Frames(fuzz::Pieces(in, 0, 1)));
  for (const auto& f : frames) CheckFrame(f);
  // The reader of the stored text refuses anything but a whole frame, whatever it is given.
  auto read = positioning::ReadReplyFrame(in);
  if (read) {
    FUZZ_CHECK(in.size() >= 18 && in.size() % 2 == 0);
    FUZZ_CHECK(read->readings.size() == (in.size() / 2 - 9) / 2);
  }
  return 0;
}
