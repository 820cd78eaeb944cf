/*
 * Stores a row's texts either as offsets into the row's own buffer or as pointers to text held
 * elsewhere, told apart by whether shared is null. Reading takes a column below size(); writing
 * grows the row as needed, and the cells skipped over read as empty.
 */
#include "data_api/xlsxread/row.hpp"

namespace data_api::xlsxread {

std::string_view Row::operator[](std::size_t column) const {
  const Cell& cell = cells_[column];
  if (cell.shared != nullptr) return std::string_view(cell.shared, cell.size);
  return std::string_view(own_).substr(cell.at, cell.size);
}

std::vector<std::string> Row::Texts() const {
  std::vector<std::string> out;
  out.reserve(cells_.size());
  for (std::size_t c = 0; c < cells_.size(); ++c) out.emplace_back((*this)[c]);
  return out;
}

void Row::Keep(std::size_t column, std::string_view text) {
  Cell& cell = At(column);
  // An offset stays right when own_ reallocates on append or the row is moved; a pointer might
  // not.
  cell = Cell{nullptr, own_.size(), text.size()};
  own_.append(text);
}

void Row::Refer(std::size_t column, std::string_view text) { At(column) = Cell{text.data(), 0, text.size()}; }

Row::Cell& Row::At(std::size_t column) {
  if (cells_.size() <= column) cells_.resize(column + 1);
  return cells_[column];
}

}  // namespace data_api::xlsxread
