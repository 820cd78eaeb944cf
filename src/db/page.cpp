/*
 * Turns database rows into JSON along two paths: one builds a value tree (Envelope, MapListSink),
 * the other writes the text directly (MapTextSink, which MapEnvelopeText drives). Both reduce the
 * columns with DistinctColumns and sort the names for row objects, which keeps the written text in
 * the tree's member order. A sink needs its columns first, then the rows, then one final Take.
 * Trouble does not stop the flow of rows: a refused memory charge, or in the text sink a value
 * JSON cannot hold, is remembered, later rows are ignored, and Take delivers the outcome.
 */
#include "db/page.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "db/value_text.hpp"
#include "json/number.hpp"
#include "json/quote.hpp"
#include "json/string.hpp"
#include "json/time.hpp"
#include "json/write_error.hpp"

namespace db {
namespace {

using Columns = std::vector<std::pair<std::string_view, std::size_t>>;

// Up to this many columns, names are matched by a plain scan instead of a hash table.
constexpr std::size_t kScannedColumns = 32;

// The distinct column names in order of first appearance, each with the index of its last
// column (a later column of the same name wins, as in a row object). The names are views of
// the columns'.
Columns DistinctColumns(const std::vector<db_driver::Column>& columns) {
  // Columns id, name, id give (id, 2), (name, 1): the first appearance fixes the place, the last
  // one the index. The result must not outlive the columns, whose names it views.
  Columns out;
  out.reserve(columns.size());
  if (columns.size() <= kScannedColumns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      auto same = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.first == columns[i].name; });
      if (same == out.end())
        out.emplace_back(columns[i].name, i);
      else
        same->second = i;
    }
    return out;
  }
  std::unordered_map<std::string_view, std::size_t> seen;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The table maps a name to its place in out, not to a column index, so a repeated name can
    // overwrite the index stored there.
    auto [it, fresh] = seen.try_emplace(columns[i].name, out.size());
    if (fresh)
      out.emplace_back(columns[i].name, i);
    else
      out[it->second].second = i;
  }
  return out;
}

// Ceiling of n / d for d > 0 (C++ division truncates toward zero, the ceiling for n <= 0).
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return n > 0 ? (n - 1) / d + 1 : n / d; }

// Hands the JSON value of a cell to put: numbers as numbers, texts as texts (moved), date-times
// as RFC 3339 texts, NULL and the zero date as null.
template <class Put>
void PutCell(db_driver::Cell&& cell, const json::LocalTimes& times, Put&& put) {
  struct Visit {
    const json::LocalTimes& times;
    Put& put;
    void operator()(std::monostate) const { put(nullptr); }
    void operator()(std::int64_t v) const { put(v); }
    void operator()(std::uint64_t v) const { put(v); }
    void operator()(double v) const { put(v); }
    // The text is moved out of the cell, so a cell can be converted only once.
    void operator()(std::string& v) const { put(std::move(v)); }
    void operator()(const db_driver::LocalDateTime& t) const {
      if (IsZeroDate(t))
        put(nullptr);
      else
        put(times.Format(t));
    }
  };
  std::visit(Visit{times, put}, cell);
}

// Appends the cell's value to a list, made in place.
void AppendCell(nlohmann::json::array_t& values, db_driver::Cell&& cell, const json::LocalTimes& times) {
  PutCell(std::move(cell), times, [&](auto&& v) { values.emplace_back(std::forward<decltype(v)>(v)); });
}

nlohmann::json ToJson(db_driver::Cell&& cell, const json::LocalTimes& times) {
  nlohmann::json out;
  PutCell(std::move(cell), times, [&](auto&& v) { out = std::forward<decltype(v)>(v); });
  return out;
}

