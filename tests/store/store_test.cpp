// The document and picture store through the service's router: uploads, file answers, removals.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auth/token/md5.hpp"
#include "data_api/data_api_fixture.hpp"
#include "http/multipart.hpp"
#include "support/services.hpp"

namespace {

namespace fs = std::filesystem;
using data_api_test::DataApiTest;

// Fixture for the upload, serving and removal routes. SetUp lays out the save folders, small size
// limits, two tables and the named statements in apisql; the helpers build a request, and Send
// passes it through a router. Tests then compare the answer with the files below root_ and the
// rows of eq_doc and eq_pic.
class Store : public DataApiTest {
 protected:
  void SetUp() override {
    DataApiTest::SetUp();
    root_ = settings().current_path;
    auto& app = settings().app;
    app.FileSavePath = "uploads/file/";
    app.ImageSavePath = "uploads/images/";
    app.ThumbnailSavePath = "uploads/thumbnail/";
    // The limits are in bytes and small enough to be passed with short strings. The allowed types
    // are compared with their letter case, so with this list "a.PNG" may be uploaded as a document
    // while "Report.PDF" may not.
    app.FileMaxSize = 1000;
    app.FileAllowType = {".pdf", ".txt", ".PNG"};
    app.ImageMaxSize = 2000;
    app.ThumbnailMaxWidth = 200;
    app.ThumbnailMaxHeight = 200;
    // The store makes its own folders but not their parent, so "uploads" has to be there before
    // the first upload.
    fs::create_directories(root_ / "uploads");
    // The params column names the values bound to the question marks, in their order; blanks
    // around a name and its letter case do not matter, as in 'docname ,NEWDOCNAME'. Two statements
    // name a table that does not exist, so that they fail when they run.
    for (const char* sql :
         {"CREATE TABLE eq_doc (id INT AUTO_INCREMENT PRIMARY KEY, dictid VARCHAR(20), docname VARCHAR(200),"
          " newdocname VARCHAR(200), docpath VARCHAR(200), filesize BIGINT, username VARCHAR(50), remark VARCHAR(50))",
          "CREATE TABLE eq_pic (id INT AUTO_INCREMENT PRIMARY KEY, picname VARCHAR(200), newpicname VARCHAR(200),"
          " picpath VARCHAR(200), username VARCHAR(50))",
          "INSERT INTO apisql (sqlname, sqlstr, params) VALUES"
          " ('addDoc', 'INSERT INTO eq_doc (dictid, docname, newdocname, docpath, filesize, username, remark)"
          " VALUES (?, ?, ?, ?, ?, ?, ?)', 'dictid, docname ,NEWDOCNAME,docpath,filesize,username,remark'),"
          " ('pics', 'INSERT INTO eq_pic (picname, newpicname, picpath, username) VALUES (?, ?, ?, ?)',"
          " 'picname,newpicname,picpath,username'),"
          " ('badInsert', 'INSERT INTO nosuch (a) VALUES (?)', 'docname'),"
          " ('twoStatements2', 'SELECT 1; SELECT 2', ''),"
          " ('delPic', 'DELETE FROM eq_pic WHERE id = ?', 'id'),"
          " ('delPicFails', 'DELETE FROM nosuch WHERE id = ?', 'id')"}) {
      auto done = engine_->Exec(sql);
      ASSERT_TRUE(done) << done.error().message;
    }
  }

  // A request through the router as the server hands it over: admitted once its header is read,
  // then answered.
  http::Context Send(http::Context ctx, bool with_token = true) {
    if (with_token) ctx.headers.emplace("token", Token());
    std::string_view query = ctx.raw_query;  // test queries need no decoding
    // Cuts one "key=value" off the front in each round. The last pair has no "&" behind it, so the
    // length to remove is capped: for "a=1" it would be 4 where 3 characters are left. A key
    // without "=" gets an empty value.
    while (!query.empty()) {
      auto pair = query.substr(0, query.find('&'));
      query.remove_prefix(std::min(query.size(), pair.size() + 1));
      auto eq = pair.find('=');
      ctx.query.emplace(std::string(pair.substr(0, eq)), eq == pair.npos ? "" : std::string(pair.substr(eq + 1)));
    }
    auto services = Services();
    // A budget set by the test goes in here. The router is built anew for each request, so a
    // change between two requests counts for the second.
    if (thumbnails_) services.thumbnails = thumbnails_;
    auto router = routers::InitRouter(services).value();
    router.Admit(ctx);
    ::testing::internal::CaptureStdout();
    router.Handle(ctx);
    // GoogleTest allows one capture of standard output at a time, so it has to end here before the
    // next request can start its own.
    console_ = ::testing::internal::GetCapturedStdout();
    return ctx;
  }

