/*
 * Parses a form body with a state machine over a buffer of bytes not yet consumed. Feed appends a
 * piece and runs Step until it needs more input, is done or has failed. Each round goes from a
 * delimiter to the part's headers and then its content, which ends at the next delimiter; EndPart
 * then stores the part. Finish must be called after the last piece, as only it notices a body that
 * was cut short.
 */
#include "http/multipart.hpp"

#include <algorithm>
#include <utility>

#include "http/media_type.hpp"
#include "text/ascii.hpp"

namespace http {

namespace {

constexpr std::size_t kMaxBoundary = 70;

}  // namespace

// An empty boundary, or one longer than kMaxBoundary, gives nullopt too.
std::optional<std::string> FormDataBoundary(std::string_view content_type) {
  MediaType media = ParseMediaType(content_type);
  if (media.type != "multipart/form-data") return std::nullopt;
  auto it = media.params.find("boundary");
  if (it == media.params.end() || it->second.empty() || it->second.size() > kMaxBoundary) return std::nullopt;
  return it->second;
}

// searcher_ holds iterators into delimiter_, so delimiter_ must be declared first and never change
// or move; this is also why the parser cannot be copied.
MultipartParser::MultipartParser(std::string_view boundary, MultipartLimits limits)
    : delimiter_("\r\n--" + std::string(boundary)),
      searcher_(delimiter_.begin(), delimiter_.end()),
      limits_(std::move(limits)),
      buf_("\r\n") {  // the first boundary may open the body without a line break before it
  if (limits_.spool_dir.empty()) limits_.spool_dir = std::filesystem::temp_directory_path();
}

e::Status MultipartParser::Feed(std::string_view bytes) {
  if (state_ == State::kFailed) return error_;
  if (state_ == State::kDone) return std::nullopt;
  // Consumed bytes are removed once per piece, not at each step, which would shift the rest of the
  // buffer every time.
  buf_.erase(0, pos_);
  pos_ = 0;
  buf_.append(bytes);
  while (Step()) {
  }
  return state_ == State::kFailed ? error_ : std::nullopt;
}

e::Status MultipartParser::Finish() {
  // error_ is empty in kDone, so this returns success there and the first error after a failure.
  if (state_ == State::kDone || state_ == State::kFailed) return error_;
  Fail("multipart: unexpected end of body");
  return error_;
}

// True when another step may get further with the bytes at hand; false when more input is needed
// or parsing has ended.
bool MultipartParser::Step() {
  switch (state_) {
    case State::kPreamble:
    case State::kBody:
      return ScanContent();
    case State::kAfterDelimiter:
    case State::kPadding:
      return ReadDelimiterEnd();
    case State::kHeaders:
      return ReadHeaders();
    case State::kDone:
    case State::kFailed:
      return false;
  }
  return false;
}

// Content up to the next delimiter: the preamble is dropped, a part's body is kept.
bool MultipartParser::ScanContent() {
  std::string_view rest = Rest();
  auto begin = buf_.cbegin() + static_cast<std::ptrdiff_t>(pos_);
  auto found = std::search(begin, buf_.cend(), searcher_);
  auto emit = [&](std::size_t n) {
    if (state_ == State::kBody) AppendToPart(rest.substr(0, n));
    pos_ += n;
  };
  if (found == buf_.cend()) {
    // The tail may be the start of a delimiter split across pieces.
    std::size_t keep = std::min(rest.size(), delimiter_.size() - 1);
    // With boundary "AB" the delimiter is 6 bytes long, so the last 5 stay in the buffer and the
    // rest is passed on.
    emit(rest.size() - keep);
    return false;
  }
  auto at = static_cast<std::size_t>(found - begin);
  std::size_t after = at + delimiter_.size();
  if (after >= rest.size()) {  // the byte after it decides
    emit(at);
    return false;
  }
  char next = rest[after];
  if (next != '-' && next != ' ' && next != '\t' && next != '\r') {
    // Only the '\r' is passed on and the search resumes right after it. With boundary "AB", the
    // text "\r\n--ABC" is content in this way.
    emit(at + 1);  // the boundary text inside longer content
    return state_ != State::kFailed;
  }
  emit(at);
  // Storing the content may have failed, which empties the buffer; pos_ is then meaningless and
  // nothing may be read from it.
  if (state_ == State::kFailed) return false;
  pos_ += delimiter_.size();
  // The line break before the boundary belongs to the delimiter, so it is not part of the content.
  if (state_ == State::kBody) EndPart();
  state_ = State::kAfterDelimiter;
  return true;
}

// After a delimiter: "--" right after it closes the body, else blanks and the line break before
// a part's headers. Once blanks are read the state is kPadding, where "--" no longer closes.
bool MultipartParser::ReadDelimiterEnd() {
  std::string_view rest = Rest();
  if (rest.empty()) return false;
  if (rest[0] == '-' && state_ == State::kAfterDelimiter) {
    // A lone '-' cannot be judged yet; it stays until the next byte comes.
    if (rest.size() < 2) return false;
    if (rest[1] != '-') return Fail("multipart: malformed boundary line");
    state_ = State::kDone;
    // Anything after the closing boundary is dropped, here and in later calls of Feed.
    buf_.clear();
    pos_ = 0;
    return false;
  }
  std::size_t i = rest.find_first_not_of(" \t");
  if (i == std::string_view::npos) {
    pos_ = buf_.size();
    state_ = State::kPadding;
    return false;
  }
  if (rest[i] != '\r') return Fail("multipart: malformed boundary line");
  // The '\r' is left in place: ReadHeaders expects its block to start there, so that a part
  // without headers matches the blank line at once.
  pos_ += i;
  state_ = State::kHeaders;
  return true;
}

// The header block, from the line break ending the boundary line to the empty line.
bool MultipartParser::ReadHeaders() {
  std::string_view rest = Rest();
  if (rest.size() >= 2 && rest[1] != '\n') return Fail("multipart: malformed boundary line");
  std::size_t end = rest.find("\r\n\r\n", header_scanned_);
  if (end == std::string_view::npos) {
    // The last three bytes may begin the blank line: the block is too large only beyond them.
    if (rest.size() > limits_.part_header + 3) return Fail("multipart: part header too large");
    // Counted from pos_, which does not move while the block is incomplete, so it stays right
    // after Feed erases the consumed bytes. With 100 bytes seen, the next search starts at 97.
    header_scanned_ = rest.size() > 3 ? rest.size() - 3 : 0;  // the next piece is searched from here
    return false;
  }
  header_scanned_ = 0;
  if (end > limits_.part_header) return Fail("multipart: part header too large");
  // Skips the first line break and keeps the one ending the last header. For "\r\nA: b\r\n\r\n",
  // end is 6 and the block is "A: b\r\n"; without headers end is 0 and the block is empty.
  if (!StartPart(rest.substr(2, end))) return false;
  pos_ += end + 4;
  state_ = State::kBody;
  return true;
}

// False when the part's Content-Disposition is malformed: the form fails.
bool MultipartParser::StartPart(std::string_view block) {
  std::string disposition, content_type;
  while (!block.empty()) {
    std::size_t eol = block.find("\r\n");
    std::string_view line = block.substr(0, eol);
    block = eol == std::string_view::npos ? std::string_view() : block.substr(eol + 2);
    std::size_t colon = line.find(':');
    // Lines without a colon are ignored, and of a repeated header the last one counts.
    if (colon == std::string_view::npos) continue;
    std::string_view name = text::TrimBlanks(line.substr(0, colon));
    std::string_view value = text::TrimBlanks(line.substr(colon + 1));
    if (text::IEquals(name, "Content-Disposition")) disposition = value;
    if (text::IEquals(name, "Content-Type")) content_type = value;
  }
  MediaType media = ParseMediaType(disposition, QuotedEscapes::kQuoteAndBackslash);
  if (media.unclosed_quote) return Fail("multipart: malformed part header");
  auto name = media.params.find("name");
  auto filename = media.params.find("filename");
  part_ = Part::kNone;
  // A part without a usable name is still read to its end, but its content is dropped.
  if (media.type != "form-data" || name == media.params.end() || name->second.empty()) return true;
  // An empty file name, as browsers send when no file was chosen, makes the part a field.
  if (filename == media.params.end() || filename->second.empty()) {
    part_ = Part::kField;
    field_name_ = name->second;
    value_.clear();
    return true;
  }
  part_ = Part::kFile;
  file_ = FormFile{};
  file_.field = name->second;
  file_.filename = filename->second;
  file_.content_type = content_type;
  return true;
}

void MultipartParser::AppendToPart(std::string_view bytes) {
  if (bytes.empty() || part_ == Part::kNone) return;
  if (part_ == Part::kFile) return AppendToFile(bytes);
  // Fields have no temporary file to go to, so exceeding the budget fails the whole form.
  if (memory_used_ + bytes.size() > limits_.memory) {
    Fail("multipart: message too large");
    return;
  }
  value_.append(bytes);
  memory_used_ += bytes.size();
}

void MultipartParser::AppendToFile(std::string_view bytes) {
  // Tested before the bytes are added: at a file_memory of 1048576, a part holding 1000000 bytes
  // goes to disk when 60000 more arrive.
  if (!file_.spooled() &&
      (memory_used_ + bytes.size() > limits_.memory || file_.data.size() + bytes.size() > limits_.file_memory)) {
    auto spool = file::TempFile::Create(limits_.spool_dir, "upload-");
    if (!spool) return (void)Fail(spool.error().message);
    // The bytes held so far are written first, to keep the file in order; only then is their share
    // of the budget given back.
    if (auto st = spool->Write(file_.data)) return (void)Fail(st->message);
    memory_used_ -= file_.data.size();
    // The swap releases the memory, which clear() would keep reserved.
    std::string().swap(file_.data);
    file_.spool = spool->path();
    spools_.push_back(std::move(*spool));
  }
  if (file_.spooled()) {
    if (auto st = spools_.back().Write(bytes)) return (void)Fail(st->message);
  } else {
    file_.data.append(bytes);
    memory_used_ += bytes.size();
  }
  file_.size += bytes.size();
}

// memory_used_ is not lowered here: finished parts stay in memory and count against the budget for
// the parts that follow.
void MultipartParser::EndPart() {
  if (part_ == Part::kField) fields_.emplace(std::move(field_name_), std::move(value_));
  if (part_ == Part::kFile) {
    if (file_.spooled()) spools_.back().Close();
    files_.push_back(std::move(file_));
  }
  part_ = Part::kNone;
}

// Always returns false, so that a step can fail and stop in one statement. All results and
// temporary files are dropped, leaving nothing of a half-read form.
bool MultipartParser::Fail(std::string message) {
  state_ = State::kFailed;
  error_ = e::Error{std::move(message)};
  fields_.clear();
  files_.clear();
  spools_.clear();
  std::string().swap(value_);
  std::string().swap(file_.data);
  memory_used_ = 0;
  buf_.clear();
  pos_ = 0;
  return false;
}

}  // namespace http