// A row object, its members in key order so that each goes in at the end; NULL columns left out.
// cell(index) gives the column's value to convert.
template <class Members, class TakeCell>
nlohmann::json RowObjectOf(const Members& sorted, std::size_t size, TakeCell cell, const json::LocalTimes& times) {
  // The names must come in ascending order: the end hint then makes each insertion cheap, where an
  // unsorted list would cost a search per member.
  nlohmann::json obj = nlohmann::json::object();
  auto& members = obj.get_ref<nlohmann::json::object_t&>();
  for (const auto& [name, index] : sorted) {
    // A row may be shorter than the column list; the columns it lacks are left out like NULL ones.
    if (index >= size) continue;
    auto value = ToJson(cell(index), times);
    if (!value.is_null()) members.emplace_hint(members.end(), name, std::move(value));
  }
  return obj;
}

nlohmann::json RowObject(const Columns& sorted, db_driver::Row&& row, const json::LocalTimes& times) {
  return RowObjectOf(
      sorted, row.size(), [&](std::size_t i) { return std::move(row[i]); }, times);
}

nlohmann::json MapList(const std::vector<db_driver::Column>& columns, std::vector<db_driver::Row>&& rows) {
  // No rows give null here, not an empty array; the text sink writes "null" to match.
  if (rows.empty()) return nullptr;
  auto sorted = DistinctColumns(columns);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const json::LocalTimes times;
  nlohmann::json list = nlohmann::json::array();
  auto& items = list.get_ref<nlohmann::json::array_t&>();
  items.reserve(rows.size());
  for (auto& row : rows) items.push_back(RowObject(sorted, std::move(row), times));
  return list;
}

nlohmann::json ColumnLists(const std::vector<db_driver::Column>& columns, std::vector<db_driver::Row>&& rows) {
  nlohmann::json lists = nlohmann::json::object();
  if (rows.empty()) return lists;
  const json::LocalTimes times;
  auto& members = lists.get_ref<nlohmann::json::object_t&>();
  // Each column index occurs once in the distinct list, so moving the cells out column by column
  // never meets a cell already emptied.
  for (const auto& [name, index] : DistinctColumns(columns)) {
    nlohmann::json::array_t values;
    values.reserve(rows.size());
    for (auto& row : rows) {
      if (index < row.size())
        AppendCell(values, std::move(row[index]), times);
      else
        values.emplace_back(nullptr);
    }
    members.emplace(name, std::move(values));
  }
  return lists;
}

// Fills two members of the envelope: the names in order of first appearance, and one array per row
// in that same order. NULL stays in as null, because a value is identified by its position alone.
// Without rows both arrays are empty, even when the columns are known.
void ValueLists(nlohmann::json& env, const std::vector<db_driver::Column>& columns,
                std::vector<db_driver::Row>&& rows) {
  nlohmann::json names = nlohmann::json::array();
  nlohmann::json list = nlohmann::json::array();
  if (!rows.empty()) {
    const auto distinct = DistinctColumns(columns);
    for (const auto& [name, index] : distinct) names.push_back(std::string(name));
    auto& items = list.get_ref<nlohmann::json::array_t&>();
    items.reserve(rows.size());
    const json::LocalTimes times;
    for (auto& row : rows) {
      nlohmann::json::array_t values;
      values.reserve(distinct.size());
      for (const auto& [name, index] : distinct) {
        if (index < row.size())
          AppendCell(values, std::move(row[index]), times);
        else
          values.emplace_back(nullptr);
      }
      items.emplace_back(std::move(values));
    }
  }
  env["columnsname"] = std::move(names);
  env["list"] = std::move(list);
}

// A growable text filled through a raw pointer, with room asked for ahead of each piece; more
// room is charged before it is taken. Once refused, what was written goes: only room for the
// piece at hand is kept.
class TextOut {
 public:
  explicit TextOut(std::size_t guess, db_driver::ResultCharge* charge = nullptr) : charge_(charge) {
    text_.resize(guess);
  }

