/*
 * Keeps strings end to end in one buffer, where entry i runs from the end of entry i - 1 to its
 * own end: after adding "ab" and "cde" the ends are 2 and 5, and entry 1 is bytes 2 to 4.
 */
#include "data_api/xlsxread/shared_strings.hpp"

#include <algorithm>
#include <limits>

namespace data_api::xlsxread {

std::string_view SharedStrings::Text(std::size_t i) const {
  std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(texts_).substr(begin, ends_[i] - begin);
}

bool SharedStrings::TooLong(std::size_t i) const {
  return std::binary_search(too_long_.begin(), too_long_.end(), static_cast<std::uint32_t>(i));
}

bool SharedStrings::Add(std::string_view text) {
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Subtracting avoids an overflow in the sum; texts_ never exceeds kMax, so the difference cannot
  // wrap.
  if (text.size() > kMax - texts_.size() || ends_.size() >= kMax) return false;
  texts_.append(text);
  ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
  return true;
}

bool SharedStrings::AddTooLong() {
  auto index = static_cast<std::uint32_t>(ends_.size());
  // The empty entry keeps later indexes in step, and as indexes only grow, too_long_ stays sorted
  // for the binary search.
  if (!Add("")) return false;
  too_long_.push_back(index);
  return true;
}

}  // namespace data_api::xlsxread
