/*
 * Runs TempFile against a real scratch folder: making files by path, in the system's temporary
 * folder or in an open folder, then writing, moving, renaming and dropping them. The fixture
 * offers the folder both as a path and as an open descriptor, and RenameTo works only for files
 * made through the descriptor. Objects live in inner blocks, so that listing the folder afterwards
 * shows what their destructors removed. Write and RenameTo return an error or nothing, so
 * EXPECT_FALSE on them means success.
 */
#include "file/temp_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "file/modes.hpp"
#include "setting/tempdir.hpp"

namespace {

namespace fs = std::filesystem;
using filetest::ModeOf;
using filetest::Umask;
using testing_support::ReadFile;
using testing_support::TempDir;

// O_DIRECTORY makes the open fail on anything but a folder. The File returned owns the descriptor
// and closes it.
file::File OpenFolder(const fs::path& dir) {
  return file::File(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The names in the folder.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class TempFileTest : public ::testing::Test {
 protected:
  TempDir tmp_;
  // Must stay below tmp_: members are initialized in order of declaration, and this one needs the
  // folder to exist already.
  file::File folder_ = OpenFolder(tmp_.path());
};

// One way of making a file, with the prefix and suffix its name must show. Each maker is handed
// both forms of the folder and uses what it needs, so a single test body serves them all.
struct Maker {
  const char* name;
  std::function<e::Result<file::TempFile>(const fs::path& dir, const file::File& folder)> make;
  const char* prefix;
  const char* suffix;
};

// CreateInTemp ignores both arguments, so its file lies outside the fixture's folder; listing that
// folder says nothing about it, only the checks on its path do.
const Maker kMakers[] = {
    {"Create", [](const fs::path& dir, const file::File&) { return file::TempFile::Create(dir, "part-", ".xlsx"); },
     "part-", ".xlsx"},
    {"CreateInTemp",
     [](const fs::path&, const file::File&) { return file::TempFile::CreateInTemp("eq-test-", ".tmp"); }, "eq-test-",
     ".tmp"},
    {"CreateAt",
     [](const fs::path& dir, const file::File& folder) { return file::TempFile::CreateAt(folder, dir, ".upload-"); },
     ".upload-", ""},
};

// Each way of making one: a new empty file of ours alone, whatever the umask, that Write appends
// to and that goes with the last object holding it.
TEST_F(TempFileTest, EachMakerGivesAPrivateNewFileRemovedWithItsLastHolder) {
  // A umask of 0 takes no bits away, so the 0600 expected below has to come from TempFile itself.
  const Umask open_mask(0);
  for (const Maker& m : kMakers) {
    SCOPED_TRACE(m.name);
    auto made = m.make(tmp_.path(), folder_);
    ASSERT_TRUE(made) << made.error().message;
    file::TempFile first = std::move(made).value();
    const fs::path path = first.path();
    const std::string name = path.filename().string();
    EXPECT_EQ(name.rfind(m.prefix, 0), 0u) << name;
    // Strictly longer, so something stands between the two: with part- and .xlsx the name has at
    // least 11 characters.
    EXPECT_GT(name.size(), std::string(m.prefix).size() + std::string(m.suffix).size());
    EXPECT_EQ(name.substr(name.size() - std::string(m.suffix).size()), m.suffix) << name;
    // symlink_status does not follow links, so a link to a regular file would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(first.size(), 0u);

    ASSERT_FALSE(first.Write("ab"));
    ASSERT_FALSE(first.Write(""));
    // The explicit length keeps the zero byte, which would otherwise end the string. The sizes add
    // up to 2 + 0 + 3 = 5.
    ASSERT_FALSE(first.Write(std::string("c\0d", 3)));
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(ReadFile(path), std::string("abc\0d", 5));

    file::TempFile second(std::move(first));
    EXPECT_EQ(second.path(), path);
    { file::TempFile emptied(std::move(first)); }  // the moved-from object owns nothing
    EXPECT_TRUE(fs::exists(path));

    auto other = m.make(tmp_.path(), folder_);
    ASSERT_TRUE(other);
    const fs::path other_path = other->path();
    EXPECT_NE(other_path, path);
    {
      file::TempFile third = std::move(other).value();
      third = std::move(second);  // drops the file it held, takes the first
      EXPECT_FALSE(fs::exists(other_path));
      EXPECT_TRUE(fs::exists(path));
      third.Close();
      EXPECT_TRUE(fs::exists(path));  // closed, not yet removed
      EXPECT_TRUE(third.Write("x"));  // nothing open to write to
    }
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(Names(tmp_.path()).empty());
}

TEST_F(TempFileTest, NamesDoNotRepeat) {
  std::set<fs::path> paths;
  // Holding the files keeps all the names in use at once. Both makers share the folder and the
  // prefix, so their names could also clash with each other; a repeated one would leave fewer than
  // 400 in the set.
  std::vector<file::TempFile> held;
  for (int i = 0; i < 200; ++i) {
    auto a = file::TempFile::Create(tmp_.path(), "t");
    auto b = file::TempFile::CreateAt(folder_, tmp_.path(), "t");
    ASSERT_TRUE(a && b);
    paths.insert(a->path());
    paths.insert(b->path());
    held.push_back(std::move(a).value());
    held.push_back(std::move(b).value());
  }
  EXPECT_EQ(paths.size(), 400u);
  held.clear();
  EXPECT_TRUE(Names(tmp_.path()).empty());
}

// RenameTo puts the written file in place of what had the name, with the mode given, and the
// file then outlives the object; open or already closed.
TEST_F(TempFileTest, RenameToReplacesTheNameAndKeepsTheFile) {
  // This umask would cut 0664 down to 0644 if the mode were merely passed when creating the file.
  const Umask usual_mask(022);
  for (const bool closed_first : {false, true}) {
    SCOPED_TRACE(closed_first ? "closed first" : "open");
    const fs::path target = tmp_.write("report.xlsx", "the old one");
    // The old file gets a mode other than 0664, so the final check cannot pass on a mode left over
    // from it.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    {
      auto temp = file::TempFile::CreateAt(folder_, tmp_.path(), ".building-");
      ASSERT_TRUE(temp);
      ASSERT_FALSE(temp->Write("the new one"));
      if (closed_first) temp->Close();
      // The old report and the temporary file stand side by side until the rename, so the name
      // report.xlsx is never missing.
      EXPECT_EQ(Names(tmp_.path()).size(), 2u);
      EXPECT_FALSE(temp->RenameTo("report.xlsx", 0664));
      // An empty path shows that the object has let go of the file; its destructor must not remove
      // the report.
      EXPECT_TRUE(temp->path().empty());
    }
    EXPECT_EQ(Names(tmp_.path()), std::set<std::string>{"report.xlsx"});
    EXPECT_EQ(ReadFile(target), "the new one");
    EXPECT_EQ(ModeOf(target), 0664u);  // as given, not less the umask
  }
}

// The folder is held open: the file is renamed and removed where it was made even when the
// folder was renamed meanwhile and the caller's descriptor of it closed.
TEST_F(TempFileTest, AFileMadeInAnOpenFolderFollowsThatFolder) {
  fs::create_directory(tmp_.path() / "a");
  file::File a = OpenFolder(tmp_.path() / "a");
  auto kept = file::TempFile::CreateAt(a, tmp_.path() / "a", "k-");
  auto dropped = file::TempFile::CreateAt(a, tmp_.path() / "a", "d-");
  ASSERT_TRUE(kept && dropped);
  ASSERT_TRUE(a.close());
  // From here on the path given to CreateAt leads nowhere. Renaming or removing by that path would
  // fail and leave the k- and d- files behind in b.
  fs::rename(tmp_.path() / "a", tmp_.path() / "b");
  EXPECT_EQ(Names(tmp_.path() / "b").size(), 2u);
  EXPECT_FALSE(kept->RenameTo("kept", 0644));
  { file::TempFile gone = std::move(dropped).value(); }
  EXPECT_EQ(Names(tmp_.path() / "b"), std::set<std::string>{"kept"});
}

TEST_F(TempFileTest, AFailedRenameLeavesNothingBehind) {
  fs::create_directories(tmp_.path() / "busy" / "inside");
  {
    auto temp = file::TempFile::CreateAt(folder_, tmp_.path(), ".t-");
    ASSERT_TRUE(temp);
    // A file cannot be renamed over a folder. The temporary file must be gone by the end of the
    // block, leaving busy alone.
    auto err = temp->RenameTo("busy", 0644);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->message, "rename to " + (tmp_.path() / "busy").string() + ": Is a directory");
  }
  EXPECT_EQ(Names(tmp_.path()), std::set<std::string>{"busy"});

  {
    auto temp = file::TempFile::Create(tmp_.path(), "plain-");
    ASSERT_TRUE(temp);
    auto err = temp->RenameTo("plain", 0644);
    ASSERT_TRUE(err);
    // The path is read after the refusal, so the object still has to know its file, which it then
    // removes.
    EXPECT_EQ(err->message, "rename " + temp->path().string() + ": not made in an open folder");
  }
  EXPECT_EQ(Names(tmp_.path()), std::set<std::string>{"busy"});
}

// A second name of an existing file on the same file system, open for reading: renamed into
// place it is the same file; dropped, only the extra name goes.
TEST_F(TempFileTest, LinkAtNamesTheSameFile) {
  const fs::path source = tmp_.write("spool", "the upload");
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  struct stat src {};
  ASSERT_EQ(::stat(source.c_str(), &src), 0);
  {
    auto link = file::TempFile::LinkAt(folder_, tmp_.path(), ".upload-", source);
    ASSERT_TRUE(link) << link.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(link->path().c_str(), &st), 0);
    // The same inode with a link count of 2 means a hard link: no bytes were copied.
    EXPECT_EQ(st.st_ino, src.st_ino);
    EXPECT_EQ(st.st_nlink, 2u);
    // The size starts at the length of the linked file, here the 10 bytes of "the upload", and not
    // at 0 as for a new file.
    EXPECT_EQ(link->size(), 10u);
    EXPECT_TRUE(link->Write("more"));  // open for reading only
    EXPECT_EQ(ReadFile(source), "the upload");
  }
  EXPECT_EQ(Names(tmp_.path()), std::set<std::string>{"spool"});
  EXPECT_EQ(fs::hard_link_count(source), 1u);

  auto link = file::TempFile::LinkAt(folder_, tmp_.path(), ".upload-", source);
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->RenameTo("stored", 0644));
  EXPECT_EQ(Names(tmp_.path()), (std::set<std::string>{"spool", "stored"}));
  struct stat stored {};
  ASSERT_EQ(::stat((tmp_.path() / "stored").c_str(), &stored), 0);
  EXPECT_EQ(stored.st_ino, src.st_ino);
  // The mode belongs to the inode, so the 0644 given for stored also replaces the 0640 of spool.
  EXPECT_EQ(ModeOf(source), 0644u);  // one file, one mode
}

