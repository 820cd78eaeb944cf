#pragma once
// A growable text buffer for the writer, filled like a std::string but without its
// per-character upkeep.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace json {

class TextBuffer {
 public:
  void append(const char* p, std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    std::memcpy(data_.get() + size_, p, n);
    size_ += n;
  }
  void push_back(char c) {
    if (capacity_ == size_) Grow(1);
    data_[size_++] = c;
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }

 private:
  void Grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace json
