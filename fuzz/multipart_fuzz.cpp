// The multipart/form-data parser, fed the body whole and in pieces: both must read the same form.
// Input: the piece-size seed byte, the limits byte (low half: memory, high half: part header),
// the Content-Type's boundary parameter up to '\n', the body.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "check.hpp"
#include "http/multipart.hpp"
#include "input.hpp"
#include "temp_folder.hpp"

namespace {

struct File {
  std::string field, filename, content_type, content;
  std::uint64_t size;
  bool operator==(const File&) const = default;
};

// Equal keys in a multimap keep their order of insertion, so repeated fields must arrive in the
// same order for two forms to be equal.
struct Form {
  bool failed = false;
  std::multimap<std::string, std::string> fields;
  std::vector<File> files;
  bool operator==(const Form&) const = default;
};

http::MultipartLimits Limits(unsigned char b) {
  http::MultipartLimits limits;
  // A half of 15 leaves the default in place; otherwise memory runs from 0 to 896 bytes and
  // part_header from 16 to 464. Byte 0x21 gives 64 and 80.
  if ((b & 15) != 15) limits.memory = (b & 15) * 64u;
  if ((b >> 4) != 15) limits.part_header = 16 + (b >> 4) * 32u;
  limits.spool_dir = fuzz::TempFolder();
  return limits;
}

Form Parse(const std::string& boundary, const std::vector<std::string_view>& pieces,
           const http::MultipartLimits& limits) {
  http::MultipartParser parser(boundary, limits);
  bool failed = false;
  // Feed stands before the || so that it still runs after a failure: the parser is given the
  // remaining pieces too.
  for (auto piece : pieces) failed = parser.Feed(piece).has_value() || failed;
  Form form;
  form.failed = parser.Finish().has_value();
  // A failure seen by Feed has to show again in Finish, while Finish may also fail alone.
  FUZZ_CHECK(form.failed || !failed);
  form.fields = parser.TakeFields();
  for (const auto& f : parser.TakeFiles()) {
    // The bytes are read back here, in memory or spooled, so that forms compare by content and not
    // by where it was kept.
    form.files.push_back(File{f.field, f.filename, f.content_type, f.read(), f.size});
    FUZZ_CHECK(f.data.empty() || !f.spooled());
  }
  return form;
}

void CheckForm(const Form& form) {
  if (form.failed) FUZZ_CHECK(form.fields.empty() && form.files.empty());
  for (const auto& f : form.files) {
    FUZZ_CHECK(f.size == f.content.size());
    FUZZ_CHECK(!f.field.empty());
    FUZZ_CHECK(!f.filename.empty());
  }
}

// The form on one line per part, for the report of a mismatch.
void Print(const char* what, const Form& form) {
  std::fprintf(stderr, "%s: %s\n", what, form.failed ? "failed" : "read");
  for (const auto& [name, value] : form.fields) std::fprintf(stderr, "  field %s=%s\n", name.c_str(), value.c_str());
  for (const auto& f : form.files)
    std::fprintf(stderr, "  file %s (%s) %zu bytes\n", f.field.c_str(), f.filename.c_str(), f.content.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzz::AsText(data, size);
  unsigned seed = fuzz::TakeByte(in);
  http::MultipartLimits limits = Limits(fuzz::TakeByte(in));
  std::string_view param = fuzz::TakeLine(in);
  auto boundary = http::FormDataBoundary("multipart/form-data; boundary=" + std::string(param));
  if (!boundary) return 0;
  FUZZ_CHECK(!boundary->empty() && boundary->size() <= 70);
  Form whole = Parse(*boundary, {in}, limits);
  // Seed 40 gives pieces of at most 1 + 40 % 32 = 9 bytes. An empty body gives no piece at all
  // here but one empty piece above, and both must read the same.
  Form pieces = Parse(*boundary, fuzz::Pieces(in, seed, 1 + seed % 32), limits);
  CheckForm(whole);
  if (whole != pieces) Print("whole", whole), Print("in pieces", pieces);
  FUZZ_CHECK(whole == pieces);
  // Both parsers are destroyed by now, so a spool file left behind by either shows here, even
  // after a failed parse.
  FUZZ_CHECK(fuzz::IsEmptyFolder(limits.spool_dir));
  return 0;
}
