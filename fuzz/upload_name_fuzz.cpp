// The name rules of the upload handlers: an accepted name or folder never holds a path separator,
// a control character or a leading "." (so never ".."), and its folder opens below the store's
// root; an extension is the name's own tail after its last dot; a path of plain segments gives
// back exactly its non-empty, non-"." segments.
// Input: the name.
#include <filesystem>
#include <string>

#include "check.hpp"
#include "http/safe_path.hpp"
#include "input.hpp"
#include "store/folder.hpp"
#include "store/names.hpp"
#include "temp_folder.hpp"

namespace fs = store;

namespace {

bool HasBadByte(std::string_view name) {
  for (char ch : name) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

void CheckSegment(std::string_view name, bool empty_allowed) {
  bool plain = fs::IsPlainSegment(name, empty_allowed);
  bool expected = name.empty() ? empty_allowed : name.front() != '.' && !HasBadByte(name);
  FUZZ_CHECK(plain == expected);
  if (plain) FUZZ_CHECK(name != "." && name != ".." && name.find("..") != 0);
}

void CheckExtension(std::string_view name) {
  std::string ext = fs::Extension(name);
  if (ext.empty()) return;
  FUZZ_CHECK(ext.front() == '.' && name.ends_with(ext));
  FUZZ_CHECK(ext.find_first_of("/\\") == std::string::npos && ext.find('.', 1) == std::string::npos);
  if (fs::IsImage(ext)) FUZZ_CHECK(ext.size() <= 5 && !HasBadByte(ext));
}

void CheckSegments(std::string_view path) {
  auto segments = fs::PlainSegments(path);
  std::string joined;
  for (std::size_t pos = 0; pos <= path.size();) {
    std::size_t slash = std::min(path.find('/', pos), path.size());
    std::string_view seg = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (seg.empty() || seg == ".") continue;
    if (!joined.empty()) joined += '/';
    joined += seg;
  }
  if (!segments) return;
  std::string again;
  for (const auto& seg : *segments) {
    FUZZ_CHECK(fs::IsPlainSegment(seg, false));
    if (!again.empty()) again += '/';
    again += seg;
  }
  FUZZ_CHECK(again == joined);
}

// The store's root with a folder and a link to a folder outside it.
const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    auto top = fuzz::TempFolder();
    std::filesystem::create_directories(top / "store" / "docs");
    std::filesystem::create_directories(top / "outside");
    std::filesystem::create_symlink("../outside", top / "store" / "out");
    return std::filesystem::canonical(top / "store");
  }();
  return root;
}

// The upload folder named by the request opens below the root, or not at all.
void CheckFolder(std::string_view sub) {
  if (!fs::IsPlainSegment(sub, true) || sub.size() > 64) return;
  auto folder = fs::Folder::Open(Root(), sub, false);
  if (!folder) return;
  auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder->fd()));
  FUZZ_CHECK(http::IsWithin(opened, Root()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name = fuzz::AsText(data, size);
  CheckSegment(name, false);
  CheckSegment(name, true);
  CheckExtension(name);
  CheckSegments(name);
  CheckFolder(name);
  return 0;
}