TEST_F(TempFileTest, FailuresNameTheFolderAndTheReason) {
  const fs::path missing = tmp_.path() / "missing";
  struct Case {
    const char* name;
    std::function<e::Result<file::TempFile>()> make;
    std::string error;
  };
  // Holds no descriptor, which gives the "Bad file descriptor" below.
  const file::File closed;
  // The message names the folder the file was to be made in, even where the source of LinkAt is at
  // fault. The parent of missing is the fixture's folder itself, and the system refuses hard links
  // to folders.
  const Case cases[] = {
      {"Create in a missing folder", [&] { return file::TempFile::Create(missing, "x-", ".y"); },
       "temporary file in " + missing.string() + ": No such file or directory"},
      {"CreateAt without a folder", [&] { return file::TempFile::CreateAt(closed, missing, "x-"); },
       "temporary file in " + missing.string() + ": Bad file descriptor"},
      {"LinkAt of a missing file",
       [&] { return file::TempFile::LinkAt(folder_, tmp_.path(), "x-", tmp_.path() / "nothing"); },
       "temporary file in " + tmp_.path().string() + ": No such file or directory"},
      {"LinkAt of a folder", [&] { return file::TempFile::LinkAt(folder_, tmp_.path(), "x-", missing.parent_path()); },
       "temporary file in " + tmp_.path().string() + ": Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = c.make();
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.error);
  }
  EXPECT_TRUE(Names(tmp_.path()).empty());
}

}  // namespace
