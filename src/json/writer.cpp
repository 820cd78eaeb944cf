#include "json/writer.hpp"

#include <charconv>
#include <vector>

#include "json/quote.hpp"
#include "json/text_buffer.hpp"

namespace json {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A thread's buffer is kept between texts up to this size, so that a large text neither grows
// through copies nor touches fresh memory each time (with 64 workers, at most 64 MiB held).
constexpr std::size_t kKeptBuffer = std::size_t{1} << 20;

// Room for the longest scalar other than a text or binary value: a number, "false", "null".
constexpr std::size_t kScalarRoom = kNumberRoom;

char* PutBase64(char* p, const std::vector<std::uint8_t>& bytes) {
  *p++ = '"';
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) *p++ = kBase64[(n >> shift) & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    *p++ = kBase64[(n >> 18) & 63];
    *p++ = kBase64[(n >> 12) & 63];
    *p++ = rest == 2 ? kBase64[(n >> 6) & 63] : '=';
    *p++ = '=';
  }
  *p++ = '"';
  return p;
}

char* PutLiteral(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* PutQuoted(char* p, std::string_view text) {
  RawSink sink{p};
  QuoteTo(sink, text);
  return sink.p;
}

// Walks a value with a stack of its open containers, so that deep nesting cannot exhaust the
// call stack. Members are read straight from the containers (a map's in its key order).
template <class J>
class Writer {
 public:
  Writer(TextBuffer& buffer, const WriteOptions& options)
      : options_(options), buffer_(buffer), base_(buffer.data()), p_(base_), limit_(base_) {
    if (base_ != nullptr) limit_ = base_ + buffer.capacity();
  }

  // The text of root; it stays valid until the buffer is used again.
  std::string_view Write(const J& root) {
    Open(root);
    while (!stack_.empty()) {
      if (stack_.back().object)
        NextMember();
      else
        NextElement();
    }
    return {base_, static_cast<std::size_t>(p_ - base_)};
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

  void Ensure(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - p_) >= n) return;
    const auto used = static_cast<std::size_t>(p_ - base_);
    base_ = buffer_.Room(used, n);
    p_ = base_ + used;
    limit_ = base_ + buffer_.capacity();
  }

  void NextMember() {
    Frame& top = stack_.back();
    if (top.member == top.members_end) {
      Ensure(1);
      *p_++ = '}';
      stack_.pop_back();
      return;
    }
    const auto& [key, child] = *top.member++;
    Ensure(MaxQuoted(key.size()) + 2);
    if (!top.first) *p_++ = ',';
    top.first = false;
    p_ = PutQuoted(p_, key);
    *p_++ = ':';
    if (options_.hidden_member && options_.hidden_member(key)) {
      Ensure(5);
      p_ = PutLiteral(p_, "\"***\"");
      return;
    }
    Open(child);  // may push: top is not used after this
  }

  void NextElement() {
    Frame& top = stack_.back();
    if (top.element == top.elements_end) {
      Ensure(1);
      *p_++ = ']';
      stack_.pop_back();
      return;
    }
    Ensure(1);
    if (!top.first) *p_++ = ',';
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
        Ensure(2);
        *p_++ = '{';
        if (members.empty()) {
          *p_++ = '}';
          return;
        }
        Frame f{true};
        f.member = members.begin();
        f.members_end = members.end();
        stack_.push_back(f);
        return;
      }
      case T::array: {
        const auto& elements = *v.template get_ptr<const Array*>();
        Ensure(2);
        *p_++ = '[';
        if (elements.empty()) {
          *p_++ = ']';
          return;
        }
        Frame f{false};
        f.element = elements.begin();
        f.elements_end = elements.end();
        stack_.push_back(f);
        return;
      }
      case T::string: {
        const auto& text = *v.template get_ptr<const typename J::string_t*>();
        Ensure(MaxQuoted(text.size()));
        p_ = PutQuoted(p_, text);
        return;
      }
      case T::binary: {
        const auto& bytes = v.get_binary();
        Ensure((bytes.size() + 2) / 3 * 4 + 2);
        p_ = PutBase64(p_, bytes);
        return;
      }
      default:
        Ensure(kScalarRoom);
        p_ = PutScalar(p_, v);
    }
  }

  char* PutScalar(char* p, const J& v) const {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
      case T::boolean:
        return PutLiteral(p, *v.template get_ptr<const typename J::boolean_t*>() ? "true" : "false");
      case T::number_integer:
        if (options_.numbers_as_doubles) return WriteNumber(p, v.template get<double>());
        return std::to_chars(p, p + kScalarRoom, *v.template get_ptr<const typename J::number_integer_t*>()).ptr;
      case T::number_unsigned:
        if (options_.numbers_as_doubles) return WriteNumber(p, v.template get<double>());
        return std::to_chars(p, p + kScalarRoom, *v.template get_ptr<const typename J::number_unsigned_t*>()).ptr;
      case T::number_float:
        return WriteNumber(p, *v.template get_ptr<const typename J::number_float_t*>());
      default:  // null, discarded
        return PutLiteral(p, "null");
    }
  }

  const WriteOptions& options_;
  TextBuffer& buffer_;
  char* base_;
  char* p_;
  char* limit_;
  std::vector<Frame> stack_;
};

// The thread's kept buffer, lent to one text at a time (a nested text gets one of its own).
class LentBuffer {
 public:
  LentBuffer() : buffer_(kept_in_use_ ? own_ : kept_) {
    if (&buffer_ == &kept_) kept_in_use_ = true;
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
void AppendText(std::string& out, const J& value, const WriteOptions& options = {}) {
  LentBuffer buffer;
  const std::string_view text = Writer<J>(buffer.get(), options).Write(value);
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

std::string Write(const nlohmann::json& value, const WriteOptions& options) {
  std::string out;
  AppendText(out, value, options);
  return out;
}

std::string Write(const nlohmann::ordered_json& value) {
  std::string out;
  AppendText(out, value);
  return out;
}

}  // namespace json