  http::Context Upload(const std::string& target, const std::string& filename, const std::string& content,
                       const std::string& optname = "", const std::string& field = "file") {
    auto ctx = testreq::Request("POST", target, {{"Content-Type", "multipart/form-data; boundary=x"}});
    if (!optname.empty()) ctx.headers.emplace("optname", optname);
    // The part is put into the request ready made and no multipart body is parsed, so a file name
    // reaches the handler exactly as the test wrote it, backslashes included.
    http::FormFile file;
    file.field = field;
    file.filename = filename;
    file.size = content.size();
    file.data = content;
    ctx.files.push_back(std::move(file));
    return Send(std::move(ctx));
  }
  // The same with the file part read from a multipart body, as the server reads it.
  nlohmann::json UploadParsed(const std::string& target, const std::string& filename, const std::string& content,
                              const std::string& optname) {
    auto ctx = testreq::Request("POST", target, {{"Content-Type", "multipart/form-data; boundary=x"}});
    ctx.headers.emplace("optname", optname);
    http::MultipartParser parser("x");
    // The file name goes between the quotes without escaping, so it must hold neither a quote nor
    // a backslash.
    std::string body = "--x\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename + "\"\r\n\r\n" +
                       content + "\r\n--x--\r\n";
    // Both calls return an error or nothing, so false means that the body was accepted.
    EXPECT_FALSE(parser.Feed(body));
    EXPECT_FALSE(parser.Finish());
    ctx.files = parser.TakeFiles();
    return nlohmann::json::parse(testreq::Body(Send(std::move(ctx))));
  }
  nlohmann::json UploadJson(const std::string& target, const std::string& filename, const std::string& content,
                            const std::string& optname = "") {
    return nlohmann::json::parse(testreq::Body(Upload(target, filename, content, optname)));
  }

  http::Context Get(const std::string& target,
                    std::initializer_list<std::pair<std::string, std::string>> headers = {}) {
    return Send(testreq::Request("GET", target, headers));
  }
  std::string PostJson(const std::string& target, const std::string& body) { return Answer(target, body); }

  // The bytes of a file answer.
  std::string Served(const http::Context& ctx) {
    // A file answer carries a path with an offset and a length instead of the bytes, which is how
    // a range answer names just its part. Another kind of body gives a text that matches no
    // expected content.
    const auto* span = std::get_if<http::FileSpan>(&ctx.response.body);
    if (!span) return "<not a file>";
    std::ifstream in(span->path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.substr(span->offset, span->length);
  }

  void Write(const fs::path& rel, const std::string& bytes) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder ends the loop at once instead of throwing, so a missing
    // and an empty folder both give an empty list.
    for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  void Exec(const std::string& sql) {
    auto done = engine_->Exec(sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  fs::path root_;
  std::shared_ptr<app::DecodeBudget> thumbnails_;  // the services' budget instead of the default one
};

// A black PNG of w x h pixels.
std::string Png(int w, int h) {
  // The image and the encoded buffer are both owned here. The bytes are copied into the string
  // first; then the buffer goes back through g_free and the image through g_object_unref.
  VipsImage* black = nullptr;
  EXPECT_EQ(vips_black(&black, w, h, nullptr), 0) << vips_error_buffer();
  void* buffer = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(vips_image_write_to_buffer(black, ".png", &buffer, &size, nullptr), 0) << vips_error_buffer();
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  g_object_unref(black);
  return bytes;
}

// Stored files are named after the MD5 of their content, so this is the name to expect wherever a
// test uploads "hello".
const std::string kMd5Hello = auth::token::EncodeMD5("hello");

TEST_F(Store, UploadsRefuseByTypeAndSizeInOrder) {
  struct Case {
    std::string target, filename;
    std::size_t size;
    int status;
    std::string message;  // "" when stored
  };
  const std::string doc = "/authdata/upload/7/manuals", pic = "/authdata/uploaderimage";
  // Each limit is tried at its edge: a document of 1000 bytes and a picture of 2000 are stored,
  // one byte more is refused. The document message gives the limit in whole megabytes, and 1000 /
  // 1048576 is 0. "Cow.JPG" passes as a picture, so that route does not care about the letter
  // case.
  for (const auto& c : std::vector<Case>{
           {doc, "Report.PDF", 10, 400, "不支持的文件类型： .PDF"},
           {doc, "noext", 10, 400, "不支持的文件类型： "},
           {doc, "a.pdf", 1000, 200, ""},
           {doc, "b.pdf", 1001, 400, "上传文件太大, 最大限制为0(M): "},
           {doc, "big.exe", 5000, 400, "不支持的文件类型： .exe"},  // the type before the size
           {pic, "Cow.JPG", 2000, 200, ""},
           {pic, "x.txt", 10, 400, "不支持的上传文件类型: .txt"},
           {pic, "x.svg", 2001, 400, "上传文件太大, 最大文件大小限制为（byte）: 2000"},
       }) {
    auto ctx = Upload(c.target, c.filename, std::string(c.size, 'a'));
    EXPECT_EQ(ctx.response.status, c.status) << c.filename;
    if (!c.message.empty()) {
      EXPECT_EQ(testreq::Body(ctx), nlohmann::json({{"message", c.message}}).dump()) << c.filename;
    }
  }
  // One row for each route was to be stored, so a count of one also shows that the refused uploads
  // left nothing behind.
  EXPECT_EQ(Names(root_ / "uploads/file/manuals").size(), 1u);
  EXPECT_EQ(Names(root_ / "uploads/images").size(), 1u);

  // With a limit of 5 * 1048576 the message says 5(M), and one byte more is refused. An empty list
  // of types lets a name without an extension through, and the file is then called by the bare
  // digest.
  settings().app.FileMaxSize = 5 * 1048576;
  settings().app.FileAllowType = {};
  auto none = UploadJson(doc, "noext", "hello");
  EXPECT_EQ(none["filename"], kMd5Hello);
  auto ctx = Upload(doc, "c.bin", std::string(5 * 1048576 + 1, 'a'));
  EXPECT_EQ(testreq::Body(ctx), R"({"message":"上传文件太大, 最大限制为5(M): "})");
}

TEST_F(Store, UploadsRefuseBadFormsAndFoldersStoringNothing) {
  // The part arrives in the field "other" while the handler looks for "file", so the form counts
  // as unreadable although it holds a file.
  auto no_file = Upload("/authdata/upload/1/x", "a.txt", "hello", "", "other");
  EXPECT_EQ(no_file.response.status, 400);
  EXPECT_EQ(testreq::Body(no_file), R"({"message":"Can not parse form"})");
  for (const std::string sub : {"..", ".hidden", "a\\b"}) {
    auto ctx = Upload("/authdata/upload/1/" + sub, "a.txt", "hello");
    EXPECT_EQ(ctx.response.status, 400) << sub;
  }
  for (const std::string opt : {"..", "../x", "a/b", ".x"}) {
    // For a picture the folder comes from "optname" and not from the path, so the same kind of
    // names has to be refused there.
    auto ctx = Upload("/authdata/uploaderimage", "a.png", "hello", opt);
    EXPECT_EQ(ctx.response.status, 400) << opt;
  }
  // Even the "file" and "images" folders are missing, so the refusals came before any folder was
  // made.
  EXPECT_EQ(Names(root_ / "uploads"), (std::vector<std::string>{}));
  // A body declared above the upload limit is refused with the size text before it is read.
  for (const std::string target : {"/authdata/upload/1/x", "/authdata/uploaderimage"}) {
    // No file part is attached. The declared length of 2000000 bytes alone, far above both limits,
    // has to bring the refusal.
    auto ctx = testreq::Request("POST", target,
                                {{"Content-Type", "multipart/form-data; boundary=x"}, {"Content-Length", "2000000"}});
    auto answer = Send(std::move(ctx));
    EXPECT_EQ(answer.response.status, 400) << target;
    EXPECT_NE(testreq::Body(answer).find("上传文件太大"), std::string::npos) << target;
  }
}

TEST_F(Store, StoresUnderTheDigestAndRecordsThroughTheNamedStatement) {
  auto ctx = Upload("/authdata/upload/42/manuals?remark=from-query", "Report.pdf", "hello", "addDoc");
  ASSERT_EQ(ctx.response.status, 200) << testreq::Body(ctx);
  // The whole text is compared, so the order of the keys counts as well as their values. The hash
  // stands alone in "hash" and with the extension in "filename".
  EXPECT_EQ(testreq::Body(ctx), R"({"execresult":{"LastInsertId":1,"RowsAffected":1,"result":{}},"filename":")" +
                                    kMd5Hello + R"(.pdf","hash":")" + kMd5Hello +
                                    R"(","origin":"Report.pdf","size":5})");
  // The row gathers its values from several places: dictid and docpath from the path of the
  // request, remark from its query, and the names and the size from the uploaded file. CONCAT_WS
  // skips NULL, so a value that was not bound would be missing from the text together with its
  // bar.
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', dictid, docname, newdocname, docpath, filesize, username, remark)"
                   " FROM eq_doc"),
            (std::vector<std::string>{"42|Report.pdf|" + kMd5Hello + ".pdf|manuals|5|alice|from-query"}));
  // The same content again: one file; into another folder: a second one. No temporary file stays.
  EXPECT_EQ(UploadJson("/authdata/upload/43/manuals", "Other.pdf", "hello")["filename"], kMd5Hello + ".pdf");
  UploadJson("/authdata/upload/44/other", "Report.pdf", "hello");
  EXPECT_EQ(Names(root_ / "uploads/file/manuals"), (std::vector<std::string>{kMd5Hello + ".pdf"}));
  EXPECT_EQ(Names(root_ / "uploads/file/other"), (std::vector<std::string>{kMd5Hello + ".pdf"}));

