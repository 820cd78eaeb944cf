#pragma once
// Rows 1 and 2 of the group sheet and of a pasture sheet: the year label over the year columns,
// the twelve merged month labels and the column titles.
#include "util/indicator/book.hpp"
#include "util/indicator/cost_block.hpp"

namespace util::indicator {

void WriteSheetHead(Sheet& sheet, Layout layout, int year);

}  // namespace util::indicator