  // The pointer is good for n bytes and only until the next call that may grow the text. Written
  // bytes count once Advance has been given their end.
  char* Room(std::size_t n) {
    if (text_.size() - used_ < n) Grow(n);
    return text_.data() + used_;
  }
  const e::Status& refused() const { return refused_; }
  void Advance(char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
  void Append(std::string_view s) {
    char* p = Room(s.size());
    std::memcpy(p, s.data(), s.size());
    Advance(p + s.size());
  }
  void Quoted(std::string_view s) {
    // The sink is a bare pointer, so the longest possible quoted form is reserved first and
    // Advance then keeps only what was written.
    json::RawSink sink{Room(json::MaxQuoted(s.size()))};
    json::QuoteTo(sink, s);
    Advance(sink.p);
  }
  template <class Int>
  void Integer(Int v) {
    char* p = Room(json::kNumberRoom);
    Advance(std::to_chars(p, p + json::kNumberRoom, v).ptr);
  }
  void Number(double v) { Advance(json::WriteNumber(Room(json::kNumberRoom), v)); }
  std::string Take() && {
    // The text is kept longer than its content, so the unused tail is cut off here.
    text_.resize(used_);
    return std::move(text_);
  }

 private:
  void Grow(std::size_t n) {
    // Doubling keeps repeated growth cheap. With 4096 bytes, 4000 of them used, a piece of 200
    // grows the text to 8192 and charges 4096; a piece of 10000 grows it to 14000 and charges
    // 9904.
    const std::size_t size = std::max(text_.size() * 2, used_ + n);
    if (charge_ && !refused_) refused_ = charge_->Add(size - text_.size());
    if (!refused_) return text_.resize(size);
    // Writers do not check for a refusal, so they still get a valid buffer of n bytes. Resetting
    // used_ lets later pieces overwrite it, and refused_ stays set for the owner to find.
    text_ = std::string(n, '\0');
    used_ = 0;
  }

  std::string text_;
  std::size_t used_ = 0;
  db_driver::ResultCharge* charge_;
  e::Status refused_;
};

// The row objects' members: each quoted name and colon written once per page, all in one text,
// with its column.
struct MemberColumns {
  struct Member {
    // Offsets instead of views, because keys may reallocate while it is still being filled.
    std::size_t key_start, key_size;
    std::size_t index;
  };
  std::string keys;
  std::vector<Member> members;
  std::string_view key(const Member& m) const { return std::string_view(keys).substr(m.key_start, m.key_size); }
};

MemberColumns MembersOf(const std::vector<db_driver::Column>& columns) {
  auto sorted = DistinctColumns(columns);
  // A JSON object keeps its members sorted by name, so the written text needs the same order to
  // come out byte for byte equal.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  MemberColumns out;
  out.members.reserve(sorted.size());
  for (const auto& [name, index] : sorted) {
    std::size_t start = out.keys.size();
    json::AppendQuoted(out.keys, name);
    out.keys += ':';
    // A first column "id" is stored as "id": with start 0 and size 5, so the next key starts at 5.
    out.members.push_back({start, out.keys.size() - start, index});
  }
  return out;
}

// Writes the member of a cell unless it is NULL or the zero date; true when written.
bool PutMember(TextOut& out, std::string_view key, const db_driver::Cell& cell, const json::LocalTimes& times,
               bool first) {
  // Both tests for an omitted member come before the comma and key are written, so nothing has to
  // be taken back.
  if (std::holds_alternative<std::monostate>(cell)) return false;
  const auto* t = std::get_if<db_driver::LocalDateTime>(&cell);
  if (t && IsZeroDate(*t)) return false;
  char text[json::LocalTimes::kRoom];
  if (!first) out.Append(",");
  out.Append(key);
  if (auto v = std::get_if<std::int64_t>(&cell))
    out.Integer(*v);
  else if (auto u = std::get_if<std::uint64_t>(&cell))
    out.Integer(*u);
  else if (auto d = std::get_if<double>(&cell))
    out.Number(*d);
  else if (auto s = std::get_if<std::string>(&cell))
    out.Quoted(*s);
  else
    out.Quoted(std::string_view(text, times.Put(text, *t)));
  return true;
}

void PutRowObject(TextOut& out, const MemberColumns& columns, const db_driver::Row& row,
                  const json::LocalTimes& times) {
  out.Append("{");
  bool first = true;
  for (const auto& member : columns.members) {
    // first is cleared only by a member actually written, so leading NULL columns do not leave a
    // comma after the brace.
    if (member.index < row.size() && PutMember(out, columns.key(member), row[member.index], times, first))
      first = false;
  }
  out.Append("}");
}

// The envelope's members after the list.
void PutPaging(TextOut& out, std::int64_t total, PageWindow window) {
  // The members follow in sorted order after code and list, with pageNum before pageSize before
  // pages, as upper case sorts before lower case.
  out.Append(",\"message\":\"ok\"");
  if (window.size > 0) {
    out.Append(",\"pageNum\":");
    // start counts from zero: with start 20, size 10 and total 45 this is ceil(21 / 10) = 3, and
    // pages is ceil(45 / 10) = 5. A size of 0 leaves both out, which also avoids dividing by zero.
    out.Integer(CeilDiv(window.start + 1, window.size));
  }
  out.Append(",\"pageSize\":");
  out.Integer(window.size);
  if (window.size > 0) {
    out.Append(",\"pages\":");
    out.Integer(CeilDiv(total, window.size));
  }
  out.Append(",\"total\":");
  out.Integer(total);
  out.Append("}");
}

// What a row object of the list holds: its slot, its map, a node per member and the texts too
// long to live inside their strings.
constexpr std::uint64_t kSlotBytes = sizeof(nlohmann::json);
constexpr std::uint64_t kObjectBytes = 64;
constexpr std::uint64_t kMemberBytes = 96;
constexpr std::size_t kShortText = 15;

// Capacity counts, not length, since that is what the string has allocated: a capacity of 15 adds
// nothing, one of 100 adds 117.
std::uint64_t TextBytes(const std::string& s) { return s.capacity() > kShortText ? s.capacity() + 17 : 0; }

// An estimate, not a measurement. One integer member with a short name comes to kSlotBytes + 64 +
// 96; only string values add more, as cells hold no nested values.
std::uint64_t ObjectBytes(const nlohmann::json& obj) {
  std::uint64_t bytes = kSlotBytes + kObjectBytes;
  for (const auto& [key, value] : obj.items()) {
    bytes += kMemberBytes + TextBytes(key);
    if (value.is_string()) bytes += TextBytes(value.get_ref<const std::string&>());
  }
  return bytes;
}

}  // namespace