  // A picture: the extension lower-cased, the folder and statement from "optname", a thumbnail.
  auto pic = UploadJson("/authdata/uploaderimage", "Cow.JPG", "hello", "pics");
  EXPECT_EQ(pic["filename"], kMd5Hello + ".jpg");
  EXPECT_EQ(pic["execresult"]["RowsAffected"], 1);
  // The recorded name keeps "Cow.JPG" as sent; the lower-case extension shows in the stored name
  // only.
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', picname, newpicname, picpath, username) FROM eq_pic"),
            (std::vector<std::string>{"Cow.JPG|" + kMd5Hello + ".jpg|pics|alice"}));
  // Not a decodable JPEG: the thumbnail is a copy, and the error is logged.
  EXPECT_EQ(logtest::ReadFile(root_ / "uploads/thumbnail/pics" / (kMd5Hello + ".jpg")), "hello");
  EXPECT_NE(Log().find("thumbnailify_err Generate thumbnail fail..."), std::string::npos);
  // Without "optname": the roots, no statement.
  EXPECT_EQ(UploadJson("/authdata/uploaderimage", "a.svg", "<svg/>")["execresult"], nullptr);
  // No thumbnail can be made of an SVG, and still both folders get a file of the same name, so a
  // picture has an entry in the thumbnail folder either way.
  EXPECT_TRUE(fs::exists(root_ / "uploads/images" / (auth::token::EncodeMD5("<svg/>") + ".svg")));
  EXPECT_TRUE(fs::exists(root_ / "uploads/thumbnail" / (auth::token::EncodeMD5("<svg/>") + ".svg")));
}

