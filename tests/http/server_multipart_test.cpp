/*
 * Runs multipart/form-data bodies through MultipartParser and through a running server, and
 * compares the fields, files and errors with what is expected. In the parser tests a body goes
 * through Feed in pieces, then Finish, then the parts are taken out. ExpectAtEveryCut repeats this
 * with new parsers for different cuts of one body, since the result must not depend on where a
 * read ends. Other tests set small limits to see what stays in memory and what goes to a spool
 * directory. The upload tests check what the handler is given over a socket.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "http/multipart.hpp"
#include "http/server_support.hpp"

namespace {

using http::FormDataBoundary;
using http::MultipartLimits;
using http::MultipartParser;

// What one reading of a body gave; an unset error means success.
struct Parsed {
  std::multimap<std::string, std::string> fields;
  std::vector<http::FormFile> files;
  e::Status error;
};

// Feeds the body in the given pieces and finishes.
Parsed ParseInPieces(MultipartParser& parser, const std::vector<std::string_view>& pieces) {
  Parsed out;
  // Feeding goes on after an error, and a later error replaces an earlier one. The expected texts
  // therefore hold only while a failed parser gives no different error from later Feed calls or
  // from Finish.
  for (auto piece : pieces)
    if (auto st = parser.Feed(piece)) out.error = st;
  if (auto st = parser.Finish()) out.error = st;
  // Taken after a failure too; Summary then shows the error alone.
  out.fields = parser.TakeFields();
  out.files = parser.TakeFiles();
  return out;
}

// Puts a result into one line that can be compared. Fields come first, sorted by name, with
// repeated names in the order they were added; files follow in the parser's order. A field that
// comes after two files in the body is thus still first in the text.
std::string Summary(const Parsed& p) {
  if (p.error) return "error: " + p.error->message;
  std::string s;
  for (const auto& [k, v] : p.fields) s += "field " + k + "=" + v + ";";
  for (const auto& f : p.files)
    s += "file " + f.field + " " + f.filename + " [" + f.content_type + "] " + std::to_string(f.size) + ":" + f.read() +
         ";";
  return s;
}

struct Case {
  const char* name;
  std::string body;
  std::string expected;
};

// The bodies below spell this out with two dashes in front, so a change here has to be made there
// too.
const std::string kBoundary = "xYzZY-42";

std::vector<Case> WellFormedCases() {
  // The number before a file's content is its size in bytes: line1, a line break and line2 make 5
  // + 2 + 5 = 12. In the case with text like the boundary, the content holds the full delimiter
  // followed directly by an x. That is no boundary line but content, and counts towards the 30
  // bytes. A closing delimiter needs no line break after it, and what follows it is ignored.
  return {
      {"field and file",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nhello world\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
       "Content-Type: text/plain\r\n\r\nline1\r\nline2\r\n--xYzZY-42--\r\n",
       "field title=hello world;file file a.txt [text/plain] 12:line1\r\nline2;"},
      {"preamble, epilogue, padding after the boundary",
       "ignored preamble\r\n--xYzZY-42  \t\r\ncontent-disposition: form-data; name=a\r\n\r\n1\r\n"
       "--xYzZY-42--\r\nepilogue --xYzZY-42\r\n",
       "field a=1;"},
      {"empty values and repeated names keep their order",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\n\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nsecond\r\n--xYzZY-42--",
       "field k=;field k=second;"},
      {"text like the boundary inside content",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"f\"; filename=\"b.bin\"\r\n\r\n"
       "\r\n--xYzZY-4\r\n--xYzZY-42x--\r\r\n-\r\n--xYzZY-42--",
       "file f b.bin [] 30:\r\n--xYzZY-4\r\n--xYzZY-42x--\r\r\n-;"},
      {"a file name is kept as sent, folders and all; a part without a name is skipped",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"up\"; "
       "filename=\"../c:/x/../evil.sh\"\r\n\r\n#!\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data\r\n\r\nnameless\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"dots\"; filename=\"..\"\r\n\r\nd\r\n--xYzZY-42--",
       "file up ../c:/x/../evil.sh [] 2:#!;file dots .. [] 1:d;"},
      {"a backslash escapes only a quote or a backslash",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"up\"; filename=\"C:\\dir\\win4.txt\"\r\n\r\nw\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"up\"; filename=\"say \\\"hi\\\".txt\"\r\n\r\nq\r\n"
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"k\\\\1\\2\"\r\n\r\nv\r\n--xYzZY-42--",
       "field k\\1\\2=v;file up C:\\dir\\win4.txt [] 1:w;file up say \"hi\".txt [] 1:q;"},
      {"an empty file name is a field",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"n\"; filename=\"\"\r\n\r\nv\r\n--xYzZY-42--",
       "field n=v;"},
  };
}

// Where a body is cut in two: every offset of a short body; of a long one, every offset near its
// ends and around the part-header limit, and every 61st elsewhere (each cut reads the whole body).
std::vector<std::size_t> Cuts(std::size_t size) {
  constexpr std::size_t kNear = 256, kStride = 61, kHeaderLimit = 64 << 10;
  std::vector<std::size_t> cuts;
  // Runs up to and including size, so the first and the last cut each leave one piece empty.
  for (std::size_t cut = 0; cut <= size; ++cut) {
    // Written as a sum because size - kNear would wrap around for a body shorter than 256 bytes.
    bool near_end = cut <= kNear || cut + kNear >= size;
    bool near_limit = cut + kNear >= kHeaderLimit && cut <= kHeaderLimit + kNear;
    // Bodies up to 1024 bytes are cut at each offset. The one of 70057 bytes below gets roughly
    // 2,200 cuts instead of 70058. A caller with its own part_header gets no window around that
    // limit, so its body should stay within 1024 bytes.
    if (size <= 4 * kNear || near_end || near_limit || cut % kStride == 0) cuts.push_back(cut);
  }
  return cuts;
}

// The body read whole, cut in two (see Cuts) and byte by byte: each reading gives `expected`.
void ExpectAtEveryCut(const Case& c, const MultipartLimits& limits = {}) {
  SCOPED_TRACE(c.name);
  {
    // A parser keeps the state of its body, so each reading needs a new one.
    MultipartParser whole(kBoundary, limits);
    EXPECT_EQ(Summary(ParseInPieces(whole, {c.body})), c.expected);
  }
  for (std::size_t cut : Cuts(c.body.size())) {
    MultipartParser parser(kBoundary, limits);
    std::string_view body(c.body);
    // ASSERT leaves this function at the first bad cut, which avoids thousands of equal failures;
    // the caller's next case still runs.
    ASSERT_EQ(Summary(ParseInPieces(parser, {body.substr(0, cut), body.substr(cut)})), c.expected) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  // The view must be made before substr: substr of the string itself would give a temporary, and
  // the stored view would point at freed memory.
  for (std::size_t i = 0; i < c.body.size(); ++i) bytes.push_back(std::string_view(c.body).substr(i, 1));
  MultipartParser byte_by_byte(kBoundary, limits);
  EXPECT_EQ(Summary(ParseInPieces(byte_by_byte, bytes)), c.expected);
}

TEST(MultipartParser, WellFormedBodiesSplitAtEveryOffset) {
  for (const auto& c : WellFormedCases()) ExpectAtEveryCut(c);
}

TEST(MultipartParser, MalformedBodiesAreErrors) {
  // A blank after the boundary may be followed only by more blanks and the line break, so an x or
  // closing dashes there are errors. In the last case the header block passes the limit and the
  // closing boundary is missing as well; the limit is what must be reported.
  const std::vector<Case> cases = {
      {"no closing boundary", "--xYzZY-42\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--xYzZY-42\r\n",
       "error: multipart: unexpected end of body"},
      {"cut inside a part", "--xYzZY-42\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n12345",
       "error: multipart: unexpected end of body"},
      {"no boundary at all", "just some text", "error: multipart: unexpected end of body"},
      {"garbage after a boundary", "--xYzZY-42 x\r\n\r\n1\r\n--xYzZY-42--",
       "error: multipart: malformed boundary line"},
      {"one dash after a boundary", "--xYzZY-42-\r\n", "error: multipart: malformed boundary line"},
      {"blanks before the closing dashes", "--xYzZY-42 \t--\r\n", "error: multipart: malformed boundary line"},
      {"a quoted file name cut by a line break",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\r\nInjected: 1\"\r\n\r\nabc\r\n"
       "--xYzZY-42--",
       "error: multipart: malformed part header"},
      {"a quoted name never closed", "--xYzZY-42\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n--xYzZY-42--",
       "error: multipart: malformed part header"},
      {"a file name whose last quote is escaped",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\\\"\r\n\r\n1\r\n--xYzZY-42--",
       "error: multipart: malformed part header"},
      {"header block without its end",
       "--xYzZY-42\r\nContent-Disposition: form-data; name=\"a\"\r\nX: " + std::string(70000, 'x'),
       "error: multipart: part header too large"},
  };
  for (const auto& c : cases) ExpectAtEveryCut(c);
}

TEST(MultipartParser, HeaderBlockAtItsLimitIsReadInAnyPieces) {
  // The block, up to the blank line: the line break after the boundary and one header, 2 + 38 bytes.
  const std::string part = "--xYzZY-42\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--xYzZY-42--";
  MultipartLimits limits;
  // The limit is inclusive: the block of 40 bytes passes here and fails with 39. The outcome must
  // depend on the block's length, not on how many bytes happen to have arrived with it, as when
  // the whole body comes in one piece.
  limits.part_header = 40;
  ExpectAtEveryCut({"at the limit", part, "field a=1;"}, limits);
  limits.part_header = 39;
  ExpectAtEveryCut({"one over", part, "error: multipart: part header too large"}, limits);
}

// The line break at the end belongs to the next delimiter, not to the content, so parts can be
// joined and closed with the final boundary. Names go in unescaped: a quote or backslash in them
// would be read as header syntax.
std::string FilePart(const std::string& field, const std::string& filename, const std::string& content) {
  return "--xYzZY-42\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" + filename + "\"\r\n\r\n" +
         content + "\r\n";
}

TEST(MultipartParser, FilesBeyondTheMemoryBudgetGoWholeToTemporaryFiles) {
  // The process id keeps parallel runs apart; the check for an empty directory needs one that
  // nobody else writes to.
  auto dir = std::filesystem::temp_directory_path() / ("multipart-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string body = FilePart("a", "a.txt", "0123456789") + FilePart("b", "b.txt", std::string(30, 'b')) +
                     FilePart("c", "c.txt", "cc") + "--xYzZY-42--";
  // Declared outside the block so that the path is still known once the parser and its files are
  // gone.
  std::vector<std::filesystem::path> spooled;
  {
    MultipartParser parser(kBoundary, MultipartLimits{.memory = 16, .part_header = 1024, .spool_dir = dir});
    std::vector<std::string_view> pieces;
    // Pieces of 7 bytes spread the 30 bytes of the second file over several Feed calls, so it
    // outgrows the budget in the middle of its content.
    for (std::size_t i = 0; i < body.size(); i += 7) pieces.push_back(std::string_view(body).substr(i, 7));
    Parsed p = ParseInPieces(parser, pieces);
    ASSERT_FALSE(p.error) << p.error->message;
    ASSERT_EQ(p.files.size(), 3u);
    EXPECT_FALSE(p.files[0].spooled());  // 10 bytes fit
    EXPECT_TRUE(p.files[1].spooled());   // 30 bytes do not: all of it goes to disk
    // The first file uses 10 of the 16 bytes. The second must leave no charge on the budget once
    // it is on disk, or these 2 bytes might find no room.
    EXPECT_FALSE(p.files[2].spooled());  // 2 more bytes fit beside the first file
    EXPECT_EQ(p.files[1].read(), std::string(30, 'b'));
    EXPECT_EQ(p.files[1].size, 30u);
    // A spooled file has its content on disk alone; read() gives it back from either place.
    EXPECT_TRUE(p.files[1].data.empty());
    EXPECT_EQ(p.files[1].spool.parent_path(), dir);
    EXPECT_EQ(p.files[2].read(), "cc");
    for (const auto& f : p.files)
      if (f.spooled()) spooled.push_back(f.spool);
    ASSERT_EQ(spooled.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(spooled[0]));
  }
  EXPECT_FALSE(std::filesystem::exists(spooled[0])) << "the spool file outlived its parser";
  // Also catches a temporary file that no FormFile pointed to.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// A file part larger than its own in-memory size is spooled even when the shared budget has room.
TEST(MultipartParser, FilesBeyondTheirOwnMemorySizeAreSpooled) {
  auto dir = std::filesystem::temp_directory_path() / ("multipart-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string body = FilePart("a", "a.txt", "12345678") + FilePart("b", "b.txt", "123456789") + "--xYzZY-42--";
  {
    MultipartParser parser(kBoundary,
                           MultipartLimits{.memory = 1024, .part_header = 1024, .spool_dir = dir, .file_memory = 8});
    Parsed p = ParseInPieces(parser, {body});
    ASSERT_FALSE(p.error) << p.error->message;
    ASSERT_EQ(p.files.size(), 2u);
    // 8 bytes equal file_memory and stay in memory; the 9 bytes of the next file are one too many.
    EXPECT_FALSE(p.files[0].spooled());
    EXPECT_TRUE(p.files[1].spooled());
    EXPECT_EQ(p.files[1].read(), "123456789");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

TEST(MultipartParser, FieldsBeyondTheMemoryBudgetFailAndDropTheSpoolFiles) {
  auto dir = std::filesystem::temp_directory_path() / ("multipart-fields-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The 40-byte file is spooled first, so there is something to remove when the 20-byte field
  // fails. A field has no way to disk: past the 16 bytes of memory the whole message is refused.
  std::string body = FilePart("a", "a.txt", std::string(40, 'a')) +
                     "--xYzZY-42\r\nContent-Disposition: form-data; name=\"big\"\r\n\r\n" + std::string(20, 'v') +
                     "\r\n--xYzZY-42--";
  MultipartParser parser(kBoundary, MultipartLimits{.memory = 16, .part_header = 1024, .spool_dir = dir});
  Parsed p = ParseInPieces(parser, {body});
  EXPECT_EQ(Summary(p), "error: multipart: message too large");
  // The parser and its result are still alive here, so the failure itself must have removed the
  // file, not a destructor.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

TEST(MultipartParser, BoundaryOfTheContentType) {
  // The media type and the parameter name match in either case, and a quoted value may hold blanks
  // and semicolons. A boundary that is absent, empty or longer than the 70 characters RFC 2046
  // allows gives no value, as does another type.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"multipart/form-data; boundary=abc", "abc"},
      {"Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a b;c\"", "a b;c"},
      {"multipart/form-data;boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW", "----WebKitFormBoundary7MA4YWxkTrZu0gW"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/form-data; boundary=" + std::string(71, 'x'), std::nullopt},
      {"multipart/mixed; boundary=abc", std::nullopt},
      {"application/json", std::nullopt},
  };
  for (const auto& [type, boundary] : cases) EXPECT_EQ(FormDataBoundary(type), boundary) << type;
}

// Over a socket: a body larger than the 32 MiB budget, sent in many reads.
TEST(MultipartUpload, LargeFilesAreSpooledAndRemovedWhenTheRequestEnds) {
  // The handler runs on a thread of the server while the test's own thread reads the results.
  std::mutex mu;
  std::vector<http::FormFile> seen;
  std::multimap<std::string, std::string> seen_form;
  testhttp::RunningServer server([&](http::Context& ctx) {
    std::lock_guard lock(mu);
    for (const auto& f : ctx.files) {
      // A file kept in memory has no file at its spool path; a spooled one must still be there
      // while the handler runs.
      EXPECT_EQ(f.spooled(), std::filesystem::exists(f.spool));
      // Called once for each file; the answer expected below holds both texts, so a further call
      // adds to the body.
      ctx.text(200, f.field + "=" + std::to_string(f.size) + (f.spooled() ? " spooled;" : " memory;"));
      http::FormFile copy = f;
      copy.data = f.read();  // checked after the answer, when the spool file is gone
      seen.push_back(std::move(copy));
    }
    seen_form = ctx.form;
  });

  std::string big(40u << 20, '\0');
  // A fixed pattern that steps by 15 letters (7919 mod 26) and repeats after 26 bytes, so lost or
  // misplaced chunks show unless they are off by a multiple of 26.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  const std::string almost = "\r\n--xYzZY-4";  // almost a delimiter inside the content
  // Replaces as many bytes as it puts in, so the size stays 41943040.
  big.replace(1000, almost.size(), almost);
  std::string body = "--xYzZY-42\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nbig one\r\n" +
                     FilePart("small", "s.txt", "tiny") + FilePart("big", "b.bin", big) + "--xYzZY-42--\r\n";
  testhttp::Client client(server.port());
  auto reply = client.Exchange(testhttp::RequestText("POST", "/upload?note=from-query",
                                                     "Content-Type: multipart/form-data; boundary=xYzZY-42\r\n", body));
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.status(), 200u);
  EXPECT_EQ(reply.message.body(), "small=4 memory;big=41943040 spooled;");

  // The handler holds this lock from start to end, so its results are complete once the lock is
  // taken here.
  std::lock_guard lock(mu);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].data, "tiny");
  // Compared inside EXPECT_TRUE so that a failure doesn't print 40 MiB.
  EXPECT_TRUE(seen[1].data == big) << "the spooled content differs";
  EXPECT_FALSE(std::filesystem::exists(seen[1].spool)) << "the spool file outlived the request";
  // multipart fields first, then the query's
  EXPECT_EQ(seen_form, (std::multimap<std::string, std::string>{{"note", "big one"}, {"note", "from-query"}}));
}

TEST(MultipartUpload, MalformedBodyReachesTheHandlerWithoutParts) {
  // Starts at -1 so that 0 at the end proves the handler ran and counted nothing.
  std::atomic<int> parts{-1};
  testhttp::RunningServer server([&](http::Context& ctx) {
    parts = static_cast<int>(ctx.files.size() + ctx.form.size());
    ctx.text(200, "ok");
  });
  testhttp::Client client(server.port());
  // The part itself is complete, yet it must not reach the handler: a body that fails to parse
  // gives no files and no fields, not the ones read so far.
  std::string body = FilePart("a", "a.txt", "abc");  // no closing boundary
  auto reply = client.Exchange(
      testhttp::RequestText("POST", "/upload", "Content-Type: multipart/form-data; boundary=xYzZY-42\r\n", body));
  ASSERT_FALSE(reply.ec) << reply.ec.message();
  EXPECT_EQ(reply.status(), 200u);
  EXPECT_EQ(parts.load(), 0);
}

}  // namespace
