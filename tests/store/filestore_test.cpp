// The store's names, folders and thumbnails.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file/temp_file.hpp"
#include "logging/log_fixture.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "store/store.hpp"
#include "store/thumbnail.hpp"

namespace {

namespace fs = std::filesystem;
using store::Size;

// Extension returns the text from the last dot on with its letter case kept, and looks only at the
// last segment: the dot of "dir.d" gives "dir.d/noext" no extension.
TEST(FilestoreNames, ExtensionsAndPlainSegments) {
  using store::Extension;
  EXPECT_EQ(Extension("Report.PDF"), ".PDF");
  EXPECT_EQ(Extension("archive.tar.gz"), ".gz");
  EXPECT_EQ(Extension("noext"), "");
  EXPECT_EQ(Extension("dir.d/noext"), "");
  EXPECT_EQ(Extension("sub4/Report.pdf"), ".pdf");
  EXPECT_EQ(Extension("..\\x.txt"), ".txt");
  // Both slashes separate segments, so "c:\d/e\f" ends in "f". LastSegment only cuts and judges
  // nothing: "dir/" gives an empty name and "x/.." gives "..", which a caller has to refuse
  // itself.
  for (const auto& [sent, last] : std::vector<std::pair<std::string, std::string>>{{"a.txt", "a.txt"},
                                                                                   {"../x/a.txt", "a.txt"},
                                                                                   {"..\\b.txt", "b.txt"},
                                                                                   {"c:\\d/e\\f", "f"},
                                                                                   {"dir/", ""},
                                                                                   {"x/..", ".."}}) {
    EXPECT_EQ(store::LastSegment(sent), last) << sent;
  }
  EXPECT_TRUE(store::IsImage(".JPG"));
  EXPECT_FALSE(store::IsImage(".tiff"));

  struct Case {
    std::string name;
    bool empty_allowed;
    bool plain;
  };
  // The flag decides about the empty name alone; a leading dot, either slash, a zero byte and a
  // newline are refused even when it is set. The name with the zero byte is built with its length,
  // since a conversion from the bare literal would stop at "a".
  for (const auto& c : std::vector<Case>{{"", true, true},
                                         {"", false, false},
                                         {"pics", false, true},
                                         {"设备图片", false, true},
                                         {".", true, false},
                                         {"..", true, false},
                                         {".hidden", true, false},
                                         {"a/b", true, false},
                                         {"a\\b", true, false},
                                         {std::string("a\0b", 3), true, false},
                                         {"a\nb", true, false}}) {
    EXPECT_EQ(store::IsPlainSegment(c.name, c.empty_allowed), c.plain) << c.name;
  }
  // Empty and "." segments are dropped, but a single ".." refuses the whole path instead of being
  // resolved, and so does a path with no segment left.
  EXPECT_EQ(store::PlainSegments("pics//./a.jpg"), (std::vector<std::string>{"pics", "a.jpg"}));
  EXPECT_EQ(store::PlainSegments("pics/../a.jpg"), std::nullopt);
  EXPECT_EQ(store::PlainSegments("/"), std::nullopt);
}

TEST(FilestoreThumbnail, FitsIntoTheBoxWithTruncation) {
  struct Case {
    Size image, box, fitted;
  };
  // The 300 x 100 row fixes the order of the steps: the width goes first, 100 * 200 / 300 = 66,
  // and since 66 is above 50 the height follows from there, 200 * 50 / 66 = 151. One scale for
  // both sides would give 150. A side that truncates to 0 becomes 1, as in 1000 x 1, and a picture
  // smaller than its box is not enlarged.
  for (const auto& c : std::vector<Case>{{{4000, 3000}, {200, 200}, {200, 150}},
                                         {{3000, 4000}, {200, 200}, {150, 200}},
                                         {{100, 80}, {200, 200}, {100, 80}},
                                         {{1000, 1}, {100, 100}, {100, 1}},
                                         {{1, 1000}, {100, 100}, {1, 100}},
                                         {{300, 100}, {200, 50}, {151, 50}},
                                         {{200, 200}, {200, 200}, {200, 200}}}) {
    EXPECT_EQ(store::FitBox(c.image, c.box), c.fitted) << c.image.width << "x" << c.image.height;
  }
}

class FilestoreFolder : public ::testing::Test {
 protected:
  // The helpers below call libvips directly, so it has to be initialised before any of them runs.
  // Calling vips_init again for the next test in the same process is allowed.
  void SetUp() override { vips_init("filestore-test"); }
  fs::path Root() const { return dir_.root(); }
  void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& path) { return logtest::ReadFile(path); }