// A picture's thumbnail is decoded within the services' budget: one that passes it alone is kept
// as a copy of the picture, one that fits is made.
TEST_F(Store, ThumbnailsTakeTheirMemoryFromTheServicesBudget) {
  // Png calls libvips before any request is sent, so the library has to be ready here.
  ASSERT_EQ(vips_init("store-test"), 0);
  // Reads the log anew at each call and counts from its beginning. The second expectation of 1
  // therefore means that the second upload added no failure.
  auto count_failures = [this] {
    const std::string log = Log();
    std::size_t n = 0;
    for (auto at = log.find("thumbnailify_err"); at != std::string::npos; at = log.find("thumbnailify_err", at + 1))
      ++n;
    return n;
  };
  // Two sizes give two different contents, so the digests differ and neither upload can find the
  // other's files in place.
  const std::string small = Png(8, 8), other = Png(9, 9);
  // A budget of 1 is too small even for 8 x 8 pixels. The upload still succeeds and its row is
  // recorded; only the thumbnail falls back to the picture's own bytes.
  thumbnails_ = std::make_shared<app::DecodeBudget>(1);
  EXPECT_EQ(UploadJson("/authdata/uploaderimage", "small.png", small, "pics")["execresult"]["RowsAffected"], 1);
  EXPECT_EQ(logtest::ReadFile(root_ / "uploads/thumbnail/pics" / (auth::token::EncodeMD5(small) + ".png")), small);
  EXPECT_EQ(count_failures(), 1u);

  // The budget is replaced and not added to, so the second upload starts with the full amount.
  thumbnails_ = std::make_shared<app::DecodeBudget>(1ull << 30);
  EXPECT_EQ(UploadJson("/authdata/uploaderimage", "other.png", other, "pics")["execresult"]["RowsAffected"], 1);
  EXPECT_TRUE(fs::exists(root_ / "uploads/thumbnail/pics" / (auth::token::EncodeMD5(other) + ".png")));
  EXPECT_EQ(count_failures(), 1u);
}

TEST_F(Store, AFailedRecordOrStoreIsAnsweredAsAFailure) {
  for (const std::string target : {"/authdata/upload/1/x", "/authdata/uploaderimage"}) {
    for (const std::string opt : {"badInsert", "twoStatements2"}) {
      // "a.PNG" passes the type check of both routes, so what fails is the statement. The failure
      // shows in "msg" while "code" stays 200, which is why both are checked.
      auto answer = nlohmann::json::parse(testreq::Body(Upload(target, "a.PNG", "hello", opt)));
      EXPECT_EQ(answer["msg"], "fail") << target << " " << opt;
      EXPECT_EQ(answer["code"], 200);
    }
  }
  // A folder that cannot be made: nothing recorded.
  settings().app.FileSavePath = "uploads/blocked/";
  Write("uploads/blocked", "a file where the folder belongs");
  auto answer = nlohmann::json::parse(testreq::Body(Upload("/authdata/upload/1/x", "a.pdf", "hello", "addDoc")));
  EXPECT_EQ(answer["msg"], "fail");
  // The statement itself is a good one. That it left no row shows that storing comes first and
  // that its failure stops the recording.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM eq_doc"), (std::vector<std::string>{"0"}));
}

TEST_F(Store, ClientFileNamesAreRecordedAsSentAndStoredUnderTheDigest) {
  struct Case {
    std::string target, optname, sent;
    fs::path stored;  // below the program directory
  };
  // The expected path takes nothing from the sent name but the extension. The second and third row
  // end in the same file, since both the content and ".txt" agree, so the folder is left with two
  // names after three uploads.
  for (const auto& c : std::vector<Case>{
           {"/authdata/upload/1/as4", "addDoc", "sub4/Report.pdf", "uploads/file/as4/" + kMd5Hello + ".pdf"},
           {"/authdata/upload/2/as4", "addDoc", "..\\x.txt", "uploads/file/as4/" + kMd5Hello + ".txt"},
           {"/authdata/upload/3/as4", "addDoc", "../../x/../up.txt", "uploads/file/as4/" + kMd5Hello + ".txt"},
           {"/authdata/uploaderimage", "pics", "pics4/Cow.JPG", "uploads/images/pics/" + kMd5Hello + ".jpg"},
           {"/authdata/uploaderimage", "pics", "..\\..\\x.png", "uploads/images/pics/" + kMd5Hello + ".png"},
       }) {
    // A backslash on the wire is the quoting's business: such names go straight into the file part.
    bool quoted_plainly = c.sent.find('\\') == std::string::npos;
    auto answer = quoted_plainly ? UploadParsed(c.target, c.sent, "hello", c.optname)
                                 : UploadJson(c.target, c.sent, "hello", c.optname);
    // The client gets its own name back unchanged, folders and backslashes included.
    EXPECT_EQ(answer["origin"], c.sent) << answer;
    EXPECT_EQ(answer["filename"], c.stored.filename().string()) << c.sent;
    EXPECT_EQ(logtest::ReadFile(root_ / c.stored), "hello") << c.sent;
  }
  EXPECT_EQ(Column("SELECT docname FROM eq_doc ORDER BY id"),
            (std::vector<std::string>{"sub4/Report.pdf", "..\\x.txt", "../../x/../up.txt"}));
  EXPECT_EQ(Column("SELECT picname FROM eq_pic ORDER BY id"),
            (std::vector<std::string>{"pics4/Cow.JPG", "..\\..\\x.png"}));
  // No folder or file named after the client's name.
  EXPECT_EQ(Names(root_ / "uploads"), (std::vector<std::string>{"file", "images", "thumbnail"}));
  EXPECT_EQ(Names(root_ / "uploads/file"), (std::vector<std::string>{"as4"}));
  EXPECT_EQ(Names(root_ / "uploads/file/as4"), (std::vector<std::string>{kMd5Hello + ".pdf", kMd5Hello + ".txt"}));
  EXPECT_EQ(Names(root_ / "uploads/images"), (std::vector<std::string>{"pics"}));
  EXPECT_EQ(Names(root_ / "uploads/thumbnail/pics"),
            (std::vector<std::string>{kMd5Hello + ".jpg", kMd5Hello + ".png"}));
  // Walks everything below the program directory and not just the upload folders, so that a file
  // written by way of "../" would be found as well. The search is for parts of names; a digest in
  // hex cannot hold any of them by chance.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    std::string name = entry.path().filename();
    for (const std::string client : {"sub4", "pics4", "Report", "Cow", "x.txt", "up.txt", "x.png"})
      EXPECT_EQ(name.find(client), std::string::npos) << entry.path();
  }
}