void MapListSink::columns(const std::vector<db_driver::Column>& cols) {
  first_ = db_driver::ResultSet{cols, {}};
  auto sorted = DistinctColumns(cols);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  members_.clear();
  // The names are copied because the distinct list only views cols, which belongs to the caller,
  // while members_ is used for every later row.
  for (const auto& [name, index] : sorted) members_.emplace_back(std::string(name), index);
}

void MapListSink::row(const db_driver::Row& r) {
  if (refused_) return;
  // Kept as read, before conversion, so it still has the NULL cells that the row object leaves
  // out.
  if (rows_ == 0) first_.rows.push_back(r);
  const json::LocalTimes times;
  // The row is const, so each cell is copied and the conversion moves from the copy.
  nlohmann::json obj = RowObjectOf(
      members_, r.size(), [&](std::size_t i) { return db_driver::Cell(r[i]); }, times);
  refused_ = charge_.Add(ObjectBytes(obj));
  if (refused_) {
    // Replacing the list frees the rows gathered so far. refused_ stays set, so later rows return
    // at once and Take reports the refusal.
    list_ = nlohmann::json::array();
    return;
  }
  list_.get_ref<nlohmann::json::array_t&>().push_back(std::move(obj));
  ++rows_;
}

e::Result<nlohmann::json> MapListSink::Take() && {
  if (refused_) return *refused_;
  if (rows_ == 0) return nlohmann::json(nullptr);
  return std::move(list_);
}

struct MapTextSink::State {
  db_driver::ResultCharge charge;
  // Holds a pointer to charge, so charge is declared before it and State must not be moved; it
  // stays put behind the sink's unique_ptr.
  TextOut out{4096, &charge};
  MemberColumns columns;
  const json::LocalTimes times;
  std::int64_t rows = 0;
  e::Status refused;
  std::exception_ptr unwritable;  // a value JSON cannot hold, thrown when the text is taken
};

