/*
 * Moves the text to a block at least twice as large, so that many small requests cost few copies.
 */
#include "json/text_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace json {

void TextBuffer::Grow(std::size_t used, std::size_t n) {
  const std::size_t capacity = std::max({used + n, capacity_ * 2, std::size_t{4096}});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  // Before the first growth data_ is null.
  if (used > 0) std::memcpy(data.get(), data_.get(), used);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace json