TEST_F(Store, FailureAnswersShowPathsRelativeToTheProgramDirectory) {
  Write("uploads/file/sub/other.pdf", "other");
  // Row 1 names a folder that exists and a file that does not, row 2 a missing folder. The first
  // therefore fails when the file is removed and the second already when the folder is opened.
  Exec("INSERT INTO eq_doc (id, docpath, newdocname) VALUES (1, 'sub', 'gone.pdf'), (2, 'nosub', 'a.pdf')");
  // Longer than the 255 bytes a file name may have on the usual Linux file systems, so the system
  // itself refuses to make the folder.
  const std::string long_name(300, 'x');
  struct Case {
    std::string data;
    std::string expected;
  };
  auto data = [](const std::string& answer) { return nlohmann::json::parse(answer)["data"].get<std::string>(); };
  for (const auto& c : std::vector<Case>{
           {data(PostJson("/authdata/removefile/1", "")), "remove uploads/file/sub/gone.pdf: no such file"},
           {data(PostJson("/authdata/removefile/2", "")), "open uploads/file/nosub: No such file or directory"},
           {data(testreq::Body(Upload("/authdata/upload/1/" + long_name, "a.pdf", "hello"))),
            "open uploads/file/" + long_name + ": File name too long"},
       }) {
    EXPECT_EQ(c.data, c.expected);
  }
  // A folder that cannot be made.
  settings().app.ImageSavePath = "uploads/blocked/";
  Write("uploads/blocked", "a file where the folder belongs");
  auto blocked = data(testreq::Body(Upload("/authdata/uploaderimage", "a.png", "hello", "pics")));
  // Only the beginning is compared, because the rest is the system's reason. The line after makes
  // sure that the absolute path is nowhere in the text.
  EXPECT_TRUE(blocked.starts_with("open uploads/blocked: ")) << blocked;
  EXPECT_EQ(blocked.find(root_.string()), std::string::npos) << blocked;
}

TEST_F(Store, UploadFilesSavesBaseNamesInTheWorkingDirectory) {
  // This route saves into the working directory of the process, so the test moves into a folder of
  // its own. It has to move back before the checks, since the working directory is shared by the
  // tests that run later in this process.
  auto cwd = fs::current_path();
  fs::create_directories(root_ / "work");
  fs::current_path(root_ / "work");
  Write("work/tool", "#!/bin/sh");
  fs::permissions(root_ / "work/tool", fs::perms::owner_all);
  auto ctx = testreq::Request("POST", "/authdata/uploads", {{"Content-Type", "multipart/form-data; boundary=x"}});
  // The order matters: "tool" exists already and may not be replaced, and the upload stops there.
  // The two files before it stay saved, and "c.txt" behind it is not written.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"a.txt", "one"}, {"b.txt", "two"}, {"tool", "replaced"}, {"c.txt", "never"}}) {
    http::FormFile file{"upload", name, "", bytes.size(), bytes, {}};
    ctx.files.push_back(file);
  }
  auto answer = testreq::Body(Send(std::move(ctx)));
  fs::current_path(cwd);
  // In a raw string the backslash and the n stay two characters, which is how JSON writes the line
  // break.
  std::string ok = R"({"code":200,"data":"upload successful \n","msg":"ok"})";
  // One answer is written for each file, back to back, so the body is not a single JSON document.
  // It starts with the two successes, and the failure is searched for in the rest.
  EXPECT_EQ(answer.substr(0, 2 * ok.size()), ok + ok);
  EXPECT_NE(answer.find(R"("code":200,"data":"open tool: file exists and may not be replaced","msg":"导入对象失败")"),
            std::string::npos)
      << answer;
  EXPECT_EQ(logtest::ReadFile(root_ / "work/a.txt"), "one");
  EXPECT_EQ(logtest::ReadFile(root_ / "work/tool"), "#!/bin/sh");
  EXPECT_FALSE(fs::exists(root_ / "work/c.txt"));
}

