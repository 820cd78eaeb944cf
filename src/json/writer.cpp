#include "json/writer.hpp"

#include <charconv>
#include <vector>

#include "json/quote.hpp"
#include "json/text_buffer.hpp"

namespace json {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A thread's buffer is kept between texts up to this size, so that a large text neither grows
// through copies nor touches fresh memory each time.
constexpr std::size_t kKeptBuffer = std::size_t{8} << 20;

void AppendBase64(TextBuffer& out, const std::vector<std::uint8_t>& bytes) {
  out.push_back('"');
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    const char quad[] = {kBase64[(n >> 18) & 63], kBase64[(n >> 12) & 63], kBase64[(n >> 6) & 63], kBase64[n & 63]};
    out.append(quad, 4);
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    const char quad[] = {kBase64[(n >> 18) & 63], kBase64[(n >> 12) & 63], rest == 2 ? kBase64[(n >> 6) & 63] : '=',
                         '='};
    out.append(quad, 4);
  }
  out.push_back('"');
}

template <class Int>
void AppendInteger(TextBuffer& out, Int n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr - buf);
}

void AppendDouble(TextBuffer& out, double x) {
  char buf[kNumberRoom];
  out.append(buf, WriteNumber(buf, x) - buf);
}

void AppendLiteral(TextBuffer& out, std::string_view s) { out.append(s.data(), s.size()); }

// Walks a value with a stack of its open containers, so that deep nesting cannot exhaust the
// call stack. Members are read straight from the containers (a map's in its key order).
template <class J>
class Writer {
 public:
  explicit Writer(TextBuffer& out) : out_(out) {}

  void Write(const J& root) {
    Open(root);
    while (!stack_.empty()) {
      if (stack_.back().object)
        NextMember();
      else
        NextElement();
    }
  }

 private:
  using Object = typename J::object_t;
  using Array = typename J::array_t;

  struct Frame {
    bool object;
    bool first = true;
    typename Object::const_iterator member{}, members_end{};
    typename Array::const_iterator element{}, elements_end{};
  };

  void NextMember() {
    Frame& top = stack_.back();
    if (top.member == top.members_end) {
      out_.push_back('}');
      stack_.pop_back();
      return;
    }
    if (!top.first) out_.push_back(',');
    top.first = false;
    const auto& [key, child] = *top.member++;
    quote::Quote(out_, key);
    out_.push_back(':');
    Open(child);  // may push: top is not used after this
  }

  void NextElement() {
    Frame& top = stack_.back();
    if (top.element == top.elements_end) {
      out_.push_back(']');
      stack_.pop_back();
      return;
    }
    if (!top.first) out_.push_back(',');
    top.first = false;
    const J& child = *top.element++;
    Open(child);
  }

  // Writes a scalar, or opens a container and pushes it when it has members.
  void Open(const J& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
      case T::object: {
        const auto& members = *v.template get_ptr<const Object*>();
        if (members.empty()) return AppendLiteral(out_, "{}");
        out_.push_back('{');
        Frame f{true};
        f.member = members.begin();
        f.members_end = members.end();
        stack_.push_back(f);
        return;
      }
      case T::array: {
        const auto& elements = *v.template get_ptr<const Array*>();
        if (elements.empty()) return AppendLiteral(out_, "[]");
        out_.push_back('[');
        Frame f{false};
        f.element = elements.begin();
        f.elements_end = elements.end();
        stack_.push_back(f);
        return;
      }
      case T::string:
        return quote::Quote(out_, *v.template get_ptr<const typename J::string_t*>());
      case T::boolean:
        return AppendLiteral(out_, *v.template get_ptr<const typename J::boolean_t*>() ? "true" : "false");
      case T::number_integer:
        return AppendInteger(out_, *v.template get_ptr<const typename J::number_integer_t*>());
      case T::number_unsigned:
        return AppendInteger(out_, *v.template get_ptr<const typename J::number_unsigned_t*>());
      case T::number_float:
        return AppendDouble(out_, *v.template get_ptr<const typename J::number_float_t*>());
      case T::binary:
        return AppendBase64(out_, v.get_binary());
      case T::null:
      case T::discarded:
        return AppendLiteral(out_, "null");
    }
  }

  TextBuffer& out_;
  std::vector<Frame> stack_;
};

// The thread's kept buffer, lent to one text at a time (a second, nested one gets its own).
class LentBuffer {
 public:
  LentBuffer() : buffer_(kept_in_use_ ? own_ : kept_) {
    if (&buffer_ == &kept_) kept_in_use_ = true;
    buffer_.clear();
  }
  ~LentBuffer() {
    if (&buffer_ != &kept_) return;
    kept_in_use_ = false;
    if (kept_.capacity() > kKeptBuffer) kept_ = TextBuffer();
  }
  LentBuffer(const LentBuffer&) = delete;
  LentBuffer& operator=(const LentBuffer&) = delete;

  TextBuffer& get() { return buffer_; }

 private:
  static thread_local TextBuffer kept_;
  static thread_local bool kept_in_use_;
  TextBuffer own_;
  TextBuffer& buffer_;
};

thread_local TextBuffer LentBuffer::kept_;
thread_local bool LentBuffer::kept_in_use_ = false;

// Writes into a lent buffer and appends the whole text at once: on WriteError out is untouched.
template <class J>
void AppendText(std::string& out, const J& value) {
  LentBuffer buffer;
  Writer<J>(buffer.get()).Write(value);
  const auto text = buffer.get().view();
  out.append(text.data(), text.size());
}

}  // namespace

void AppendTo(std::string& out, const nlohmann::json& value) { AppendText(out, value); }
void AppendTo(std::string& out, const nlohmann::ordered_json& value) { AppendText(out, value); }

std::string Write(const nlohmann::json& value) {
  std::string out;
  AppendText(out, value);
  return out;
}

std::string Write(const nlohmann::ordered_json& value) {
  std::string out;
  AppendText(out, value);
  return out;
}

}  // namespace json