  // A picture of w x h pixels (a gradient, or `pages` frames of it) saved by vips as `ext`.
  std::string Picture(int w, int h, const std::string& ext, int pages = 1) {
    // Three bytes a pixel. The cast comes first so that the whole product is computed in size_t
    // and not in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * pages * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    VipsImage* image =
        vips_image_new_from_memory_copy(pixels.data(), pixels.size(), w, h * pages, 3, VIPS_FORMAT_UCHAR);
    // The frames lie below one another in one tall image, and "page-height" tells the saver where
    // to cut: three frames of 300 x 100 are a strip of 300 x 300.
    if (pages > 1) vips_image_set_int(image, "page-height", h);
    void* buf = nullptr;
    std::size_t len = 0;
    int rc = vips_image_write_to_buffer(image, ext.c_str(), &buf, &len, nullptr);
    g_object_unref(image);
    EXPECT_EQ(rc, 0) << vips_error_buffer();
    // The buffer was allocated by libvips and belongs to the caller, so its bytes are copied
    // before g_free.
    std::string bytes(static_cast<const char*>(buf), len);
    g_free(buf);
    return bytes;
  }

  // The thumbnail of the bytes stored as `name`, in a 200 x 200 box.
  e::Result<std::string> Thumb(const std::string& name, const std::string& bytes, Size box = {200, 200}) {
    // The picture goes through a real file, because MakeThumbnail reads from an opened one. The
    // extension comes from the name and not from the bytes, which lets a case pair a name with
    // content of another format. Budget and deadline are made anew, so one call takes nothing from
    // the next.
    Write(Root() / "pics" / name, bytes);
    auto pics = store::Folder::Open(Root() / "pics", "", false);
    EXPECT_TRUE(pics);
    auto file = pics->OpenFile(name);
    app::DecodeBudget budget(1ull << 30);
    return store::MakeThumbnail(file, store::Extension(name), box, budget,
                                std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }

  struct Decoded {
    std::string loader;
    int width = 0, height = 0, pages = 0;
  };
  static Decoded Decode(const std::string& bytes) {
    Decoded d;
    // The loader is found from the bytes alone, so it tells the format the thumbnail really has,
    // whatever its file was called. Bytes no loader knows give an empty name here and leave the
    // sizes at 0.
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    d.loader = loader ? loader : "";
    VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    if (!image) return d;
    d.width = vips_image_get_width(image);
    d.height = vips_image_get_height(image);
    d.pages = vips_image_get_n_pages(image);
    g_object_unref(image);
    return d;
  }

  logtest::ProgramDir dir_;
};

TEST_F(FilestoreFolder, ThumbnailsKeepTheFormatAndFitTheBox) {
  struct Case {
    std::string name, saved_as;
    int w, h, pages;
    std::string loader;
    int tw, th;
  };
  // The last two numbers are the expected size in a 200 x 200 box. "b.JPEG" shows that the letter
  // case of the extension does not matter, "d.png" that a height of 0.2 becomes 1, and "e.gif"
  // that three frames go in and one comes out, 66 high because 100 * 200 / 300 is truncated.
  for (const auto& c : std::vector<Case>{{"a.jpg", ".jpg", 800, 600, 1, "VipsForeignLoadJpegBuffer", 200, 150},
                                         {"b.JPEG", ".jpg", 300, 400, 1, "VipsForeignLoadJpegBuffer", 150, 200},
                                         {"c.png", ".png", 100, 80, 1, "VipsForeignLoadPngBuffer", 100, 80},
                                         {"d.png", ".png", 1000, 1, 1, "VipsForeignLoadPngBuffer", 200, 1},
                                         {"e.gif", ".gif", 300, 100, 3, "VipsForeignLoadNsgifBuffer", 200, 66}}) {
    auto thumb = Thumb(c.name, Picture(c.w, c.h, c.saved_as, c.pages));
    ASSERT_TRUE(thumb) << c.name << ": " << thumb.error().message;
    auto d = Decode(*thumb);
    EXPECT_EQ(d.loader, c.loader) << c.name;
    EXPECT_EQ(d.width, c.tw) << c.name;
    EXPECT_EQ(d.height, c.th) << c.name;
    EXPECT_EQ(d.pages, 1) << c.name;
  }
}

// A PNG of a header only, claiming w x h pixels.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
  // PNG stores its integers with the highest byte first, so 13 becomes the bytes 0, 0, 0, 13 on
  // any machine.
  auto be = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // The length is given because the text holds zero bytes, at which a conversion from the bare
  // literal would stop.
  std::string chunk = "IHDR" + be(w) + be(h) + std::string("\x08\x02\x00\x00\x00", 5);
  // The CRC-32 that PNG asks for, taken over the chunk's type and data but not its length field.
  // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the polynomial
  // is mixed in without a branch. The final inversion is the ~crc below.
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char ch : chunk) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  // 13 counts the data only, 4 + 4 + 5 bytes, without the four letters of the type. With a valid
  // length and checksum the claimed size is what is left to refuse.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + chunk + be(~crc);
}