TEST_F(Store, UploadFilesTakesTheLastSegmentOfTheClientName) {
  auto cwd = fs::current_path();
  fs::create_directories(root_ / "work/sub");
  fs::current_path(root_ / "work/sub");
  struct Case {
    std::string sent, saved;  // "" saved: refused
  };
  // Either slash ends a folder, so "c:\d\c.txt" is saved as "c.txt". The last three names leave an
  // empty segment, ".." or ".", none of which can name a file.
  const std::vector<Case> cases{{"../x/a.txt", "a.txt"},
                                {"..\\b.txt", "b.txt"},
                                {"c:\\d\\c.txt", "c.txt"},
                                {"dir/", ""},
                                {"x/..", ""},
                                {"y\\.", ""}};
  // The answers are collected first and judged once the old working directory is back.
  std::vector<std::string> answers;
  for (const auto& c : cases) {
    auto ctx = testreq::Request("POST", "/authdata/uploads", {{"Content-Type", "multipart/form-data; boundary=x"}});
    ctx.files.push_back(http::FormFile{"upload", c.sent, "", 5, "hello", {}});
    answers.push_back(testreq::Body(Send(std::move(ctx))));
  }
  fs::current_path(cwd);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto answer = nlohmann::json::parse(answers[i]);
    EXPECT_EQ(answer["msg"], cases[i].saved.empty() ? "导入对象失败" : "ok") << cases[i].sent;
    if (!cases[i].saved.empty()) {
      EXPECT_EQ(logtest::ReadFile(root_ / "work/sub" / cases[i].saved), "hello");
    }
  }
  EXPECT_EQ(Names(root_ / "work/sub"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // The folder above still holds nothing but "sub", so "../x/a.txt" did not climb out.
  EXPECT_EQ(Names(root_ / "work"), (std::vector<std::string>{"sub"}));
}

TEST_F(Store, ServesByNameAndByRowWithTheSafetyHeaders) {
  Write("uploads/file/manual.pdf", "%PDF-1.4 manual");
  Write("uploads/file/sub/" + kMd5Hello + ".pdf", "hello");
  Write("uploads/images/pics/p.png", "picture");
  Write("uploads/thumbnail/pics/p.png", "thumb");
  Write("uploads/images/pics/q.png", "picture q");
  // Row 1 has its file and row 2 has none. Of the pictures below, 1 has both files, 2 lacks the
  // thumbnail and 3 has neither, which gives each way to find or miss a file.
  Exec("INSERT INTO eq_doc (id, docpath, newdocname) VALUES (1, 'sub', '" + kMd5Hello +
       ".pdf'), (2, 'sub', 'gone.pdf')");
  Exec(
      "INSERT INTO eq_pic (id, picpath, newpicname) VALUES (1, 'pics', 'p.png'), (2, 'pics', 'q.png'),"
      " (3, 'pics', 'none.png')");

  struct Case {
    std::string method, target, content;  // "" content: the not-found answer
  };
  // "sub" is a folder and counts as not found, like a missing file, a row without its file and the
  // missing row 99. Picture 2 has no thumbnail, so the picture itself is served in its place.
  for (const auto& c : std::vector<Case>{{"GET", "/authdata/getfileraw/manual.pdf", "%PDF-1.4 manual"},
                                         {"GET", "/authdata/getfileraw/sub", ""},
                                         {"GET", "/authdata/getfileraw/missing.pdf", ""},
                                         {"GET", "/authdata/downloadfile/1", "hello"},
                                         {"GET", "/authdata/downloadfile/2", ""},
                                         {"GET", "/authdata/downloadfile/99", ""},
                                         {"POST", "/authdata/getoriginimage/1", "picture"},
                                         {"GET", "/authdata/getthumbnailimage/1", "thumb"},
                                         {"GET", "/authdata/getthumbnailimage/2", "picture q"},
                                         {"GET", "/authdata/getthumbnailimage/3", ""}}) {
    auto ctx = Send(testreq::Request(c.method, c.target));
    if (c.content.empty()) {
      EXPECT_EQ(ctx.response.status, 404) << c.target;
      // This text ends with a line break and the one for an unknown route further down does not,
      // so the body tells whether the handler or the router answered.
      EXPECT_EQ(testreq::Body(ctx), "404 page not found\n") << c.target;
      continue;
    }
    EXPECT_EQ(ctx.response.status, 200) << c.target;
    EXPECT_EQ(Served(ctx), c.content) << c.target;
    EXPECT_EQ(testreq::Header(ctx, "X-Content-Type-Options"), "nosniff") << c.target;
    EXPECT_EQ(testreq::Header(ctx, "Content-Security-Policy"), "sandbox") << c.target;
  }
  // The picture answers POST under /authdata and GET under /data; GET under /authdata is no route.
  auto get = Get("/authdata/getoriginimage/1");
  EXPECT_EQ(get.response.status, 404);
  EXPECT_EQ(testreq::Body(get), "404 page not found");
  // With NoAuth set to 1 the routes under /data answer without a token, hence the false in the
  // requests that follow. It is set back to 0 before the remaining requests under /authdata.
  settings().server.NoAuth = 1;
  auto open = Send(testreq::Request("GET", "/data/getoriginimage/1"), false);
  EXPECT_EQ(open.response.status, 200);
  EXPECT_EQ(Served(open), "picture");
  EXPECT_EQ(Send(testreq::Request("POST", "/data/getoriginimage/1"), false).response.status, 404);
  settings().server.NoAuth = 0;
  // Both ends of a byte range are included, so 0-3 asks for four bytes.
  auto range = Get("/authdata/getfileraw/manual.pdf", {{"Range", "bytes=0-3"}});
  EXPECT_EQ(range.response.status, 206);
  EXPECT_EQ(Served(range), "%PDF");
  // The date lies after the file's last change, so the file counts as not modified since then.
  auto modified = Get("/authdata/getfileraw/manual.pdf", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}});
  EXPECT_EQ(modified.response.status, 304);
}

