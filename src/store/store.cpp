/*
 * Moves uploaded content into a folder under a temporary name and then renames it. ReadContent
 * hides whether the content is in memory or spooled, and CopyIn uses it to fill the temporary file
 * or, after a link, just to show the bytes to the digest. StoreByDigest learns the name only once
 * all bytes have passed, whereas StoreAs has it from the start.
 */
#include "store/store.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "file/handle.hpp"
#include "store/names.hpp"

namespace store {

namespace {

constexpr unsigned kStoredMode = 0644;
constexpr std::size_t kChunk = 1 << 16;

class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr); }
  void Update(std::string_view bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  // Finishes the digest, so it is called once, after the last Update. MD5 gives 16 bytes and thus
  // 32 digits; a byte 0x3f adds "3" and then "f".
  std::string HexDigest() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out, &n);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
      hex += kHex[out[i] >> 4];
      hex += kHex[out[i] & 0xf];
    }
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

// Puts the content into a new temporary file of the folder; `seen` gets every piece too. A spooled
// content on the folder's file system is linked in rather than copied.
e::Result<file::TempFile> CopyIn(const Folder& folder, const Content& content,
                                 const std::function<void(std::string_view)>& seen) {
  if (!content.spool.empty()) {
    // A failed link is not reported: control falls through to the plain copy below.
    if (auto linked = folder.LinkFile(content.spool)) {
      if (!seen) return linked;
      // Linking moves no bytes through here, so the spool is read once more for the caller that
      // wants to see them.
      if (auto st = ReadContent(content, [&](std::string_view piece) -> e::Status {
            seen(piece);
            return std::nullopt;
          }))
        return *st;
      return linked;
    }
  }
  auto temp = folder.NewFile();
  if (!temp) return temp.error();
  auto st = ReadContent(content, [&](std::string_view piece) -> e::Status {
    if (seen) seen(piece);
    return temp->Write(piece);
  });
  if (st) return *st;
  return std::move(*temp);
}

}  // namespace

e::Status ReadContent(const Content& content, const std::function<e::Status(std::string_view)>& take) {
  if (content.spool.empty()) {
    // 150000 bytes go out as pieces of 65536, 65536 and 18928. Empty content never calls `take`
    // and still succeeds.
    for (std::size_t pos = 0; pos < content.bytes.size(); pos += kChunk) {
      if (auto st = take(content.bytes.substr(pos, kChunk))) return st;
    }
    return std::nullopt;
  }
  file::File in(::open(content.spool.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.is_open()) return e::Error{"open " + content.spool.string() + ": " + std::strerror(errno)};
  std::string buf(kChunk, '\0');
  for (;;) {
    ssize_t n = ::read(in.fd(), buf.data(), buf.size());
    // A read interrupted by a signal has taken nothing, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return e::Error{"read " + content.spool.string() + ": " + std::strerror(errno)};
    if (n == 0) return std::nullopt;
    // The piece points into `buf`, which the next read overwrites, so `take` must not keep it.
    if (auto st = take(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return st;
  }
}

e::Result<Stored> StoreByDigest(const Folder& folder, const Content& content, std::string_view extension) {
  Md5 md5;
  auto temp = CopyIn(folder, content, [&](std::string_view piece) { md5.Update(piece); });
  if (!temp) return temp.error();
  Stored stored;
  stored.digest = md5.HexDigest();
  stored.name = ContentName(stored.digest, extension);
  // The digest itself is plain, so only the extension can fail here: ".p/ng" would put a separator
  // into the name.
  if (!IsPlainSegment(stored.name, false)) return e::Error{"invalid file name"};
  if (auto st = temp->RenameTo(stored.name, kStoredMode)) return *st;
  return stored;
}

e::Status StoreAs(const Folder& folder, const Content& content, std::string_view name) {
  // The name is known already, so a bad one is refused before anything is copied.
  if (!IsPlainSegment(name, false)) return e::Error{"invalid file name"};
  auto temp = CopyIn(folder, content, nullptr);
  if (!temp) return temp.error();
  return temp->RenameTo(name, kStoredMode);
}

}  // namespace store
