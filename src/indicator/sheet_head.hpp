#pragma once
// Rows 1 and 2 of the group sheet and of a pasture sheet: the year label over the year columns,
// the twelve merged month labels and the column titles.
#include "indicator/book.hpp"
#include "indicator/cost_block.hpp"

namespace indicator {

void WriteSheetHead(Sheet& sheet, Layout layout, int year);

}  // namespace indicator