MapTextSink::MapTextSink(Part part) : state_(std::make_unique<State>()) {
  if (part == Part::kEnvelope) state_->out.Append("{\"code\":0,\"list\":");
}

// Defined here because unique_ptr needs the complete State to destroy it.
MapTextSink::~MapTextSink() = default;

void MapTextSink::columns(const std::vector<db_driver::Column>& cols) { state_->columns = MembersOf(cols); }

void MapTextSink::row(const db_driver::Row& r) {
  State& s = *state_;
  if (s.refused || s.unwritable) return;
  try {
    // The bracket opened by the first row stays open until Take or TakeList closes it.
    s.out.Append(s.rows == 0 ? "[" : ",");
    PutRowObject(s.out, s.columns, r, s.times);
  } catch (const json::WriteError&) {
    // The exception is held back so that it does not pass through the code handing over the rows.
    // The half-written row makes the text useless, so all of it is dropped.
    s.unwritable = std::current_exception();
    s.out = TextOut(0);
    return;
  }
  ++s.rows;
  if (!s.out.refused()) return;
  s.refused = s.out.refused();
  s.out = TextOut(0);
}

e::Result<PageText> MapTextSink::Take(std::int64_t count, PageWindow window) && {
  State& s = *state_;
  if (s.unwritable) std::rethrow_exception(s.unwritable);
  if (s.refused) return *s.refused;
  s.out.Append(s.rows == 0 ? "null" : "]");
  // A count of 0 means there is no figure, so the rows written stand in as the total.
  const std::int64_t total = count != 0 ? count : s.rows;
  PutPaging(s.out, total, window);
  // The closing members may need room too, so a refusal can arise even after every row was
  // accepted.
  if (s.out.refused()) return *s.out.refused();
  return PageText{std::move(s.out).Take(), total};
}

e::Result<std::string> MapTextSink::TakeList() && {
  State& s = *state_;
  if (s.unwritable) std::rethrow_exception(s.unwritable);
  if (s.refused) return *s.refused;
  s.out.Append(s.rows == 0 ? "null" : "]");
  if (s.out.refused()) return *s.out.refused();
  return std::move(s.out).Take();
}

nlohmann::json CellJson(db_driver::Cell&& cell) { return ToJson(std::move(cell), json::LocalTimes()); }

nlohmann::json Envelope(Shape shape, db_driver::ResultSet&& page, std::int64_t count, PageWindow window) {
  // Counted before the switch, which moves the rows away.
  const auto rows = static_cast<std::int64_t>(page.rows.size());
  const std::int64_t total = count != 0 ? count : rows;
  nlohmann::json env = nlohmann::json::object();
  switch (shape) {
    case Shape::kMap:
      env["list"] = MapList(page.columns, std::move(page.rows));
      break;
    case Shape::kList:
      env["lists"] = ColumnLists(page.columns, std::move(page.rows));
      break;
    case Shape::kListList:
      ValueLists(env, page.columns, std::move(page.rows));
      break;
  }
  env["total"] = total;
  env["code"] = 0;
  env["message"] = "ok";
  env["pageSize"] = window.size;
  if (window.size > 0) {
    env["pages"] = CeilDiv(total, window.size);
    env["pageNum"] = CeilDiv(window.start + 1, window.size);
  }
  return env;
}

PageText MapEnvelopeText(db_driver::ResultSet&& page, std::int64_t count, PageWindow window) {
  MapTextSink sink;
  sink.columns(page.columns);
  for (const auto& row : page.rows) sink.row(row);
  auto text = std::move(sink).Take(count, window);
  // A refused charge gives an empty text and total 0; a written envelope is never empty.
  if (!text) return PageText{};
  return std::move(text).value();
}

nlohmann::json ExecEnvelope(const db_driver::ExecResult& r) {
  // Pairs that start with a string make nlohmann::json build an object, not an array; "result" is
  // an empty object in each answer.
  return {{"result", nlohmann::json::object()}, {"LastInsertId", r.last_insert_id}, {"RowsAffected", r.rows_affected}};
}

}  // namespace db
