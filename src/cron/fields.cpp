// The five cron fields: each a comma list of "*", "?", a value or a range, with an optional
// "/step"; months and week days also by their three-letter English names.
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "cron/schedule.hpp"
#include "text/ascii.hpp"

namespace cron {
namespace {

using Bits = std::uint64_t;

// The bounds and names that let one parser serve all five fields; a name's value is its index plus
// low.
struct FieldKind {
  const char* name;
  int low;
  int high;
  const char* const* names;  // names of low, low+1, … (null when the field has none)
  int name_count;
};

constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

// Day of week takes 0..7, 7 being Sunday as well.
constexpr std::array<FieldKind, 5> kKinds{{
    {"minute", 0, 59, nullptr, 0},
    {"hour", 0, 23, nullptr, 0},
    {"day of month", 1, 31, nullptr, 0},
    {"month", 1, 12, kMonthNames, 12},
    {"day of week", 0, 7, kDayNames, 7},
}};

e::Error FieldError(const FieldKind& kind, std::string_view item, const std::string& why) {
  return {std::string(kind.name) + " field \"" + std::string(item) + "\": " + why};
}

// Tries a number first, which must use up the whole text, then a name: "mar" gives 1 + 2 = 3 and
// "tue" gives 0 + 2 = 2. Empty text and a number too large for an int match neither and end in the
// last error.
e::Result<int> ParseValue(const FieldKind& kind, std::string_view item, std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
    if (value < kind.low || value > kind.high) {
      return FieldError(
          kind, item,
          "value " + std::string(text) + " outside " + std::to_string(kind.low) + "-" + std::to_string(kind.high));
    }
    return value;
  }
  for (int i = 0; i < kind.name_count; ++i) {
    if (text::IEquals(text, kind.names[i])) return kind.low + i;
  }
  return FieldError(kind, item, "not a number or name: \"" + std::string(text) + "\"");
}

e::Result<int> ParseStep(const FieldKind& kind, std::string_view item, std::string_view text) {
  int step = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), step);
  // The whole text must be used, so "5/2/3" fails on the step "2/3". Zero is refused because the
  // loop in ParseItem would then never advance.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || step <= 0) {
    return FieldError(kind, item, "step must be a positive number");
  }
  return step;
}

// One item of a list: its bits, and whether it starts with a wildcard.
e::Result<Bits> ParseItem(const FieldKind& kind, std::string_view item) {
  std::string_view range = item;
  int step = 1;
  bool stepped = false;
  if (auto slash = item.find('/'); slash != std::string_view::npos) {
    auto parsed = ParseStep(kind, item, item.substr(slash + 1));
    if (!parsed) return parsed.error();
    step = *parsed;
    stepped = true;
    range = item.substr(0, slash);
  }
  int low = kind.low;
  int high = kind.high;
  if (range == "*" || range == "?") {
    // The bounds 0 and 7 single out day of week, where a wildcard stops at Saturday because 7 is
    // Sunday again.
    if (kind.low == 0 && kind.high == 7) high = 6;
  } else {
    auto dash = range.find('-');
    auto first = ParseValue(kind, item, range.substr(0, dash));
    if (!first) return first.error();
    low = *first;
    if (dash != std::string_view::npos) {
      auto last = ParseValue(kind, item, range.substr(dash + 1));
      if (!last) return last.error();
      high = *last;
      // Ranges do not wrap: "fri-sun" is 5 to 0 and refused, while "fri-7" reaches Sunday.
      if (high < low) return FieldError(kind, item, "range ends before it starts");
    } else if (!stepped) {
      // A lone value is just itself, but with a step it runs on to the field's end: minute "5/15"
      // gives 5, 20, 35 and 50.
      high = low;
    }
  }
  Bits bits = 0;
  // Bit v stands for value v; 59 is the highest, so 64 bits are enough. "10-30/10" sets bits 10,
  // 20 and 30.
  for (int v = low; v <= high; v += step) bits |= Bits{1} << v;
  return bits;
}

e::Result<Bits> ParseField(const FieldKind& kind, std::string_view text) {
  Bits bits = 0;
  std::size_t start = 0;
  while (true) {
    auto comma = text.find(',', start);
    auto item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Catches "1,,2" and a trailing comma alike, since one more item, then empty, is read after
    // the last comma.
    if (item.empty()) return FieldError(kind, text, "empty list item");
    auto parsed = ParseItem(kind, item);
    if (!parsed) return parsed.error();
    bits |= *parsed;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return bits;
}

std::vector<std::string_view> SplitBlanks(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool Wild(std::string_view field) { return !field.empty() && (field[0] == '*' || field[0] == '?'); }

}  // namespace

e::Result<Fields> ParseFields(std::string_view text) {
  auto words = SplitBlanks(text);
  if (words.size() != kKinds.size()) {
    return e::Error{"expected 5 fields (minute hour day-of-month month day-of-week), found " +
                    std::to_string(words.size()) + ": \"" + std::string(text) + "\""};
  }
  std::array<Bits, 5> bits{};
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    auto parsed = ParseField(kKinds[i], words[i]);
    if (!parsed) return parsed.error();
    bits[i] = *parsed;
  }
  // Moves bit 7 to bit 0: "5-7" is 0xE0 and becomes 0x61, Friday, Saturday and Sunday. The
  // bitset<7> below takes the low seven bits alone, so a Sunday written as 7 would be lost without
  // this.
  if (bits[4] & (Bits{1} << 7)) bits[4] = (bits[4] | 1) & ~(Bits{1} << 7);
  Fields fields;
  fields.minute = std::bitset<60>(bits[0]);
  fields.hour = std::bitset<24>(bits[1]);
  // Indexed by the day's own number, so bit 0 stays clear, as it does in month.
  fields.day_of_month = std::bitset<32>(bits[2]);
  fields.month = std::bitset<13>(bits[3]);
  fields.day_of_week = std::bitset<7>(bits[4]);
  fields.any_day_of_month = Wild(words[2]);
  fields.any_day_of_week = Wild(words[4]);
  return fields;
}

}  // namespace cron