TEST_F(FilestoreFolder, ThumbnailsRefuseWhatTheyCannotOrMustNotDecode) {
  struct Case {
    std::string name, bytes, error;
  };
  // An extension that gets no thumbnail is named in the message in lower case; the other failures
  // share one text. "c.jpg" holds a good PNG, so content that does not match its extension is
  // refused as well, "d.png" is cut off after 60 bytes, and "e.png" claims 200 million pixels in a
  // few dozen bytes.
  for (const auto& c : std::vector<Case>{{"a.bmp", "BM", "Unsupport file type.bmp"},
                                         {"a.SVG", "<svg/>", "Unsupport file type.svg"},
                                         {"b.png", "not a png at all", "Generate thumbnail fail..."},
                                         {"c.jpg", Picture(64, 64, ".png"), "Generate thumbnail fail..."},
                                         {"d.png", Picture(64, 64, ".png").substr(0, 60), "Generate thumbnail fail..."},
                                         {"e.png", PngHeader(20000, 10000), "Generate thumbnail fail..."}}) {
    auto thumb = Thumb(c.name, c.bytes);
    ASSERT_FALSE(thumb) << c.name;
    EXPECT_EQ(thumb.error().message, c.error) << c.name;
  }
  // The picture is a good one, so the refusal comes from the box with a side of 0.
  EXPECT_FALSE(Thumb("f.png", Picture(64, 64, ".png"), {0, 200}));
}

// The blocks build on one another: `made` stays open throughout, "s.txt" begins as a link, is
// replaced by the stored file, and is then one of the two names the listing expects.
TEST_F(FilestoreFolder, OpensAndMakesOneLevelAndNeverFollowsLinks) {
  // The root and one subfolder are made; a root whose parent is missing is not.
  auto made = store::Folder::Open(Root() / "uploads/", "pics", true);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_TRUE(fs::is_directory(Root() / "uploads/pics"));
  EXPECT_FALSE(store::Folder::Open(Root() / "a/b/", "pics", true));
  EXPECT_FALSE(fs::exists(Root() / "a"));
  EXPECT_FALSE(store::Folder::Open(Root() / "uploads", "..", true));

  // Links planted in the store lead nowhere.
  Write(Root() / "secret.txt", "secret");
  fs::create_symlink(Root(), Root() / "uploads/out");
  fs::create_symlink(Root() / "secret.txt", Root() / "uploads/pics/s.txt");
  // Leave to make the folder is given here, and still the link of that name is neither followed
  // nor replaced.
  EXPECT_FALSE(store::Folder::Open(Root() / "uploads", "out", true));
  EXPECT_FALSE(made->OpenFile("s.txt").is_open());
  // RemoveFile returns an error or nothing, so true means that it refused; the link itself stays
  // in place.
  EXPECT_TRUE(made->RemoveFile("s.txt"));
  EXPECT_TRUE(fs::is_symlink(Root() / "uploads/pics/s.txt"));

  // Storing renames over a link: the link goes, its target stays.
  ASSERT_EQ(store::StoreAs(*made, {"new", {}}, "s.txt"), std::nullopt);
  EXPECT_EQ(Read(Root() / "uploads/pics/s.txt"), "new");
  EXPECT_EQ(Read(Root() / "secret.txt"), "secret");

  // A digest name, no temporary file left behind.
  auto stored = store::StoreByDigest(*made, {"hello", {}}, ".TXT");
  ASSERT_TRUE(stored);
  // The MD5 of "hello" in hex. The extension is appended as it was given, upper case included.
  EXPECT_EQ(stored->name, "5d41402abc4b2a76b9719d911017c592.TXT");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Root() / "uploads/pics")) names.push_back(entry.path().filename());
  // A directory lists its entries in no fixed order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"5d41402abc4b2a76b9719d911017c592.TXT", "s.txt"}));
  EXPECT_EQ(made->RemoveFile(stored->name), std::nullopt);
  EXPECT_FALSE(fs::exists(Root() / "uploads/pics" / stored->name));
}

// A spooled upload is linked in when it lies on the store's file system and copied when it does
// not; either way the stored file keeps its bytes, its digest and mode 0644 once the spool goes.
TEST_F(FilestoreFolder, SpooledContentIsLinkedOrCopiedIn) {
  auto store = store::Folder::Open(Root() / "uploads/", "", true);
  ASSERT_TRUE(store) << store.error().message;
  std::vector<fs::path> spool_dirs{Root()};
  if (fs::is_directory("/dev/shm")) spool_dirs.push_back("/dev/shm");  // often another file system
  for (const auto& spool_dir : spool_dirs) {
    SCOPED_TRACE(spool_dir.string());
    // Declared outside the inner block, because the spool is destroyed at that block's end and the
    // checks after it need the name.
    std::string name;
    {
      auto spool = file::TempFile::Create(spool_dir, "spool-");
      ASSERT_TRUE(spool) << spool.error().message;
      ASSERT_EQ(spool->Write("hello"), std::nullopt);
      spool->Close();
      // The text member is left empty and the path is set, so the content comes from the spooled
      // file and not from memory.
      auto stored = store::StoreByDigest(*store, {{}, spool->path()}, ".txt");
      ASSERT_TRUE(stored) << stored.error().message;
      name = stored->name;
    }
    EXPECT_EQ(name, "5d41402abc4b2a76b9719d911017c592.txt");
    EXPECT_EQ(Read(Root() / "uploads" / name), "hello");
    EXPECT_EQ(fs::status(Root() / "uploads" / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "uploads"), fs::directory_iterator()), 1);
    // The next spool directory stores the same content under the same digest, so the file has to
    // go for that round to start from an empty folder.
    ASSERT_EQ(store->RemoveFile(name), std::nullopt);
  }
}

}  // namespace
