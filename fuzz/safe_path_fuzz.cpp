// The lookup of requested paths below a served folder, on a small tree in a temporary folder
// with links that point inside and outside it: nothing outside may ever be given.
// Input: the requested path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check.hpp"
#include "http/safe_path.hpp"
#include "input.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk when the
// function returns.
void WriteFile(const fs::path& p, std::string_view text) { std::ofstream(p) << text; }

struct Tree {
  fs::path served, outside;
  Tree() {
    fs::path root = fuzz::TempFolder();
    served = root / "served";
    outside = root / "outside";
    fs::create_directories(served / "sub" / "deep");
    fs::create_directories(served / ".hidden");
    fs::create_directories(outside);
    WriteFile(served / "index.html", "index");
    WriteFile(served / "sub" / "file.txt", "file");
    WriteFile(served / "sub" / "deep" / "x", "x");
    WriteFile(served / ".hidden" / "h", "h");
    WriteFile(outside / "secret.txt", "secret");
    // A relative link target is resolved from the folder that holds the link, so this one stays
    // inside served.
    fs::create_symlink("sub/file.txt", served / "link_in");
    fs::create_symlink("../outside/secret.txt", served / "link_out");
    fs::create_symlink(outside / "secret.txt", served / "link_abs");
    fs::create_symlink("../outside", served / "dir_out");
    fs::create_symlink("deep", served / "sub" / "dir_in");
    // From served/sub the three steps lead to served, to the root and then to the folder above it,
    // so this link leaves the tree altogether.
    fs::create_symlink("../../..", served / "sub" / "up");
    // Resolved only now because canonical needs existing paths. It also removes links in the
    // temporary folder's own path, which would otherwise spoil the comparison with canonical
    // results in CheckLookup.
    served = fs::canonical(served);
    outside = fs::canonical(outside);
  }
};

const Tree& TheTree() {
  // Built once per process; a second build would throw on the links that already exist.
  static const Tree tree;
  return tree;
}

void CheckLookup(const http::ServedFolder& folder, std::string_view requested) {
  const Tree& tree = TheTree();
  auto found = folder.Open(requested);
  // A refusal is always acceptable; only a path that was given is checked.
  if (!found) return;
  FUZZ_CHECK(http::IsWithin(found->path, tree.served));
  FUZZ_CHECK(!http::IsWithin(found->path, tree.outside));
  std::error_code ec;
  // Following all links must still end inside served. The existence test comes first because
  // canonical throws on a missing path.
  if (fs::exists(found->path, ec)) FUZZ_CHECK(http::IsWithin(fs::canonical(found->path), tree.served));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view requested = fuzz::AsText(data, size);
  static const http::ServedFolder joined(TheTree().served, false);
  static const http::ServedFolder exact(TheTree().served, true);
  CheckLookup(joined, requested);
  CheckLookup(exact, requested);
  fs::path p(requested);
  // A path lies within itself, and the empty path contains every path.
  FUZZ_CHECK(http::IsWithin(p, p) && http::IsWithin(p, fs::path()));
  return 0;
}
