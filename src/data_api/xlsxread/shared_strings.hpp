#pragma once
// The shared strings of a workbook in one buffer: an entry costs its text and one offset, and
// cells refer to the texts without copying them. A text longer than a cell may hold is not kept,
// only marked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace data_api::xlsxread {

class SharedStrings {
 public:
  std::size_t size() const { return ends_.size(); }
  // The text of entry i (i < size()); empty for an entry that is too long.
  std::string_view Text(std::size_t i) const;
  bool TooLong(std::size_t i) const;

  // False when the buffer would outgrow its offsets.
  bool Add(std::string_view text);
  bool AddTooLong();

 private:
  std::string texts_;
  std::vector<std::uint32_t> ends_;      // end of each entry's text in texts_
  std::vector<std::uint32_t> too_long_;  // indexes of the entries too long, ascending
};

}  // namespace data_api::xlsxread
