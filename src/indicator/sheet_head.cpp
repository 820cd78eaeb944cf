/*
 * Lays out the two heading rows, with rows and columns counted from 0. The number of year titles
 * decides where the months begin, and twelve groups of equal width follow. Labels and titles are
 * first gathered into flat lists and then written as one run each, so the lists and the merges
 * must agree on the group width.
 */
#include "indicator/sheet_head.hpp"

#include <string>
#include <vector>

#include "console/console.hpp"

namespace indicator {
namespace {

const std::vector<std::string> kGroupTitles = {"牧场",
                                               "成本项目",
                                               "预算",
                                               "内控",
                                               "迄今内控",
                                               "迄今实际",
                                               "实际节约",
                                               "迄今达成率",
                                               "年度达成率",
                                               "迄今饲养头日",
                                               "迄今产量（公斤）",
                                               "迄今实际单头牛成本",
                                               "迄今实际公斤奶成本（元/公斤）"};
// The length of this list positions everything to its right: nine titles put January in column 9,
// and another title would move all months by one.
const std::vector<std::string> kPastureTitles = {"部门",     "成本项目", "预算",       "内控",      "迄今内控",
                                                 "迄今实际", "实际节约", "迄今达成率", "年度达成率"};
const std::vector<std::string> kMonthTitles = {"预算",     "内控",       "迄今内控",  "迄今实际",
                                               "实际节约", "迄今达成率", "月度达成率"};

}  // namespace

void WriteSheetHead(Sheet& sheet, Layout layout, int year) {
  const auto& titles = layout == Layout::kGroup ? kGroupTitles : kPastureTitles;
  const auto months_from = static_cast<std::uint16_t>(titles.size());  // N or J, from 0
  const auto width = static_cast<std::uint16_t>(kMonthTitles.size());
  std::vector<CellValue> month_labels, month_titles;
  for (int n = 1; n <= 12; ++n) {
    month_labels.emplace_back(std::to_string(n) + "月");
    // Pads each label with empty texts to the group width, so the next label lands on the first
    // column of its own group.
    for (std::uint16_t f = 1; f < width; ++f) month_labels.emplace_back(std::string());
    month_titles.insert(month_titles.end(), kMonthTitles.begin(), kMonthTitles.end());
  }
  if (auto err = sheet.SetRow(0, months_from, month_labels)) console::WriteStderr(err->message);
  (void)sheet.Set(0, 0, std::string("时间"));  // fixed text
  // Covers row 0 from column 1 to column 12 for the group or 8 for a pasture. Column 0 stays
  // outside because it has its own label, and the year goes into column 1, the first cell of the
  // merge.
  sheet.Merge({0, 0, 1, static_cast<std::uint16_t>(months_from - 1)});
  for (std::uint16_t n = 0; n < 12; ++n) {
    // With nine year columns and seven per month, January spans 9 to 15 and December 86 to 92.
    const auto first = static_cast<std::uint16_t>(months_from + n * width);
    sheet.Merge({0, 0, first, static_cast<std::uint16_t>(first + width - 1)});
  }
  (void)sheet.Set(0, 1, std::to_string(year) + "年");                              // a short text at a fixed cell
  (void)sheet.SetRow(1, 0, std::vector<CellValue>(titles.begin(), titles.end()));  // not reported
  if (auto err = sheet.SetRow(1, months_from, month_titles)) console::WriteStderr(err->message);
}

}  // namespace indicator
