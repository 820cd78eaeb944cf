#include "data_api/exec_answer.hpp"

#include <algorithm>
#include <utility>

#include "json/string.hpp"
#include "json/writer.hpp"

namespace data_api {
namespace {

// The answer goes together around the longest list's own text: what comes before it is put in
// front of it, what comes after appended, so that it is never copied whole.
class Pieces {
 public:
  explicit Pieces(std::size_t longest) : longest_(longest) {}

  std::string& out() { return body_taken_ ? tail_ : head_; }

  void List(WrittenList& list, std::size_t index) {
    if (list.unwritable) std::rethrow_exception(list.unwritable);
    if (index == longest_) {
      body_ = std::move(list.text);
      body_taken_ = true;
      return;
    }
    out() += list.text;
    std::string().swap(list.text);
  }

  std::string Take() && {
    if (!body_taken_) return std::move(head_);
    body_.insert(0, head_);
    body_ += tail_;
    return std::move(body_);
  }

 private:
  std::size_t longest_;
  bool body_taken_ = false;
  std::string head_, body_, tail_;
};

std::size_t LongestOf(const std::vector<WrittenList>& lists) {
  auto it = std::max_element(lists.begin(), lists.end(),
                             [](const auto& a, const auto& b) { return a.text.size() < b.text.size(); });
  return static_cast<std::size_t>(it - lists.begin());
}

// A node object as json::AppendTo writes it, its "resultmaps" from the list when it has one.
void PutNode(Pieces& pieces, const nlohmann::json& node, WrittenList* list, std::size_t index) {
  if (!list || !node.is_object()) return json::AppendTo(pieces.out(), node);
  pieces.out() += '{';
  bool first = true;
  for (const auto& [key, value] : node.get_ref<const nlohmann::json::object_t&>()) {
    if (!first) pieces.out() += ',';
    first = false;
    json::AppendQuoted(pieces.out(), key);
    pieces.out() += ':';
    if (key == "resultmaps")
      pieces.List(*list, index);
    else
      json::AppendTo(pieces.out(), value);
  }
  pieces.out() += '}';
}

}  // namespace

std::string NodesText(const std::vector<nlohmann::json*>& nodes, std::vector<WrittenList>&& lists) {
  Pieces pieces(lists.empty() ? 0 : LongestOf(lists));
  pieces.out() += '[';
  std::size_t next = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) pieces.out() += ',';
    WrittenList* list = next < lists.size() && lists[next].node == nodes[i] ? &lists[next] : nullptr;
    PutNode(pieces, *nodes[i], list, next);
    if (list) ++next;
  }
  pieces.out() += ']';
  return std::move(pieces).Take();
}

}  // namespace data_api