TEST_F(Store, NeverServesOutsideTheFoldersNorFollowsLinks) {
  Write("secret.txt", "secret");
  Write("uploads/images/pics/p.png", "picture");
  fs::create_directories(root_ / "uploads/file");
  // Three links with different targets: an absolute path, a relative one that is resolved from the
  // link's own folder, and the whole program directory. The secret really exists behind them, so
  // following any link would serve it.
  fs::create_symlink(root_ / "secret.txt", root_ / "uploads/file/link.pdf");
  fs::create_symlink("../../secret.txt", root_ / "uploads/file/rel.pdf");
  fs::create_symlink(root_, root_ / "uploads/file/out");
  // The ways out are spread over both columns: climbing through docpath in rows 1 and 6, climbing
  // through the file name in row 2, a link as the file in row 3, a link as the folder in row 4 and
  // an absolute path in row 5.
  Exec(
      "INSERT INTO eq_doc (id, docpath, newdocname) VALUES (1, '../..', 'secret.txt'), (2, '', '../../secret.txt'),"
      " (3, '', 'link.pdf'), (4, 'out', 'secret.txt'), (5, '/', 'etc/passwd'), (6, '..', 'secret.txt')");
  Exec(
      "INSERT INTO eq_pic (id, picpath, newpicname) VALUES (1, '../images/pics', 'p.png'), (2, 'pics/..', 'p.png'),"
      " (3, '..', 'images/pics/p.png')");
  // The same escapes through the path of the request, plain and percent-encoded, and through the
  // mounts under /file and /uploads, which serve the folder without asking the tables.
  for (const std::string target :
       {"/authdata/getfileraw/..", "/authdata/getfileraw/%2e%2e", "/authdata/getfileraw/..%2F..%2Fsecret.txt",
        "/authdata/getfileraw/link.pdf", "/authdata/getfileraw/rel.pdf", "/authdata/downloadfile/1",
        "/authdata/downloadfile/2", "/authdata/downloadfile/3", "/authdata/downloadfile/4", "/authdata/downloadfile/5",
        "/authdata/downloadfile/6", "/authdata/getthumbnailimage/3", "/file/link.pdf", "/file/out/secret.txt",
        "/uploads/file/rel.pdf"}) {
    auto ctx = Get(target);
    EXPECT_EQ(ctx.response.status, 404) << target;
  }
  // Row 1 climbs out and back in again, to a picture that exists inside the store. It still gets a
  // 404, so ".." is refused as such and not judged by where it leads.
  for (const std::string target : {"/authdata/getoriginimage/1", "/authdata/getoriginimage/2"}) {
    auto ctx = Send(testreq::Request("POST", target));
    EXPECT_EQ(ctx.response.status, 404) << target;
    EXPECT_EQ(testreq::Body(ctx), "404 page not found\n") << target;
  }
  // The mounts of the upload folders carry the safety headers too.
  Write("uploads/file/page.html", "<script>alert(1)</script>");
  auto page = Get("/file/page.html");
  EXPECT_EQ(page.response.status, 200);
  // "sandbox" keeps a browser from running the script in an uploaded page.
  EXPECT_EQ(testreq::Header(page, "Content-Security-Policy"), "sandbox");
  EXPECT_EQ(testreq::Header(Get("/uploads/file/page.html"), "X-Content-Type-Options"), "nosniff");
}

TEST_F(Store, RemovesADocumentWithItsRowKeepingSharedContent) {
  Write("uploads/file/sub/" + kMd5Hello + ".pdf", "hello");
  // Rows 1 and 2 share one stored file, since equal content gets an equal name. Row 3 has lost its
  // file, and row 4 points outside the folder at a file that exists.
  Exec("INSERT INTO eq_doc (id, docpath, newdocname) VALUES (1, 'sub', '" + kMd5Hello + ".pdf'), (2, 'sub', '" +
       kMd5Hello + ".pdf'), (3, 'sub', 'gone.pdf'), (4, '..', 'secret.txt')");
  Write("secret.txt", "secret");
  auto ok = R"({"code":200,"data":"OK","msg":"ok"})";
  EXPECT_EQ(PostJson("/authdata/removefile/1", ""), ok);
  EXPECT_TRUE(fs::exists(root_ / "uploads/file/sub" / (kMd5Hello + ".pdf")));  // row 2 still names it
  EXPECT_EQ(PostJson("/authdata/removefile/2", ""), ok);
  EXPECT_FALSE(fs::exists(root_ / "uploads/file/sub" / (kMd5Hello + ".pdf")));
  // 99 has no row at all. For 3 and 4 the file cannot be removed, and the rows checked below are
  // still there, so a failed removal does not lose the record.
  for (const std::string id : {"3", "4", "99"}) {
    auto answer = nlohmann::json::parse(PostJson("/authdata/removefile/" + id, ""));
    EXPECT_EQ(answer["msg"], "fail") << id;
  }
  EXPECT_EQ(Column("SELECT id FROM eq_doc ORDER BY id"), (std::vector<std::string>{"3", "4"}));
  EXPECT_TRUE(fs::exists(root_ / "secret.txt"));
}

