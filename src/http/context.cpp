/*
 * Looks up the parts of a request, runs its handler chain and collects the answer. A handler may
 * call next() to run those after it and then go on; nested calls share index_, so no handler runs
 * twice. The first call that writes an answer sets written_ and fixes the status; later ones can
 * at most append bytes.
 */
#include "http/context.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "text/ascii.hpp"

namespace http {

bool CaseLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return text::AsciiLower(static_cast<unsigned char>(x)) < text::AsciiLower(static_cast<unsigned char>(y));
  });
}

std::string FormFile::read() const {
  if (!spooled()) return data;
  std::ifstream in(spool, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const std::string& Context::header(std::string_view name) const {
  // The result is a reference, so an absent header needs a string that outlives the call.
  static const std::string kNone;
  auto it = headers.find(name);
  return it == headers.end() ? kNone : it->second;
}

std::optional<std::string> Context::query_value(const std::string& key) const {
  auto it = query.find(key);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Context::form_value(const std::string& key) const {
  auto it = form.find(key);
  if (it == form.end()) return std::nullopt;
  return it->second;
}

const FormFile* Context::form_file(const std::string& field) const {
  // Of several files under one field the first is found; the pointer is good only while files
  // stays unchanged.
  for (const auto& f : files)
    if (f.field == field) return &f;
  return nullptr;
}

std::string Context::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

static std::string Trim(std::string s) {
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  // base() points just past the last character that is not a space, so the erase removes only the
  // tail.
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

std::string Context::client_ip() const {
  std::string forwarded = header("X-Forwarded-For");
  if (!forwarded.empty()) {
    // "a, b" gives "a"; without a comma, find returns npos and substr takes the whole value.
    std::string first = Trim(forwarded.substr(0, forwarded.find(',')));
    if (!first.empty()) return first;
  }
  std::string real = Trim(header("X-Real-Ip"));
  if (!real.empty()) return real;
  return remote_addr;
}

std::optional<std::string> Context::get(const std::string& key) const {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

void Context::next() {
  if (!chain_) return;
  // set_chain leaves index_ at -1, so the first call starts at 0. With three handlers where the
  // first calls next(), the inner loop runs 1 and 2 and stops at 3; the outer loop then steps to 4
  // and ends. After abort() the index is far past any chain, and further steps keep it there.
  for (++index_; !aborted() && index_ < static_cast<long>(chain_->size()); ++index_) (*chain_)[index_](*this);
}

void Context::set_header(std::string name, std::string value) {
  for (auto& h : response.headers) {
    if (text::IEquals(h.first, name)) {
      h.second = std::move(value);
      return;
    }
  }
  response.headers.emplace_back(std::move(name), std::move(value));
}

void Context::write(int status, std::string_view content_type, std::string_view bytes) {
  if (!written_) {
    response.status = status;
    // An empty content type leaves a Content-Type set earlier in place.
    if (!content_type.empty()) set_header("Content-Type", std::string(content_type));
    response.body = std::string();
    written_ = true;
  }
  // A FileSpan body cannot grow, so bytes written after file() are dropped.
  if (auto* s = std::get_if<std::string>(&response.body)) s->append(bytes);
}

void Context::json(int status, std::string&& json_text) {
  if (written_) return write(status, kJsonType, json_text);
  // The empty write sets the status, the header and written_; the text can then be moved in
  // without a copy.
  write(status, kJsonType, std::string_view());
  response.body = std::move(json_text);
}

void Context::file(int status, FileSpan span) {
  if (written_) return;
  response.status = status;
  response.body = std::move(span);
  written_ = true;
}

void Context::status_only(int status) {
  if (written_) return;
  response.status = status;
  response.body = std::string();
  written_ = true;
}

}  // namespace http
