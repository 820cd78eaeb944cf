#pragma once
// The writer's growable text buffer: the writer fills it through a raw pointer and asks for
// room ahead of each piece, so that no byte costs a check of its own.
#include <cstddef>
#include <memory>

namespace json {

class TextBuffer {
 public:
  // Makes room for n bytes after the first `used` ones (which stay as they are); returns the
  // start of the buffer.
  char* Room(std::size_t used, std::size_t n) {
    if (capacity_ - used < n) Grow(used, n);
    return data_.get();
  }
  char* data() { return data_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  void Grow(std::size_t used, std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace json