TEST_F(Store, RemovesAPictureAfterItsStatement) {
  Write("uploads/images/pics/p.png", "picture");
  Write("uploads/thumbnail/pics/p.png", "thumb");
  Write("uploads/images/pics/q.png", "picture q");
  Write("uploads/images/p.png", "root picture");
  // Rows 2 and 3 name the same picture, as two uploads of equal content would. The p.png lying
  // directly in the images folder is the one a climbing picname would hit.
  Exec(
      "INSERT INTO eq_pic (id, picpath, newpicname) VALUES (1, 'pics', 'p.png'), (2, 'pics', 'q.png'),"
      " (3, 'pics', 'q.png')");
  // No statement of that name: nothing runs, nothing goes.
  EXPECT_EQ(PostJson("/authdata/removeimage", R"({"name":"nosuch","picname":"pics/p.png","params":[1]})"),
            R"({"code":200,"data":null,"msg":"ok"})");
  // A failing statement: files kept.
  auto failed = nlohmann::json::parse(
      PostJson("/authdata/removeimage", R"({"name":"delPicFails","picname":"pics/p.png","params":[1]})"));
  EXPECT_EQ(failed["msg"], "fail");
  // The statement runs before any file is touched, so its failure leaves the picture in place.
  EXPECT_TRUE(fs::exists(root_ / "uploads/images/pics/p.png"));
  // The row and both files; a number bound as its text.
  auto done = nlohmann::json::parse(
      PostJson("/authdata/removeimage", R"({"name":"delPic","picname":"pics/p.png","params":[1]})"));
  EXPECT_EQ(done["msg"], "ok");
  EXPECT_EQ(done["data"]["RowsAffected"], 1);
  EXPECT_FALSE(fs::exists(root_ / "uploads/images/pics/p.png"));
  EXPECT_FALSE(fs::exists(root_ / "uploads/thumbnail/pics/p.png"));
  // Row 3 still names q.png after row 2 goes; a picname climbing out removes nothing.
  PostJson("/authdata/removeimage", R"({"name":"delPic","picname":"pics/q.png","params":["2"]})");
  // The parameter is a string this time, where the request before sent a number; both find their
  // row.
  EXPECT_TRUE(fs::exists(root_ / "uploads/images/pics/q.png"));
  // Resolved, this picname would be the existing p.png in the images folder, and no row names it,
  // so just the refusal of ".." keeps it. No row has the id 9, so the statement deletes nothing.
  PostJson("/authdata/removeimage", R"({"name":"delPic","picname":"pics/../p.png","params":["9"]})");
  EXPECT_TRUE(fs::exists(root_ / "uploads/images/p.png"));
  EXPECT_EQ(Column("SELECT id FROM eq_pic"), (std::vector<std::string>{"3"}));
}

// The demo installation's tables and statements (db/15_docs_demo.sql), as scripts/test.sh loaded
// them, copied into the test's schema: an upload recorded, served by its row and removed.
TEST_F(Store, DemoStatementsRecordServeAndRemove) {
  // The schema's name goes between backquotes, so that MySQL takes it as an identifier whatever
  // characters it holds.
  const std::string demo = "`" + testdb::Options().database + "`";
  // CREATE TABLE ... LIKE copies columns and indexes but no rows, so the test starts with empty
  // tables of the demo's shape. The fixture's own tables have to be dropped first because they
  // have the same names.
  testdb::Run(schema_, {"DROP TABLE eq_doc", "DROP TABLE eq_pic", "CREATE TABLE eq_doc LIKE " + demo + ".eq_doc",
                        "CREATE TABLE eq_pic LIKE " + demo + ".eq_pic",
                        "INSERT INTO apisql (sqlname, sqlstr, params, enable) SELECT sqlname, sqlstr, params, enable"
                        " FROM " +
                            demo + ".apisql WHERE sqlname IN ('insertEqDoc', 'eqpic', 'deleteEqPic')"});
  auto doc = UploadJson("/authdata/upload/DQ-JN-001/manuals", "manual.txt", "hello", "insertEqDoc");
  ASSERT_EQ(doc["execresult"]["RowsAffected"], 1) << doc;
  // The id comes from the answer to the upload, as a client would get it, and leads to the serving
  // and the removal below.
  const std::string id = std::to_string(doc["execresult"]["LastInsertId"].get<std::int64_t>());
  EXPECT_EQ(Served(Get("/authdata/downloadfile/" + id)), "hello");
  EXPECT_EQ(PostJson("/authdata/removefile/" + id, ""), R"({"code":200,"data":"OK","msg":"ok"})");

  auto pic = UploadJson("/authdata/uploaderimage", "cow.png", "not really a png", "eqpic");
  ASSERT_EQ(pic["execresult"]["RowsAffected"], 1) << pic;
  const std::string pic_id = std::to_string(pic["execresult"]["LastInsertId"].get<std::int64_t>());
  // The content is no picture, so the thumbnail is a copy and serving it gives back the uploaded
  // bytes.
  EXPECT_EQ(Served(Get("/authdata/getthumbnailimage/" + pic_id)), "not really a png");
  // The picname is the folder, here the "optname" of the upload, and the stored name taken from
  // its answer. The id goes in without quotes and so is sent as a number.
  auto removed = nlohmann::json::parse(PostJson("/authdata/removeimage", R"({"name":"deleteEqPic","picname":"eqpic/)" +
                                                                             pic["filename"].get<std::string>() +
                                                                             R"(","params":[)" + pic_id + "]}"));
  EXPECT_EQ(removed["msg"], "ok");
  // Both lists have to be empty: the removal takes the picture and its thumbnail, as no other row
  // names them.
  EXPECT_EQ(Names(root_ / "uploads/images/eqpic"), (std::vector<std::string>{}));
  EXPECT_EQ(Names(root_ / "uploads/thumbnail/eqpic"), (std::vector<std::string>{}));
}

}  // namespace
